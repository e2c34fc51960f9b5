#include "corsair_device/files/CorsairKeyboards.h"

#include "peripherals/Require.h"

namespace cobaltine::corsair::CorsairKeyboards {

namespace {

using Key = KeyboardArrangement::Key;

// A key of one unit height at (x, y).
Key keyboardKey(int slot, double x, double y, double width = 1) {
    return Key{slot, x, y, width, 1, 0};
}

// An ISO Return: two rows high, its lower part set in by a quarter unit.
Key isoReturnKey(int slot, double x, double y) {
    return Key{slot, x, y, 1.5, 2, 0.25};
}

}  // namespace

const std::map<int, std::uint8_t>& ownModifiers() {
    static const std::map<int, std::uint8_t> table{
        {105, 0xE0}, {106, 0xE1}, {107, 0xE2}, {108, 0xE3}, {109, 0xE4}, {110, 0xE5}, {111, 0xE6}};
    return table;
}

KeyboardArrangement arrangement(std::vector<KeyboardArrangement::Key> keys, int fn,
                                const std::map<int, std::uint8_t>& usages) {
    KeyboardArrangement built;
    built.legends[fn] = "Fn";
    for (const Key& key : keys) {
        if (key.slot == fn) continue;
        COBALTINE_REQUIRE(key.slot >= 0 && key.slot <= 255, "a Corsair key slot fits one byte");
        const auto usage = usages.find(key.slot);
        built.caps.insert_or_assign(
            key.slot,
            InputAction::key(
                0, usage != usages.end() ? usage->second : static_cast<std::uint8_t>(key.slot)));
    }
    built.keys = std::move(keys);
    return built;
}

const KeyboardArrangement& k65PlusUK() {
    static const KeyboardArrangement drawn = [] {
        std::vector<Key> keys;
        double y = 0;
        keys.push_back(keyboardKey(41, 0, y));
        const std::vector<std::pair<int, double>> functionRow{
            {58, 1.25}, {59, 2.25}, {60, 3.25},  {61, 4.25},  {62, 5.5},   {63, 6.5}, {64, 7.5},
            {65, 8.5},  {66, 9.75}, {67, 10.75}, {68, 11.75}, {69, 12.75}, {76, 14}};
        for (const auto& [slot, x] : functionRow)
            keys.push_back(keyboardKey(slot, x, y));
        y = 1.25;
        const std::vector<int> numbers{53, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 46};
        for (std::size_t i = 0; i < numbers.size(); ++i)
            keys.push_back(keyboardKey(numbers[i], static_cast<double>(i), y));
        keys.push_back(keyboardKey(42, 13, y, 2));
        keys.push_back(keyboardKey(74, 15.25, y));
        y = 2.25;
        keys.push_back(keyboardKey(43, 0, y, 1.5));
        const std::vector<int> upper{20, 26, 8, 21, 23, 28, 24, 12, 18, 19, 47, 48};
        for (std::size_t i = 0; i < upper.size(); ++i)
            keys.push_back(keyboardKey(upper[i], 1.5 + static_cast<double>(i), y));
        keys.push_back(isoReturnKey(40, 13.5, y));
        keys.push_back(keyboardKey(75, 15.25, y));
        y = 3.25;
        keys.push_back(keyboardKey(57, 0, y, 1.75));
        const std::vector<int> home{4, 22, 7, 9, 10, 11, 13, 14, 15, 51, 52, 50};
        for (std::size_t i = 0; i < home.size(); ++i)
            keys.push_back(keyboardKey(home[i], 1.75 + static_cast<double>(i), y));
        keys.push_back(keyboardKey(78, 15.25, y));
        y = 4.25;
        keys.push_back(keyboardKey(225, 0, y, 1.25));
        const std::vector<int> lower{100, 29, 27, 6, 25, 5, 17, 16, 54, 55, 56};
        for (std::size_t i = 0; i < lower.size(); ++i)
            keys.push_back(keyboardKey(lower[i], 1.25 + static_cast<double>(i), y));
        keys.push_back(keyboardKey(229, 12.25, y, 1.75));
        keys.push_back(keyboardKey(82, 14.25, y));
        y = 5.25;
        keys.push_back(keyboardKey(224, 0, y, 1.25));
        keys.push_back(keyboardKey(227, 1.25, y, 1.25));
        keys.push_back(keyboardKey(226, 2.5, y, 1.25));
        keys.push_back(keyboardKey(44, 3.75, y, 6.25));
        const std::vector<std::pair<int, double>> bottom{{230, 10},   {0, 11},     {228, 12},
                                                         {80, 13.25}, {81, 14.25}, {79, 15.25}};
        for (const auto& [slot, x] : bottom)
            keys.push_back(keyboardKey(slot, x, y));
        return arrangement(std::move(keys), 0, {});
    }();
    return drawn;
}

const KeyboardArrangement& clipperMini60ISO() {
    static const KeyboardArrangement drawn = [] {
        std::vector<Key> keys;
        const std::vector<int> numbers{41, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 46};
        for (std::size_t i = 0; i < numbers.size(); ++i)
            keys.push_back(keyboardKey(numbers[i], static_cast<double>(i), 0));
        keys.push_back(keyboardKey(42, 13, 0, 2));
        keys.push_back(keyboardKey(43, 0, 1, 1.5));
        const std::vector<int> upper{20, 26, 8, 21, 23, 28, 24, 12, 18, 19, 47, 48};
        for (std::size_t i = 0; i < upper.size(); ++i)
            keys.push_back(keyboardKey(upper[i], 1.5 + static_cast<double>(i), 1));
        keys.push_back(isoReturnKey(40, 13.5, 1));
        keys.push_back(keyboardKey(57, 0, 2, 1.75));
        const std::vector<int> home{4, 22, 7, 9, 10, 11, 13, 14, 15, 51, 52, 50};
        for (std::size_t i = 0; i < home.size(); ++i)
            keys.push_back(keyboardKey(home[i], 1.75 + static_cast<double>(i), 2));
        keys.push_back(keyboardKey(106, 0, 3, 1.25));
        const std::vector<int> lower{100, 29, 27, 6, 25, 5, 17, 16, 54, 55, 56};
        for (std::size_t i = 0; i < lower.size(); ++i)
            keys.push_back(keyboardKey(lower[i], 1.25 + static_cast<double>(i), 3));
        keys.push_back(keyboardKey(110, 12.25, 3, 2.75));
        const std::vector<std::pair<int, double>> bottom{
            {105, 0}, {108, 1.25}, {107, 2.5}, {122, 10}, {111, 11.25}, {101, 12.5}, {109, 13.75}};
        for (const auto& [slot, x] : bottom)
            keys.push_back(keyboardKey(slot, x, 4, 1.25));
        // The space bar sits after the three left modifiers.
        keys.insert(keys.begin() + 57, keyboardKey(44, 3.75, 4, 6.25));
        return arrangement(std::move(keys), 122, ownModifiers());
    }();
    return drawn;
}

}  // namespace cobaltine::corsair::CorsairKeyboards
