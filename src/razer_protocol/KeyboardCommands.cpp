/*
 * Builds the command values for keyboard settings. Each read command combines a class, a command
 * number, a data size and arguments with the count of leading argument bytes a reply must repeat,
 * and a decoder that turns the reply into a value or refuses it with none. Write commands only
 * pack their arguments. Building one sends nothing, and the decoders capture nothing.
 */
#include "razer_protocol/KeyboardCommands.h"

#include <algorithm>
#include <optional>

#include "peripherals/Require.h"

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
                // The raw value is checked before conversion, so a reply of zero is refused rather
                // than returned as an actuation of 0 tenths.
                if (value < KeyTravel::unit / 2) return std::nullopt;
                return KeyTravel::tenths(value);
            }};
}

Command<RapidTrigger> rapidTrigger(std::uint8_t profile, KeyTravel::KeyID key) {
    return {keyClass,
            0x9A,
            0x08,
            {0x00, profile, key},
            3,
            false,
            [](const Arguments& reply) -> std::optional<RapidTrigger> {
                const auto isOn = flag(reply[3]);
                if (!isOn) return std::nullopt;
                // The distance sits right behind the flag, in bytes 4 and 5. Unlike actuation, a
                // small distance does not reject the reply.
                return RapidTrigger(*isOn, KeyTravel::tenths(wire::bigEndian16(reply, 4)));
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

Command<SnapTap> snapTap(std::uint8_t profile) {
    return {keyClass,
            0xA1,
            0x04,
            {profile},
            1,
            false,
            [](const Arguments& reply) -> std::optional<SnapTap> {
                const auto isOn = flag(reply[1]);
                if (!isOn) return std::nullopt;
                std::optional<std::vector<int>> pair;
                // One non-zero byte is enough for a pair: 0x04 0x00 becomes {4, 0}, and
                // SnapTap::make decides whether to accept it.
                if (reply[2] != 0x00 || reply[3] != 0x00)
                    pair = std::vector<int>{reply[2], reply[3]};
                return SnapTap::make(*isOn, pair);
            }};
}

WriteCommand setSnapTap(std::uint8_t profile, const SnapTap& setting) {
    Bytes arguments{profile, static_cast<std::uint8_t>(setting.isOn() ? 0x01 : 0x00)};
    if (const auto& pair = setting.pair()) {
        COBALTINE_REQUIRE(pair->size() <= 2, "a snap-tap pair of more than two keys");
        for (int key : *pair)
            arguments.push_back(static_cast<std::uint8_t>(std::clamp(key, 0, 255)));
    }
    // Four bytes go out in every case, so a setting without a pair sends 0x00 0x00 for the keys,
    // which snapTap reads back as no pair.
    arguments.resize(4, 0x00);
    return WriteCommand::write(keyClass, 0x21, 0x04, arguments, false);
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
