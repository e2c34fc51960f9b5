/*
 * Pins the geometry of the standard keyboard drawings and the rules that pick and adapt one from a
 * set of declared usages. In these drawings a key's slot is its usage, which lets the helpers turn
 * a drawing into a usage set and feed it back to the size and arrangement functions. General
 * checks cover each size in both distributions, and exact positions are then compared for chosen
 * keys. Coordinates are in key units with y growing downwards, and are compared exactly because
 * they are multiples of a quarter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "peripherals/input/StandardKeyboard.h"
#include "tests/peripherals/InputPrinting.h"

using namespace cobaltine;
namespace SK = StandardKeyboard;
using Key = KeyboardArrangement::Key;
using Size = SK::Size;

namespace {

// The general checks loop over this list, so a new size has to be added here to be covered by
// them.
constexpr std::array sizes{Size::sixty, Size::sixtyFive, Size::seventyFive, Size::tenkeyless,
                           Size::full};

// Gives a copy of the first match, or nullopt when the slot is not drawn. Comparing the result
// with a key therefore checks presence and position at once.
std::optional<Key> find(const std::vector<Key>& keys, int slot) {
    for (const Key& key : keys)
        if (key.slot == slot) return key;
    return std::nullopt;
}

std::vector<int> slots(const std::vector<Key>& keys) {
    std::vector<int> result;
    for (const Key& key : keys)
        result.push_back(key.slot);
    return result;
}

// Being a set, the result drops repeated slots. A size smaller than the key count therefore
// reveals a usage drawn twice, which the vector from slots would not.
std::set<int> usages(const std::vector<Key>& keys) {
    std::set<int> result;
    for (const Key& key : keys)
        result.insert(key.slot);
    return result;
}

// The defaults describe a plain one-unit square, so expected values spell out just what differs
// from it.
Key key(int slot, double x, double y, double width = 1, double height = 1, double inset = 0) {
    return {slot, x, y, width, height, inset};
}

struct Rect {
    double x, y, width, height;
};

// The areas a key covers: an L-shaped key is its full-width upper row and its inset lower part.
std::vector<Rect> areas(const Key& k) {
    // ISO Return at x 13.5, y 1, 1.5 wide, 2 high, inset 0.25 becomes an upper part from 13.5 to
    // 15 and a lower part from 13.75 to 15. Key 0x32 fills 12.75 to 13.75 beside the lower part; a
    // single rectangle would report them as overlapping.
    if (k.lowerInset <= 0) return {{k.x, k.y, k.width, k.height}};
    return {{k.x, k.y, k.width, 1},
            {k.x + k.lowerInset, k.y + 1, k.width - k.lowerInset, k.height - 1}};
}

// The comparisons are strict, so keys that share an edge do not overlap. With <= each pair of
// neighbours would fail.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Quarters are exact in binary floating point, so comparing the remainder with zero needs no
// tolerance: 13.75 * 4 is 55, while 0.3 * 4 leaves a fraction.
bool onQuarterGrid(double v) {
    return std::fmod(v * 4, 1.0) == 0;
}

}  // namespace

TEST(StandardKeyboard, KeyCounts) {
    struct Row {
        Size size;
        std::size_t ansi, iso;
    };
    // ISO has one key more at each size, as it loses 0x31 and gains 0x32 and 0x64.
    for (const Row& row :
         {Row{Size::sixty, 61, 62}, Row{Size::sixtyFive, 63, 64}, Row{Size::seventyFive, 76, 77},
          Row{Size::tenkeyless, 87, 88}, Row{Size::full, 104, 105}}) {
        EXPECT_EQ(SK::keys(row.size, false).size(), row.ansi) << static_cast<int>(row.size);
        EXPECT_EQ(SK::keys(row.size, true).size(), row.iso) << static_cast<int>(row.size);
    }
}

TEST(StandardKeyboard, EveryDrawingIsWellFormed) {
    for (Size size : sizes)
        for (bool iso : {false, true}) {
            // The checks below are shared by ten drawings, so the trace names the size and
            // distribution in a failure.
            SCOPED_TRACE(::testing::Message()
                         << static_cast<int>(size) << (iso ? " ISO" : " ANSI"));
            const auto keys = SK::keys(size, iso);
            EXPECT_EQ(usages(keys).size(), keys.size()) << "a usage drawn twice";
            // ISO has 0x32 and 0x64 in place of ANSI's 0x31.
            EXPECT_EQ(find(keys, 0x31).has_value(), !iso);
            EXPECT_EQ(find(keys, 0x32).has_value(), iso);
            EXPECT_EQ(find(keys, 0x64).has_value(), iso);
            for (int letter = SK::letters.lower; letter <= SK::letters.upper; ++letter)
                EXPECT_TRUE(find(keys, letter).has_value()) << letter;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const Key& a = keys[i];
                EXPECT_TRUE(onQuarterGrid(a.x) && onQuarterGrid(a.y) && onQuarterGrid(a.width) &&
                            onQuarterGrid(a.height) && onQuarterGrid(a.lowerInset))
                    << ::testing::PrintToString(a);
                // Starting at i + 1 compares each pair once and never a key with itself.
                for (std::size_t j = i + 1; j < keys.size(); ++j)
                    for (const Rect& ra : areas(a))
                        for (const Rect& rb : areas(keys[j]))
                            EXPECT_FALSE(overlap(ra, rb)) << ::testing::PrintToString(a) << " and "
                                                          << ::testing::PrintToString(keys[j]);
            }
        }
}

TEST(StandardKeyboard, SixtyGeometry) {
    const auto ansi = SK::keys(Size::sixty, false);
    const KeyboardArrangement drawing{.keys = ansi};
    // The size is taken from the keys' outer edges: 13.5 + 1.5 for 0x31 gives 15, and the bottom
    // row at y 4 gives 5.
    EXPECT_EQ(drawing.width(), 15);
    EXPECT_EQ(drawing.height(), 5);
    EXPECT_EQ(ansi.front(), key(0x29, 0, 0));
    EXPECT_EQ(find(ansi, 0x2A), key(0x2A, 13, 0, 2));
    EXPECT_EQ(find(ansi, 0x30), key(0x30, 12.5, 1));
    EXPECT_EQ(find(ansi, 0x31), key(0x31, 13.5, 1, 1.5));
    EXPECT_EQ(find(ansi, 0x28), key(0x28, 12.75, 2, 2.25));
    EXPECT_EQ(find(ansi, 0xE1), key(0xE1, 0, 3, 2.25));
    EXPECT_EQ(find(ansi, 0x1D), key(0x1D, 2.25, 3));
    EXPECT_EQ(find(ansi, 0xE5), key(0xE5, 12.25, 3, 2.75));
    EXPECT_EQ(find(ansi, 0x2C), key(0x2C, 3.75, 4, 6.25));
    EXPECT_EQ(find(ansi, 0x65), key(0x65, 12.5, 4, 1.25));
    EXPECT_EQ(ansi.back(), key(0xE4, 13.75, 4, 1.25));

    const auto iso = SK::keys(Size::sixty, true);
    // Return moves up one row and spans two, which frees the place of 0x32 in the row below. Left
    // Shift shrinks from 2.25 to 1.25 to make room for 0x64, so Z keeps its place at 2.25.
    EXPECT_EQ(find(iso, 0x28), key(0x28, 13.5, 1, 1.5, 2, 0.25));
    EXPECT_EQ(find(iso, 0x32), key(0x32, 12.75, 2));
    EXPECT_EQ(find(iso, 0xE1), key(0xE1, 0, 3, 1.25));
    EXPECT_EQ(find(iso, 0x64), key(0x64, 1.25, 3));
    EXPECT_EQ(find(iso, 0x1D), key(0x1D, 2.25, 3));
}

TEST(StandardKeyboard, SixtyFiveGeometry) {
    const auto ansi = SK::keys(Size::sixtyFive, false);
    // The arrows come last in the list. Right Shift is 1.75 wide instead of 2.75, so it ends at
    // 14, exactly where the up arrow begins.
    EXPECT_EQ(std::vector(ansi.end() - 6, ansi.end()),
              (std::vector{key(0xE6, 10, 4), key(0xE4, 12, 4), key(0x52, 14, 3), key(0x50, 13, 4),
                           key(0x51, 14, 4), key(0x4F, 15, 4)}));
    EXPECT_EQ(find(ansi, 0xE5), key(0xE5, 12.25, 3, 1.75));
    EXPECT_FALSE(find(ansi, 0xE7).has_value());
    EXPECT_FALSE(find(ansi, 0x65).has_value());
    EXPECT_EQ((KeyboardArrangement{.keys = ansi}.width()), 16);
    EXPECT_EQ(find(SK::keys(Size::sixtyFive, true), 0xE1), key(0xE1, 0, 3, 1.25));
}

TEST(StandardKeyboard, SeventyFiveGeometry) {
    const auto ansi = SK::keys(Size::seventyFive, false);
    EXPECT_EQ(std::vector(ansi.begin(), ansi.begin() + 3),
              (std::vector{key(0x29, 0, 0), key(0x3A, 1, 0), key(0x3B, 2, 0)}));
    EXPECT_EQ(find(ansi, 0x45), key(0x45, 12, 0));
    // The function row takes y 0 and the rows below start at 1.25, so their positions are those of
    // the sixty drawing moved down by 1.25: Space goes from 4 to 5.25.
    EXPECT_EQ(find(ansi, 0x35), key(0x35, 0, 1.25));
    EXPECT_EQ(find(ansi, 0x2C), key(0x2C, 3.75, 5.25, 6.25));
    EXPECT_EQ(find(ansi, 0x52), key(0x52, 14, 4.25));
    EXPECT_EQ(ansi.back(), key(0x4F, 15, 5.25));
    EXPECT_EQ(find(SK::keys(Size::seventyFive, true), 0x28), key(0x28, 13.5, 2.25, 1.5, 2, 0.25));
}

TEST(StandardKeyboard, TenkeylessGeometry) {
    const auto ansi = SK::keys(Size::tenkeyless, false);
    EXPECT_EQ(find(ansi, 0x29), key(0x29, 0, 0));
    EXPECT_EQ(find(ansi, 0x3A), key(0x3A, 2, 0));
    // F5 is at 6.5 and not 6: the function keys are spaced in groups, with half a unit between F4
    // and F5.
    EXPECT_EQ(find(ansi, 0x3E), key(0x3E, 6.5, 0));
    EXPECT_EQ(find(ansi, 0x45), key(0x45, 14, 0));
    EXPECT_EQ(find(ansi, 0x48), key(0x48, 17.25, 0));
    EXPECT_EQ(find(ansi, 0xE4), key(0xE4, 13.75, 5.25, 1.25));
    // The navigation block starts a quarter unit right of the main block, which ends at 15. Three
    // columns from 15.25 give the total width of 18.25.
    EXPECT_EQ(find(ansi, 0x49), key(0x49, 15.25, 1.25));
    EXPECT_EQ(find(ansi, 0x4E), key(0x4E, 17.25, 2.25));
    EXPECT_EQ(std::vector(ansi.end() - 4, ansi.end()),
              (std::vector{key(0x52, 16.25, 4.25), key(0x50, 15.25, 5.25), key(0x51, 16.25, 5.25),
                           key(0x4F, 17.25, 5.25)}));
    const KeyboardArrangement drawing{.keys = ansi};
    EXPECT_EQ(drawing.width(), 18.25);
    EXPECT_EQ(drawing.height(), 6.25);
}

TEST(StandardKeyboard, FullGeometry) {
    const auto ansi = SK::keys(Size::full, false);
    const auto tenkeyless = SK::keys(Size::tenkeyless, false);
    // The full drawing only appends to the tenkeyless one, so the keypad starts at index 87. Its
    // first column is at 18.5, again a quarter unit after the block before it.
    EXPECT_EQ(std::vector(ansi.begin(), ansi.begin() + 87), tenkeyless);
    EXPECT_EQ(ansi[87], key(0x53, 18.5, 1.25));
    EXPECT_EQ(find(ansi, 0x56), key(0x56, 21.5, 1.25));
    // This key and 0x58 are two rows high and stacked: the first ends at 2.25 + 2, where the
    // second begins, and the second ends at 6.25 with the bottom row.
    EXPECT_EQ(find(ansi, 0x57), key(0x57, 21.5, 2.25, 1, 2));
    EXPECT_EQ(find(ansi, 0x5E), key(0x5E, 20.5, 3.25));
    EXPECT_EQ(find(ansi, 0x58), key(0x58, 21.5, 4.25, 1, 2));
    EXPECT_EQ(find(ansi, 0x62), key(0x62, 18.5, 5.25, 2));
    EXPECT_EQ(ansi.back(), key(0x63, 20.5, 5.25));
    const KeyboardArrangement drawing{.keys = ansi};
    EXPECT_EQ(drawing.width(), 22.5);
    EXPECT_EQ(drawing.height(), 6.25);
    EXPECT_EQ(find(SK::keys(Size::full, true), 0x64), key(0x64, 1.25, 4.25));
}

TEST(StandardKeyboard, DistributionAndSizeFromUsages) {
    // Either of the two ISO usages is enough on its own.
    EXPECT_TRUE(SK::isISO({0x64}));
    EXPECT_TRUE(SK::isISO({0x04, 0x32}));
    EXPECT_FALSE(SK::isISO({0x31, 0x04}));

    const std::set<int> base = usages(SK::keys(Size::sixty, false));
    // Adds ranges that include both ends to a copy of the sixty usages, so 0x3A to 0x43 is ten
    // keys. The base set stays unchanged from row to row.
    auto with = [&](std::initializer_list<std::pair<int, int>> ranges) {
        std::set<int> s = base;
        for (auto [lower, upper] : ranges)
            for (int u = lower; u <= upper; ++u)
                s.insert(u);
        return s;
    };
    struct Row {
        const char* what;
        std::set<int> usages;
        Size size;
    };
    // Neighbouring rows lie on both sides of a limit: four arrows, ten function keys, six
    // navigation keys, ten keypad keys. One short of a limit falls back to the smaller size, and
    // ten keypad keys mean full even without arrows or function keys.
    const std::vector<Row> rows{
        {"no extras", base, Size::sixty},
        {"arrows", with({{0x4F, 0x52}}), Size::sixtyFive},
        {"three arrows", with({{0x4F, 0x51}}), Size::sixty},
        {"nine function keys and arrows", with({{0x3A, 0x42}, {0x4F, 0x52}}), Size::sixtyFive},
        {"ten function keys", with({{0x3A, 0x43}}), Size::seventyFive},
        {"function keys, arrows, five navigation keys",
         with({{0x3A, 0x45}, {0x4F, 0x52}, {0x49, 0x4D}}), Size::seventyFive},
        {"function keys, arrows, six navigation keys",
         with({{0x3A, 0x45}, {0x4F, 0x52}, {0x49, 0x4E}}), Size::tenkeyless},
        {"nine keypad keys", with({{0x3A, 0x45}, {0x4F, 0x52}, {0x49, 0x4E}, {0x53, 0x5B}}),
         Size::tenkeyless},
        {"ten keypad keys alone", with({{0x53, 0x5C}}), Size::full},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SK::size(row.usages), row.size) << row.what;
    // Drawing a size and reading the size back from its usages must agree in both distributions,
    // which ties the limits above to the drawings.
    for (Size size : sizes)
        for (bool iso : {false, true})
            EXPECT_EQ(SK::size(usages(SK::keys(size, iso))), size);
}

TEST(StandardKeyboard, ArrangementNeedsEveryLetter) {
    std::set<int> all = usages(SK::keys(Size::full, false));
    // One missing letter is enough to refuse a drawing, whatever distribution is given and whether
    // or not the other distribution's keys are kept.
    all.erase(0x1D);  // Z
    EXPECT_FALSE(SK::arrangement(all, std::nullopt, false).has_value());
    EXPECT_FALSE(SK::arrangement(all, true, true).has_value());
    EXPECT_FALSE(SK::arrangement({}, false, false).has_value());
}

TEST(StandardKeyboard, ArrangementAddsExtraKeysBelow) {
    std::set<int> declared = usages(SK::keys(Size::sixty, false));
    // 0x46 is a valid usage with no place in the sixty drawing. It goes below, half a unit under
    // the 5-unit-high block, at y 5.5.
    declared.insert({0x46, 0xF0});
    const auto drawing = SK::arrangement(declared, std::nullopt, false);
    ASSERT_TRUE(drawing.has_value());
    EXPECT_EQ(std::vector(drawing->keys.begin(), drawing->keys.end() - 1),
              SK::keys(Size::sixty, false));
    EXPECT_EQ(drawing->keys.back(), key(0x46, 0, 5.5));  // 0xF0 is above 231 and dropped
    EXPECT_TRUE(drawing->clusters.empty());
    EXPECT_TRUE(drawing->legends.empty());
    ASSERT_EQ(drawing->caps.size(), drawing->keys.size());
    // Added keys need a cap as well as the standard ones; at throws if one is missing.
    for (const Key& k : drawing->keys)
        EXPECT_EQ(drawing->caps.at(k.slot), InputAction::key(0, static_cast<std::uint8_t>(k.slot)));

    // Extras wrap after as many columns as the kept keys span (15 here).
    std::set<int> many = usages(SK::keys(Size::sixty, false));
    // This adds 24 usages. Fifteen fill the row at 5.5, so 0x77 starts the next row at 6.5 and the
    // remaining nine end with 0x7F at x 8.
    for (int u = 0x68; u <= 0x7F; ++u)
        many.insert(u);
    const auto wrapped = SK::arrangement(many, false, false);
    ASSERT_TRUE(wrapped.has_value());
    ASSERT_EQ(wrapped->keys.size(), 61u + 24u);
    EXPECT_EQ(wrapped->keys[61], key(0x68, 0, 5.5));
    EXPECT_EQ(wrapped->keys[61 + 14], key(0x76, 14, 5.5));
    EXPECT_EQ(wrapped->keys[61 + 15], key(0x77, 0, 6.5));
    EXPECT_EQ(wrapped->keys.back(), key(0x7F, 8, 6.5));
}

TEST(StandardKeyboard, ArrangementOfTheOtherDistribution) {
    std::set<int> declared = usages(SK::keys(Size::sixty, false));
    declared.insert(0x64);

    // The distribution is given as ANSI, so 0x64 has no place of its own. The last argument
    // decides whether such a key is dropped, as here, or added below, as in the next call.
    const auto dropped = SK::arrangement(declared, false, false);
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->keys, SK::keys(Size::sixty, false));

    const auto kept = SK::arrangement(declared, false, true);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->keys.size(), 62u);
    EXPECT_EQ(kept->keys.back(), key(0x64, 0, 5.5));

    // Without a given distribution 0x64 makes the drawing ISO, where it is an ordinary key;
    // ANSI's 0x31 is then neither drawn in place nor added.
    const auto inferred = SK::arrangement(declared, std::nullopt, false);
    ASSERT_TRUE(inferred.has_value());
    EXPECT_EQ(find(inferred->keys, 0x64), key(0x64, 1.25, 3));
    EXPECT_FALSE(find(inferred->keys, 0x31).has_value());
    EXPECT_EQ(inferred->keys.size(), 61u);  // the 62 ISO keys less the undeclared 0x32
    // Return (0x28) is declared, so it is drawn in its ISO form.
    EXPECT_EQ(find(inferred->keys, 0x28), key(0x28, 13.5, 1, 1.5, 2, 0.25));
}

TEST(StandardKeyboard, Undeclared) {
    for (bool iso : {false, true}) {
        const auto drawing = SK::undeclared(iso);
        ASSERT_TRUE(drawing.has_value());
        EXPECT_EQ(drawing->keys, SK::keys(Size::full, iso));
        EXPECT_EQ(drawing->caps.size(), drawing->keys.size());
        EXPECT_EQ(drawing->caps.at(0x04), InputAction::key(0, 0x04));
    }
    // With the distribution unknown, the ANSI drawing is kept whole and the two ISO keys are added
    // below it, giving 104 + 2 keys. They sit at 6.75, half a unit under the 6.25-unit-high
    // drawing.
    const auto either = SK::undeclared(std::nullopt);
    ASSERT_TRUE(either.has_value());
    ASSERT_EQ(either->keys.size(), 106u);
    EXPECT_EQ(std::vector(either->keys.begin(), either->keys.begin() + 104),
              SK::keys(Size::full, false));
    EXPECT_EQ(either->keys[104], key(0x32, 0, 6.75));
    EXPECT_EQ(either->keys[105], key(0x64, 1, 6.75));
    EXPECT_EQ(either->caps.at(0x64), InputAction::key(0, 0x64));
    EXPECT_EQ(slots(either->keys).back(), 0x64);
}
