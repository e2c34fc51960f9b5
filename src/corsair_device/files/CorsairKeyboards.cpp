/*
 * Draws two fixed keyboards as lists of keys with slot, position and size, in units of one key
 * width, and turns each list into an arrangement with caps. Rows are assembled from shared runs of
 * one-unit keys plus the wider keys around them, then passed to arrangement, which gives each key
 * other than Fn a keyboard usage. A slot is its own usage unless a map says otherwise, which is
 * why the plain runs can serve both boards.
 */
#include "corsair_device/files/CorsairKeyboards.h"

#include <array>
#include <utility>

#include "peripherals/Require.h"

namespace cobaltine::corsair::CorsairKeyboards {

namespace {

using Key = KeyboardArrangement::Key;

// The runs of plain keys both boards share, left to right.
constexpr std::array<int, 12> digitRun{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 46};
constexpr std::array<int, 12> upperRun{20, 26, 8, 21, 23, 28, 24, 12, 18, 19, 47, 48};
// The last slot, 50, is the ISO key that sits beside the lower part of Return.
constexpr std::array<int, 12> homeRun{4, 22, 7, 9, 10, 11, 13, 14, 15, 51, 52, 50};
// Slot 100 is the extra ISO key between left Shift and the letters, so this run has 11 keys and
// ends at x = 1.25 + 11 = 12.25, where right Shift begins.
constexpr std::array<int, 11> lowerRun{100, 29, 27, 6, 25, 5, 17, 16, 54, 55, 56};

// A key of one unit height at (x, y).
Key keyboardKey(int slot, double x, double y, double width = 1) {
    return Key{slot, x, y, width, 1, 0};
}

// An ISO Return: two rows high, its lower part set in by a quarter unit.
Key isoReturnKey(int slot, double x, double y) {
    // The inset fits the rows beside it: the upper run ends at 1.5 + 12 = 13.5, where Return
    // starts, and the home run at 1.75 + 12 = 13.75, a quarter unit further in. Both parts end at
    // 15.
    return Key{slot, x, y, 1.5, 2, 0.25};
}

// Plain keys side by side from x.
template <std::size_t count>
void appendRun(std::vector<Key>& keys, const std::array<int, count>& slots, double x, double y) {
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(keyboardKey(slots[i], x + static_cast<double>(i), y));
}

// Keys of one width at the given x positions.
void appendPlaced(std::vector<Key>& keys, const std::vector<std::pair<int, double>>& placed,
                  double y, double width = 1) {
    for (const auto& [slot, x] : placed)
        keys.push_back(keyboardKey(slot, x, y, width));
}

}  // namespace

const std::map<int, std::uint8_t>& ownModifiers() {
    // Slots 105 to 111 map in order to the HID modifier usages from left Control (0xE0) to right
    // Alt (0xE6).
    static const std::map<int, std::uint8_t> table{
        {105, 0xE0}, {106, 0xE1}, {107, 0xE2}, {108, 0xE3}, {109, 0xE4}, {110, 0xE5}, {111, 0xE6}};
    return table;
}

KeyboardArrangement arrangement(std::vector<KeyboardArrangement::Key> keys, int fn,
                                const std::map<int, std::uint8_t>& usages) {
    KeyboardArrangement built;
    built.legends[fn] = "Fn";
    for (const Key& key : keys) {
        // Fn has no keyboard usage, so it gets only its legend. It is skipped before the range
        // check, which therefore does not apply to the Fn slot.
        if (key.slot == fn) continue;
        // The slot may be narrowed to a one-byte usage just below, where a larger number would
        // silently turn into another key.
        COBALTINE_REQUIRE(key.slot >= 0 && key.slot <= 255, "a Corsair key slot fits one byte");
        const auto usage = usages.find(key.slot);
        built.caps.insert_or_assign(
            key.slot,
            InputAction::key(
                0, usage != usages.end() ? usage->second : static_cast<std::uint8_t>(key.slot)));
    }
    // Moved only after the loop, which still reads the keys.
    built.keys = std::move(keys);
    return built;
}

const KeyboardArrangement& k65PlusUK() {
    // The lambda runs on the first call only, and the returned reference stays valid until static
    // objects are destroyed at program exit.
    static const KeyboardArrangement drawn = [] {
        std::vector<Key> keys;
        // The top row leaves quarter-unit gaps between its groups: slot 61 ends at 5.25 and slot
        // 62 starts at 5.5. The next row starts at y = 1.25 for the same gap below.
        appendPlaced(keys,
                     {{41, 0},
                      {58, 1.25},
                      {59, 2.25},
                      {60, 3.25},
                      {61, 4.25},
                      {62, 5.5},
                      {63, 6.5},
                      {64, 7.5},
                      {65, 8.5},
                      {66, 9.75},
                      {67, 10.75},
                      {68, 11.75},
                      {69, 12.75},
                      {76, 14}},
                     0);
        keys.push_back(keyboardKey(53, 0, 1.25));
        appendRun(keys, digitRun, 1, 1.25);
        keys.push_back(keyboardKey(42, 13, 1.25, 2));
        keys.push_back(keyboardKey(74, 15.25, 1.25));
        keys.push_back(keyboardKey(43, 0, 2.25, 1.5));
        appendRun(keys, upperRun, 1.5, 2.25);
        keys.push_back(isoReturnKey(40, 13.5, 2.25));
        keys.push_back(keyboardKey(75, 15.25, 2.25));
        keys.push_back(keyboardKey(57, 0, 3.25, 1.75));
        appendRun(keys, homeRun, 1.75, 3.25);
        keys.push_back(keyboardKey(78, 15.25, 3.25));
        keys.push_back(keyboardKey(225, 0, 4.25, 1.25));
        appendRun(keys, lowerRun, 1.25, 4.25);
        keys.push_back(keyboardKey(229, 12.25, 4.25, 1.75));
        // Up sits at x = 14.25, directly above Down (slot 81) in the next row; right Shift is cut
        // to 1.75 units to make room.
        keys.push_back(keyboardKey(82, 14.25, 4.25));
        appendPlaced(keys, {{224, 0}, {227, 1.25}, {226, 2.5}}, 5.25, 1.25);
        keys.push_back(keyboardKey(44, 3.75, 5.25, 6.25));
        appendPlaced(keys, {{230, 10}, {0, 11}, {228, 12}, {80, 13.25}, {81, 14.25}, {79, 15.25}},
                     5.25);
        // This board numbers its modifiers 224 to 230, which already are the HID usages 0xE0 to
        // 0xE6, so it needs no map.
        return arrangement(std::move(keys), 0, {});
    }();
    return drawn;
}

const KeyboardArrangement& clipperMini60ISO() {
    static const KeyboardArrangement drawn = [] {
        std::vector<Key> keys;
        keys.push_back(keyboardKey(41, 0, 0));
        appendRun(keys, digitRun, 1, 0);
        keys.push_back(keyboardKey(42, 13, 0, 2));
        keys.push_back(keyboardKey(43, 0, 1, 1.5));
        appendRun(keys, upperRun, 1.5, 1);
        keys.push_back(isoReturnKey(40, 13.5, 1));
        keys.push_back(keyboardKey(57, 0, 2, 1.75));
        appendRun(keys, homeRun, 1.75, 2);
        keys.push_back(keyboardKey(106, 0, 3, 1.25));
        appendRun(keys, lowerRun, 1.25, 3);
        // With no arrow keys or side column, Shift runs on to 12.25 + 2.75 = 15, the right edge
        // that the other rows share.
        keys.push_back(keyboardKey(110, 12.25, 3, 2.75));
        appendPlaced(keys, {{105, 0}, {108, 1.25}, {107, 2.5}}, 4, 1.25);
        keys.push_back(keyboardKey(44, 3.75, 4, 6.25));
        appendPlaced(keys, {{122, 10}, {111, 11.25}, {101, 12.5}, {109, 13.75}}, 4, 1.25);
        // The modifiers here use slots 105 to 111, so without the map their caps would carry the
        // usages of unrelated keys.
        return arrangement(std::move(keys), 122, ownModifiers());
    }();
    return drawn;
}

}  // namespace cobaltine::corsair::CorsairKeyboards
