#include "razer_protocol/KeyboardCommands.h"

#include <optional>

#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::commands {

namespace {

using Arguments = Report::Arguments;

constexpr std::uint8_t keyClass = 0x02;

// A flag byte: 0x00 off, 0x01 on, anything above is not a flag.
std::optional<bool> flag(std::uint8_t byte) {
    if (byte > 0x01) return std::nullopt;
    return byte == 0x01;
}

}  // namespace

Command<int> actuation(std::uint8_t profile, KeyTravel::KeyID key) {
    return {keyClass,
            0x99,
            0x07,
            {0x00, profile, key},
            3,
            false,
            [](const Arguments& reply) -> std::optional<int> {
                // Less than half a tenth is no actuation point.
                const int value = wire::bigEndian16(reply, 5);
                if (value < KeyTravel::unit / 2) return std::nullopt;
                return KeyTravel::tenths(value);
            }};
}

Command<bool> continuousRapidTrigger(std::uint8_t profile) {
    return {keyClass,
            0xA0,
            0x02,
            {profile},
            1,
            false,
            [](const Arguments& reply) { return flag(reply[1]); }};
}

WriteCommand setContinuousRapidTrigger(std::uint8_t profile, bool isOn) {
    return WriteCommand::write(keyClass, 0x20, 0x02,
                               {profile, static_cast<std::uint8_t>(isOn ? 0x01 : 0x00)}, false);
}

Command<std::uint8_t> keyboardLayout() {
    return {0x00,
            0x86,
            0x02,
            {},
            0,
            false,
            [](const Arguments& reply) { return std::optional(reply[0]); }};
}

}  // namespace cobaltine::razer::commands
