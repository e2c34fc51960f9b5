// Report file names made from outside text stay one safe path component.
#include <gtest/gtest.h>

#include "app/report/ReportFileName.h"
#include "peripherals/files/Folder.h"

namespace cobaltine {
namespace {

TEST(ReportFileName, OutsideTextBecomesOneSafeComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"Cobaltine Kone Pro Air", "Cobaltine Kone Pro Air.txt"},
        {"../x/\u0007y", "_._x__y.txt"},
        {"a..b", "a._b.txt"},
        {"name.", "name_.txt"},
        {".hidden", "_hidden.txt"},
        {"tab\tand\x7f", "tab_and_.txt"},
        {"bad \xff byte", "bad \xef\xbf\xbd byte.txt"},
        {"", "Cobaltine.txt"},
    };
    for (const auto& [text, file] : cases) {
        EXPECT_EQ(ReportFileName::file(text), file) << text;
        EXPECT_TRUE(isStoreName(ReportFileName::file(text))) << text;
    }
}

TEST(ReportFileName, LongNamesAreCutOnACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "\u00e9";  // two bytes each, so the limit falls inside one
    const std::string file = ReportFileName::file(text);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.size(), 250u + 4u);  // 125 whole characters, then ".txt"
    EXPECT_TRUE(isStoreName(file));
    const std::string dots(300, '.');
    EXPECT_TRUE(isStoreName(ReportFileName::file(dots)));
}

}  // namespace
}  // namespace cobaltine
