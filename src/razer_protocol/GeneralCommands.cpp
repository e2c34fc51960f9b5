/*
 * Pairs each general request with the decoder for its reply, and builds the matching writes. The
 * functions only return command values; a decoder runs once a reply is there, and several return
 * nullopt for bytes outside the range they accept. Only the wheel commands are stored, so their
 * first argument is a placeholder for the store byte. The profile count has to be known before
 * profileIDs can be built, because its decoder captures it.
 */
#include "razer_protocol/GeneralCommands.h"

#include <algorithm>
#include <optional>

#include "razer_protocol/Indicators.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::commands {

namespace {

using Arguments = Report::Arguments;

constexpr std::size_t serialCapacity = 22;
constexpr std::uint8_t firstProfile = 1;
constexpr std::uint8_t lastProfile = 8;

// byte × 100 / 255, rounded half up.
int percentOfByte(std::uint8_t byte) {
    // 100/255 equals 40/102, a form whose half divisor, 51, is a whole number, so adding it before
    // the division rounds exactly. Byte 128 gives 5171 / 102 = 50, and byte 255 gives 100.
    return (byte * 40 + 51) / 102;
}

bool isProfileNumber(std::uint8_t byte) {
    return byte >= firstProfile && byte <= lastProfile;
}

// Serves directly as the decoder of activeProfile; a byte outside 1 to 8 makes the reply
// undecodable.
std::optional<std::uint8_t> profileByte(const Arguments& reply) {
    if (!isProfileNumber(reply[0])) return std::nullopt;
    return reply[0];
}

// The write id is the read id without its high bit, as in 0x94 and 0x14.
struct WheelIDs {
    std::uint8_t read;
    std::uint8_t write;
};

WheelIDs wheelIDs(WheelSetting setting) {
    switch (setting) {
        case WheelSetting::freeSpin:
            return {0x94, 0x14};
        case WheelSetting::acceleration:
            return {0x96, 0x16};
        case WheelSetting::smartReel:
            return {0x97, 0x17};
    }
    // Reached only by a setting with no case above; the return behind it gives this path a value
    // too.
    COBALTINE_REQUIRE(false, "unknown wheel setting");
    return {0, 0};
}

WriteCommand profileWrite(std::uint8_t id, std::uint8_t profile) {
    return WriteCommand::write(0x05, id, 0x01, {profile}, false);
}

}  // namespace

Command<FirmwareVersion> firmware() {
    return {0x00, 0x81, 0x02, {}, 0, false, [](const Arguments& reply) {
                return std::optional(FirmwareVersion{reply[0], reply[1]});
            }};
}

Command<std::string> serialNumber() {
    return {
        0x00, 0x82, 0x16, {}, 0, false, [](const Arguments& reply) -> std::optional<std::string> {
            std::string text;
            // A serial that fills all 22 bytes has no zero byte behind it, so the capacity must
            // end the loop as well. A zero in the first byte gives an empty string, not nullopt.
            for (std::size_t i = 0; i < serialCapacity && reply[i] != 0x00; ++i) {
                // A single unprintable byte rejects the whole reply, so no partly read serial gets
                // out.
                if (reply[i] < 0x20 || reply[i] > 0x7E) return std::nullopt;
                text.push_back(static_cast<char>(reply[i]));
            }
            return text;
        }};
}

Command<int> batteryPercent() {
    return {0x07, 0x80, 0x02, {}, 0, false, [](const Arguments& reply) {
                // The level sits in byte 1, while the low-battery threshold is read from byte 0.
                return std::optional(percentOfByte(reply[1]));
            }};
}

Command<bool> isCharging() {
    return {0x07, 0x84, 0x02, {}, 0, false, [](const Arguments& reply) {
                // Any value other than 0x01 reads as not charging.
                return std::optional(reply[1] == 0x01);
            }};
}

Command<int> idleSeconds() {
    return {0x07, 0x83, 0x02, {}, 0, false, [](const Arguments& reply) {
                return std::optional(wire::bigEndian16(reply, 0));
            }};
}

WriteCommand setIdleSeconds(int seconds) {
    Bytes arguments;
    wire::appendBigEndian16(arguments, seconds);
    return WriteCommand::write(0x07, 0x03, 0x02, arguments, false);
}

Command<int> lowBatteryPercent() {
    return {0x07, 0x81, 0x01, {}, 0, false, [](const Arguments& reply) {
                return std::optional(percentOfByte(reply[0]));
            }};
}

WriteCommand setLowBatteryPercent(int percent) {
    COBALTINE_REQUIRE(percent >= 0 && percent <= 100, "low-battery percent outside 0...100");
    // Adding 50 rounds to the nearest byte: 20 percent gives 5150 / 100 = 51, which percentOfByte
    // turns back into 20. A byte step is finer than a percent, so each percent survives the round
    // trip.
    const auto byte = static_cast<std::uint8_t>((percent * 255 + 50) / 100);
    return WriteCommand::write(0x07, 0x01, 0x01, {byte}, false);
}

Command<int> profileCount() {
    return {0x05, 0x80, 0x0A, {}, 0, false, [](const Arguments& reply) -> std::optional<int> {
                // A count of 0 is refused here, so a decoded count meets the precondition of
                // profileIDs.
                if (!isProfileNumber(reply[0])) return std::nullopt;
                return reply[0];
            }};
}

Command<StoredProfiles> profileIDs(int count) {
    COBALTINE_REQUIRE(count >= 1, "profile count below 1");
    return {0x05,
            0x81,
            0x0A,
            {},
            0,
            false,
            [count](const Arguments& reply) -> std::optional<StoredProfiles> {
                // More ids than profile numbers can never all differ; this also keeps the read
                // inside the reply.
                if (count > lastProfile) return std::nullopt;
                StoredProfiles profiles;
                // The ids start behind byte 0. A number outside 1 to 8 or a repeated one rejects
                // the whole reply.
                for (int i = 1; i <= count; ++i) {
                    const std::uint8_t id = reply[static_cast<std::size_t>(i)];
                    if (!isProfileNumber(id) ||
                        std::ranges::find(profiles.ids, id) != profiles.ids.end())
                        return std::nullopt;
                    profiles.ids.push_back(id);
                }
                // Makes the result independent of the order in the reply: with a count of 3, bytes
                // 5, 3, 1, 2 give ids 1, 2, 3 and a maximum of 5.
                std::ranges::sort(profiles.ids);
                // Byte 0 counts as the maximum only if it is a profile number no smaller than the
                // count. Otherwise the maximum keeps its initial value and the ids are still
                // returned.
                if (isProfileNumber(reply[0]) && reply[0] >= count) profiles.maximum = reply[0];
                return profiles;
            }};
}

Command<std::uint8_t> activeProfile() {
    return {0x05, 0x84, 0x0A, {}, 0, false, profileByte};
}

WriteCommand setActiveProfile(std::uint8_t profile) {
    return profileWrite(0x04, profile);
}

WriteCommand createProfile(std::uint8_t profile) {
    return profileWrite(0x02, profile);
}

WriteCommand deleteProfile(std::uint8_t profile) {
    return profileWrite(0x03, profile);
}

Command<int> liftOff() {
    return {
        0x0B, 0x8B, 0x04, {0x00, 0x04}, 2, false, [](const Arguments& reply) -> std::optional<int> {
            // Byte 2 must hold the same 0x01 that setLiftOff sends there, and only levels 0 to 2
            // are accepted.
            if (reply[2] != 0x01 || reply[3] >= 3) return std::nullopt;
            return reply[3];
        }};
}

WriteCommand setLiftOff(int level) {
    // Clamping before the cast keeps 300 from wrapping to 44; it is sent as 255.
    const auto byte = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
    return WriteCommand::write(0x0B, 0x0B, 0x04, {0x00, 0x04, 0x01, byte}, false);
}

Command<std::vector<IndicatorMode>> indicators() {
    return {0x07,
            0x95,
            0x03,
            {},
            0,
            false,
            [](const Arguments& reply) -> std::optional<std::vector<IndicatorMode>> {
                std::vector<IndicatorMode> modes;
                for (std::size_t i = 0; i < Indicators::count; ++i)
                    if (auto mode = Indicators::mode(reply[i])) modes.push_back(*mode);
                // A byte above 0x04 adds no mode, so a short list means that at least one was
                // unknown.
                if (modes.size() != Indicators::count) return std::nullopt;
                return modes;
            }};
}

WriteCommand setIndicators(const std::vector<IndicatorMode>& modes) {
    COBALTINE_REQUIRE(modes.size() <= Indicators::count, "more than three indicator modes");
    Bytes arguments;
    for (IndicatorMode mode : modes)
        arguments.push_back(Indicators::wireValue(mode));
    // Zero is also the wire value of off, so a list with one mode turns the other two indicators
    // off.
    return WriteCommand::write(0x07, 0x15, 0x03, arguments, false);
}

Command<bool> wheel(WheelSetting setting) {
    // The 0x01 is the placeholder for the store byte, which is why the switch state is read from
    // byte 1.
    return {0x02, wheelIDs(setting).read, 0x02, {0x01}, 0, true, [](const Arguments& reply) {
                return std::optional(reply[1] == 0x01);
            }};
}

WriteCommand setWheel(WheelSetting setting, bool isOn) {
    return WriteCommand::write(0x02, wheelIDs(setting).write, 0x02,
                               {0x01, static_cast<std::uint8_t>(isOn ? 0x01 : 0x00)}, true);
}

}  // namespace cobaltine::razer::commands
