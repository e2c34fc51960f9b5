/*
 * Keeps a checked copy of the sensor block and edits it in place, so the setters leave all other
 * bytes as received. The checks in make let rate index its table without a test.
 */
#include "turtle_beach_device/protocol/BurstAirSensor.h"

#include <algorithm>

#include "turtle_beach_device/protocol/BurstAir.h"

namespace cobaltine::turtlebeach::BurstAir {

namespace {
constexpr std::size_t sensorRateByte = 38;
}  // namespace

std::optional<Sensor> Sensor::make(ByteView bytes) {
    if (bytes.size() != size || bytes[sensorRateByte] >= rates.size() || bytes[1] >= stages)
        return std::nullopt;
    return Sensor(Bytes(bytes.begin(), bytes.end()));
}

int Sensor::dpi(int stage) const {
    // The stage must be in range here. Bytes 0F 00 read as (15 + 1) * 50 = 800 DPI.
    const std::size_t low = 2 + 2 * static_cast<std::size_t>(stage);
    return ((bytes_[low] | (bytes_[low + 1] << 8)) + 1) * 50;
}

int Sensor::rate() const {
    return rates[bytes_[sensorRateByte]];
}

void Sensor::setDPI(int stage, int dpi) {
    if (stage < 0 || stage >= stages || dpi < 50) return;
    // Division rounds down to a step of 50: 820 gives code 15, which reads back as 800.
    const int code = dpi / 50 - 1;
    const std::size_t low = 2 + 2 * static_cast<std::size_t>(stage);
    bytes_[low] = static_cast<std::uint8_t>(code & 0xFF);
    bytes_[low + 1] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
}

void Sensor::setRate(int hertz) {
    const auto found = std::ranges::find(rates, hertz);
    // A rate that is not in the table leaves the block unchanged.
    if (found != rates.end())
        bytes_[sensorRateByte] = static_cast<std::uint8_t>(found - rates.begin());
}

}  // namespace cobaltine::turtlebeach::BurstAir
