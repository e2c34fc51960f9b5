/*
 * Decodes and edits the sensor block in place; each setter touches only its own bytes, so the rest
 * of the block survives an edit.
 */
#include "turtle_beach_device/protocol/KoneSensor.h"

#include <algorithm>
#include <iterator>

#include "turtle_beach_device/protocol/KoneLight.h"

namespace cobaltine::turtlebeach::Kone {

namespace {

constexpr std::size_t infoAnswerLength = 38;
constexpr std::uint8_t idleOffCode = 0xFF;

}  // namespace

std::optional<Sensor> Sensor::info(ByteView answer) {
    if (answer.size() < infoAnswerLength) return std::nullopt;
    Sensor sensor;
    // These 19 bytes fill 0 to 18, and the last one comes from further on in the answer, hence the
    // minimum of 38.
    std::copy(answer.begin() + 6, answer.begin() + 25, sensor.bytes.begin());
    sensor.bytes[19] = answer[37];
    return sensor;
}

std::optional<int> Sensor::hertz() const {
    if (bytes[1] >= rates.size()) return std::nullopt;
    return rates[bytes[1]];
}

void Sensor::setHertz(std::optional<int> hertz) {
    if (!hertz) return;
    const auto found = std::find(rates.begin(), rates.end(), *hertz);
    if (found != rates.end())
        bytes[1] = static_cast<std::uint8_t>(std::distance(rates.begin(), found));
}

std::vector<int> Sensor::values() const {
    std::vector<int> dpis;
    // Low byte first: 0x10 0x00 is 16, times 50 gives 800 DPI.
    for (std::size_t at = 4; at <= 12; at += 2)
        dpis.push_back((bytes[at] | bytes[at + 1] << 8) * 50);
    return dpis;
}

bool Sensor::isStaged() const {
    const int stage = bytes[stageByte];
    // The range test must come first, as it guards the index into values().
    return stage < stages && values()[static_cast<std::size_t>(stage)] > 0;
}

Sensor::Idle Sensor::idle() const {
    Idle idle{.seconds = bytes[17] * 60, .effect = std::nullopt};
    const auto kind = Light::kind(bytes[18]);
    if (kind && std::find(idleEffects.begin(), idleEffects.end(), *kind) != idleEffects.end())
        idle.effect = kind;
    return idle;
}

void Sensor::setIdle(int seconds, std::optional<LightEffect::Kind> effect) {
    if (seconds == 0) {
        bytes[17] = 0x00;
        bytes[18] = idleOffCode;
        return;
    }
    // Division drops the remainder: 90 seconds store 1 minute, and 30 seconds store 0.
    bytes[17] = static_cast<std::uint8_t>(std::clamp(seconds / 60, 0, 255));
    const auto code = effect ? Light::code(*effect) : std::nullopt;
    if (code)
        bytes[18] = *code;
    else if (bytes[18] == idleOffCode)
        bytes[18] = 0x00;
}

}  // namespace cobaltine::turtlebeach::Kone
