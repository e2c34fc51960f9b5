/*
 * Draws a keyboard from a set of HID usages. arrangement judges the board size by how many usages
 * fall in certain ranges, takes the fixed drawing of that size, keeps the keys found in the set
 * and puts remaining drawable usages in rows underneath. The fixed drawings share their pieces:
 * the main block serves every size, and the full board is the tenkeyless one plus a keypad.
 * undeclared needs no usages from its caller: it feeds those of a complete drawing back through
 * arrangement. A key's usage doubles as its slot number throughout.
 */
#include "peripherals/input/StandardKeyboard.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace cobaltine::StandardKeyboard {
namespace {

using Key = KeyboardArrangement::Key;

void add(std::vector<Key>& keys, int usage, double x, double y, double width = 1, double height = 1,
         double lowerInset = 0) {
    keys.push_back(Key{usage, x, y, width, height, lowerInset});
}

// A run of plain keys side by side from x on.
void run(std::vector<Key>& keys, std::initializer_list<int> usages, double x, double y) {
    for (int usage : usages) {
        add(keys, usage, x, y);
        x += 1;
    }
}

// The five alphanumeric rows, the top row at y0. `trimmed` is the compact bottom right of the
// 65 and 75 percent boards: a short right Shift, narrow right modifiers and the arrow keys.
void mainBlock(std::vector<Key>& keys, int first, bool isISO, bool trimmed, double y0) {
    // On an untrimmed board each row ends at x 15: here ten keys run from x 1, two more sit at 11
    // and 12, and the last is 2 wide from 13.
    add(keys, first, 0, y0);
    run(keys, {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, 1, y0);
    add(keys, 0x2D, 11, y0);
    add(keys, 0x2E, 12, y0);
    add(keys, 0x2A, 13, y0, 2);

    add(keys, 0x2B, 0, y0 + 1, 1.5);
    run(keys, {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13, 0x2F, 0x30}, 1.5,
        y0 + 1);

    add(keys, 0x39, 0, y0 + 2, 1.75);
    run(keys, {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x33, 0x34}, 1.75, y0 + 2);

    if (isISO) {
        // The lower part of this two-row key starts at 13.5 + 0.25 = 13.75, exactly where key 0x32
        // (x 12.75, 1 wide) ends.
        add(keys, 0x28, 13.5, y0 + 1, 1.5, 2, 0.25);
        add(keys, 0x32, 12.75, y0 + 2);
        add(keys, 0xE1, 0, y0 + 3, 1.25);
        add(keys, 0x64, 1.25, y0 + 3);
    } else {
        add(keys, 0x31, 13.5, y0 + 1, 1.5);
        add(keys, 0x28, 12.75, y0 + 2, 2.25);
        add(keys, 0xE1, 0, y0 + 3, 2.25);
    }

    run(keys, {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10, 0x36, 0x37, 0x38}, 2.25, y0 + 3);
    // Trimmed, this key ends at x 14 and leaves the next column to 0x52; otherwise it ends at 15.
    add(keys, 0xE5, 12.25, y0 + 3, trimmed ? 1.75 : 2.75);

    add(keys, 0xE0, 0, y0 + 4, 1.25);
    add(keys, 0xE3, 1.25, y0 + 4, 1.25);
    add(keys, 0xE2, 2.5, y0 + 4, 1.25);
    add(keys, 0x2C, 3.75, y0 + 4, 6.25);
    if (trimmed) {
        add(keys, 0xE6, 10, y0 + 4);
        add(keys, 0xE4, 12, y0 + 4);  // x 11 stays empty
        add(keys, 0x52, 14, y0 + 3);
        add(keys, 0x50, 13, y0 + 4);
        add(keys, 0x51, 14, y0 + 4);
        add(keys, 0x4F, 15, y0 + 4);
    } else {
        add(keys, 0xE6, 10, y0 + 4, 1.25);
        add(keys, 0xE7, 11.25, y0 + 4, 1.25);
        add(keys, 0x65, 12.5, y0 + 4, 1.25);
        add(keys, 0xE4, 13.75, y0 + 4, 1.25);
    }
}

// Escape and the function keys of a tenkeyless or full board, the main block below them and the
// navigation block to its right.
void tenkeyless(std::vector<Key>& keys, bool isISO) {
    add(keys, 0x29, 0, 0);
    run(keys, {0x3A, 0x3B, 0x3C, 0x3D}, 2, 0);
    run(keys, {0x3E, 0x3F, 0x40, 0x41}, 6.5, 0);
    run(keys, {0x42, 0x43, 0x44, 0x45}, 11, 0);
    run(keys, {0x46, 0x47, 0x48}, 15.25, 0);
    mainBlock(keys, 0x35, isISO, false, 1.25);
    // Blocks are set 0.25 apart: the main block ends at x 15 and this one starts at 15.25, just as
    // the main block starts at y 1.25 below a row 1 high.
    run(keys, {0x49, 0x4A, 0x4B}, 15.25, 1.25);
    run(keys, {0x4C, 0x4D, 0x4E}, 15.25, 2.25);
    add(keys, 0x52, 16.25, 4.25);
    run(keys, {0x50, 0x51, 0x4F}, 15.25, 5.25);
}

int countIn(const std::set<int>& usages, int lower, int upper) {
    // Both ends are included. lower must not exceed upper, or the iterators would be in the wrong
    // order for std::distance.
    return static_cast<int>(std::distance(usages.lower_bound(lower), usages.upper_bound(upper)));
}

double rightEdge(const Key& key) {
    return key.x + key.width;
}

double bottomEdge(const Key& key) {
    return key.y + key.height;
}

// Extra keys are laid out under the drawing; usages above the keyboard page's modifiers (0xE7)
// are not keys one can draw.
constexpr ClosedRange drawableUsages{1, 231};

}  // namespace

std::vector<Key> keys(Size size, bool isISO) {
    std::vector<Key> result;
    switch (size) {
        case Size::sixty:
            mainBlock(result, 0x29, isISO, false, 0);
            break;
        case Size::sixtyFive:
            mainBlock(result, 0x29, isISO, true, 0);
            break;
        case Size::seventyFive:
            add(result, 0x29, 0, 0);
            run(result, {0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45}, 1,
                0);
            mainBlock(result, 0x35, isISO, true, 1.25);
            break;
        case Size::tenkeyless:
            tenkeyless(result, isISO);
            break;
        case Size::full:
            tenkeyless(result, isISO);
            run(result, {0x53, 0x54, 0x55, 0x56}, 18.5, 1.25);
            run(result, {0x5F, 0x60, 0x61}, 18.5, 2.25);
            add(result, 0x57, 21.5, 2.25, 1, 2);
            run(result, {0x5C, 0x5D, 0x5E}, 18.5, 3.25);
            run(result, {0x59, 0x5A, 0x5B}, 18.5, 4.25);
            add(result, 0x58, 21.5, 4.25, 1, 2);
            add(result, 0x62, 18.5, 5.25, 2);
            add(result, 0x63, 20.5, 5.25);
            break;
    }
    return result;
}

bool isISO(const std::set<int>& usages) {
    return usages.contains(0x64) || usages.contains(0x32);
}

Size size(const std::set<int>& usages) {
    const bool hasArrows = countIn(usages, 0x4F, 0x52) == 4;
    // The keypad is tested first, so ten or more of its 17 usages mean a full board whatever else
    // is absent. With at least ten of the 12 function-key usages, lacking one arrow or one of the
    // six usages 0x49 to 0x4E gives seventyFive.
    if (countIn(usages, 0x53, 0x63) > 9) return Size::full;
    if (countIn(usages, 0x3A, 0x45) < 10) return hasArrows ? Size::sixtyFive : Size::sixty;
    return hasArrows && countIn(usages, 0x49, 0x4E) == 6 ? Size::tenkeyless : Size::seventyFive;
}

std::optional<KeyboardArrangement> arrangement(const std::set<int>& usages,
                                               std::optional<bool> givenISO, bool keepsAbsent) {
    if (countIn(usages, letters.lower, letters.upper) != letters.upper - letters.lower + 1)
        return std::nullopt;
    const bool iso = givenISO.value_or(isISO(usages));

    std::vector<Key> kept;
    std::set<int> covered;
    for (const Key& key : keys(size(usages), iso))
        if (usages.contains(key.slot)) {
            kept.push_back(key);
            covered.insert(key.slot);
        }
    // The other distribution's keys are left out of the drawing unless asked to keep them.
    if (!keepsAbsent) {
        // Marking these as covered only stops them from becoming extras; the keys already kept do
        // not change.
        if (iso)
            covered.insert(0x31);
        else
            covered.insert({0x64, 0x32});
    }

    std::vector<int> extras;  // ascending: the set is ordered
    for (int usage : usages)
        if (!covered.contains(usage) && drawableUsages.contains(usage)) extras.push_back(usage);

    int columns = 15;
    double firstExtraRow = 5.5;
    if (!kept.empty()) {
        double right = 0;
        double bottom = 0;
        for (const Key& key : kept) {
            right = std::max(right, rightEdge(key));
            bottom = std::max(bottom, bottomEdge(key));
        }
        // Extras wrap within the drawing's width: a right edge of 22.5 gives 22 columns, and a
        // bottom edge of 6.25 puts the first extra row at 6.75. The lower limit of 1 keeps the
        // division below from being by zero.
        columns = std::max(1, static_cast<int>(std::floor(right)));
        firstExtraRow = bottom + 0.5;
    }

    KeyboardArrangement result;
    result.keys = std::move(kept);
    for (std::size_t j = 0; j < extras.size(); ++j) {
        const auto column = static_cast<double>(j % static_cast<std::size_t>(columns));
        const auto row = static_cast<double>(j / static_cast<std::size_t>(columns));
        add(result.keys, extras[j], column, firstExtraRow + row);
    }
    // The cast to a byte loses nothing, since drawn keys and extras both stop at 0xE7.
    for (const Key& key : result.keys)
        result.caps.emplace(key.slot, InputAction::key(0, static_cast<std::uint8_t>(key.slot)));
    return result;
}

std::optional<KeyboardArrangement> undeclared(std::optional<bool> isISO) {
    if (isISO) {
        std::set<int> usages;
        // These usages include all 17 of the keypad, so size picks the full drawing again and no
        // extras are left over.
        for (const Key& key : keys(Size::full, *isISO))
            usages.insert(key.slot);
        return arrangement(usages, *isISO, false);
    }
    // Unknown distribution: the ANSI drawing with both ISO keys below it, so either
    // distribution's extra keys can be assigned.
    std::set<int> usages{0x64, 0x32};
    for (const Key& key : keys(Size::full, false))
        usages.insert(key.slot);
    // false has to be passed, as isISO would answer true for this set. The two extras land at y
    // 6.75, 0x32 at x 0 and 0x64 at x 1.
    return arrangement(usages, false, true);
}

}  // namespace cobaltine::StandardKeyboard
