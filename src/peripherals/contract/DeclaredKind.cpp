/*
 * Decides which kind of device a set of HID interfaces stands for. The overload taking interfaces
 * condenses them into two usage lists and one key bit width; the other tests those lists against
 * an ordered table. A kind found in the primary list is final, so a secondary usage cannot
 * overturn it.
 */
#include "peripherals/contract/DeclaredKind.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cobaltine {

namespace {

struct KindTest {
    PeripheralKind kind;
    bool (*passes)(HIDUsage);
};

// In order: the first kind collected wins, apart from the keyboard-and-mouse rule.
constexpr std::array kindTests{
    KindTest{PeripheralKind::trackpad,
             [](HIDUsage u) { return u.page == 0x0D && u.usage == 0x05; }},
    KindTest{PeripheralKind::keyboard,
             [](HIDUsage u) { return u.page == 0x01 && u.usage == 0x06; }},
    KindTest{PeripheralKind::mouse, [](HIDUsage u) { return u.page == 0x01 && u.usage == 0x02; }},
    KindTest{PeripheralKind::headset,
             [](HIDUsage u) { return (u.page == 0x0C && u.usage == 0x01) || u.page == 0x0B; }},
};

}  // namespace

std::optional<PeripheralKind> declared(std::span<const HIDUsage> primary,
                                       std::span<const HIDUsage> all, int keyBits) {
    for (const auto usages : {primary, all}) {
        // Filled in table order, not in the order of the usages, so mouse and headset usages
        // together give mouse.
        std::vector<PeripheralKind> collected;
        for (const KindTest& test : kindTests)
            if (std::any_of(usages.begin(), usages.end(), test.passes))
                collected.push_back(test.kind);
        if (collected.empty()) continue;
        const bool hasMouse =
            std::find(collected.begin(), collected.end(), PeripheralKind::mouse) != collected.end();
        // A trackpad usage ranks before keyboard and so escapes this rule. With keyboard and mouse
        // in the same list, 64 key bits give mouse and 65 give keyboard.
        if (collected.front() == PeripheralKind::keyboard && hasMouse)
            return keyBits > bootKeyBits ? PeripheralKind::keyboard : PeripheralKind::mouse;
        return collected.front();
    }
    return std::nullopt;
}

std::optional<PeripheralKind> declared(std::span<const HIDInterface> interfaces) {
    std::vector<HIDUsage> primary;
    std::vector<HIDUsage> all;
    int keyBits = 0;
    for (const HIDInterface& interface : interfaces) {
        primary.push_back(HIDUsage{interface.usagePage, interface.usage});
        for (const HIDUsage& u : interface.usages)
            if (std::find(all.begin(), all.end(), u) == all.end()) all.push_back(u);
        // The maximum, not the sum: two interfaces of 64 bits each still count as 64.
        keyBits = std::max(keyBits, interface.keyboardKeyBits());
    }
    return declared(primary, all, keyBits);
}

}  // namespace cobaltine
