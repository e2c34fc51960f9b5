/*
 * Filters the HID usage table into a set of key codes on the first call and answers later lookups
 * from that same set.
 */
#include "app/inputs/AcceptedKeys.h"

#include "device_hid/linux/HidKeyCodes.h"

namespace cobaltine {

const std::set<std::uint16_t>& acceptedKeyCodes() {
    static const std::set<std::uint16_t> codes = [] {
        // A usage holds its page above bit 31 and its ID below, so power is 0x700000066.
        constexpr std::uint64_t keyboardPage = std::uint64_t{0x07} << 32;
        constexpr std::uint64_t power = keyboardPage | 0x66;
        constexpr std::uint64_t printScreen = keyboardPage | 0x46;
        std::set<std::uint16_t> result;
        for (const auto& [usage, code] : HidKeyCodes::all())
            if ((usage >> 32) == 0x07 && usage != power && usage != printScreen && code != 0)
                result.insert(code);
        return result;
    }();
    return codes;
}

bool isAcceptedKeyCode(std::uint16_t code) {
    return acceptedKeyCodes().contains(code);
}

}  // namespace cobaltine
