/*
 * Tests how a text with placeholders is filled in and how its placeholders are listed. The table
 * of cases runs through one test body, which compares the resulting text and the number of faults;
 * a bad placeholder stays in the text as written and adds a fault. Separate tests cover number
 * formatting by locale and the argument index, type and precision that placeholdersOf() derives.
 */
#include <QLocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/localization/Placeholder.h"
#include "app/localization/PlaceholderFormatter.h"

namespace cobaltine {
namespace {

struct FormatCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters and digits.
    const char* name;
    std::string format;
    // The type held must fit the conversion, as nothing is converted: 7LL for "%s" is a fault, and
    // so is 7LL for "%.1f".
    std::vector<TextArgument> arguments;
    std::string expected;
    // Counts placeholders left as written. "%d and %d" with one argument gives "1 and %d" and 1
    // fault.
    std::size_t faults;
};

class FormatterTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatterTable, FillsGoodPlaceholdersAndShowsBadOnesLiterally) {
    const auto& c = GetParam();
    auto result = formatText(c.format, c.arguments, QLocale(QLocale::English));
    EXPECT_EQ(result.text, c.expected);
    // The first fault is read only when there is one, because the list is empty for a good format.
    EXPECT_EQ(result.faults.size(), c.faults) << (result.faults.empty() ? "" : result.faults[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, FormatterTable,
    testing::Values(
        FormatCase{"plain", "Quit", {}, "Quit", 0},
        FormatCase{"percentSign", "%d%%", {42LL}, "42%", 0},
        FormatCase{"lonePercentPair", "%%", {}, "%", 0},
        FormatCase{"integerWithoutGrouping", "%d Hz", {8000LL}, "8000 Hz", 0},
        FormatCase{"negative", "%d", {-5LL}, "-5", 0},
        FormatCase{"string", "Low: %s", {std::string("Viper")}, "Low: Viper", 0},
        FormatCase{"decimal", "%.1f mm", {1.25}, "1.3 mm", 0},
        FormatCase{"decimalNoDigits", "%.0f", {2.0}, "2", 0},
        FormatCase{"sequentialInOrder",
                   "%s is at %d%%",
                   {std::string("Mouse"), 15LL},
                   "Mouse is at 15%",
                   0},
        FormatCase{
            "positionalReordered", "%2$d%% — %1$s", {std::string("Mouse"), 15LL}, "15% — Mouse", 0},
        FormatCase{"positionalRepeated", "%1$s/%1$s", {std::string("a")}, "a/a", 0},
        FormatCase{"positionalDecimal", "%1$.2f", {0.5}, "0.50", 0},
        FormatCase{"unusedArgument", "Hello", {1LL}, "Hello", 0},
        FormatCase{"utf8Kept", "Größe: %d", {3LL}, "Größe: 3", 0},
        // An argument is inserted, never read as a format.
        FormatCase{"argumentHoldsPlaceholders", "%s", {std::string("%s%n%d")}, "%s%n%d", 0},
        // Faults: shown as they stand, reported.
        FormatCase{"indexBeyondArguments", "%d and %d", {1LL}, "1 and %d", 1},
        FormatCase{"positionBeyondArguments", "%3$s", {std::string("a")}, "%3$s", 1},
        FormatCase{"positionZero", "%0$s", {std::string("a")}, "%0$s", 1},
        FormatCase{"integerGivenString", "%d", {std::string("x")}, "%d", 1},
        FormatCase{"stringGivenInteger", "%s", {7LL}, "%s", 1},
        FormatCase{"decimalGivenInteger", "%.1f", {7LL}, "%.1f", 1},
        FormatCase{"writeCountConversion", "%n", {1LL}, "%n", 1},
        FormatCase{"unknownConversion", "%x", {1LL}, "%x", 1},
        FormatCase{"width", "%5d", {1LL}, "%5d", 1},
        FormatCase{"flag", "%-s", {std::string("a")}, "%-s", 1},
        FormatCase{"bareFloat", "%f", {1.0}, "%f", 1},
        FormatCase{"objectConversion", "%@", {std::string("a")}, "%@", 1},
        FormatCase{"trailingPercent", "100%", {}, "100%", 1},
        FormatCase{"percentBeforeMultibyte", "%é", {}, "%é", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceholderFormatter, WritesNumbersInTheLocaleWithoutGroupSeparators) {
    QLocale german(QLocale::German, QLocale::Germany);
    std::vector<TextArgument> decimal{1.5};
    EXPECT_EQ(formatText("%.1f", decimal, german).text, "1,5");
    // German would normally group this as 12.345,5; the decimal comma is kept and the group
    // separator left out.
    std::vector<TextArgument> large{12345.5};
    EXPECT_EQ(formatText("%.1f", large, german).text, "12345,5");
    std::vector<TextArgument> integer{26000LL};
    EXPECT_EQ(formatText("%d", integer, german).text, "26000");
    EXPECT_EQ(formatText("%d", integer, QLocale(QLocale::French)).text, "26000");
}

TEST(Placeholders, ResolveArgumentIndexTypeAndPrecision) {
    using T = Placeholder::Type;
    // Indexes count from 0 and "%%" takes no argument, so "%.1f" is argument 2, with precision 1
    // from its digit.
    EXPECT_EQ(
        placeholdersOf("%s: %d%% %.1f"),
        (std::vector<Placeholder>{{0, T::string, 0}, {1, T::integer, 0}, {2, T::decimal, 1}}));
    // Positional placeholders do not move the sequential count.
    EXPECT_EQ(placeholdersOf("%2$d %s"),
              (std::vector<Placeholder>{{1, T::integer, 0}, {0, T::string, 0}}));
    // An escaped percent sign is plain text, and the faulty "%n" and "%5d" are left out, so a
    // caller that must notice faults has to look for them separately.
    EXPECT_TRUE(placeholdersOf("100%% %n %5d").empty());
}

}  // namespace
}  // namespace cobaltine
