#pragma once
// BurstAir::Sensor: one profile's 40-byte sensor block: the active DPI stage (byte 1), five stage
// DPIs as DPI/50 - 1 in 16 bits little-endian (bytes 2 to 11), their colours (13 to 37), angle
// snapping (37), the polling-rate index (38) and motion sync (39).
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::turtlebeach::BurstAir {

class Sensor {
  public:
    static constexpr std::size_t size = 40;
    static constexpr int stages = 5;
    // The byte of the active stage, which the mouse's DPI button moves.
    static constexpr std::size_t stageByte = 1;

    // Only exactly 40 bytes whose rate index (byte 38) is at most 3 and stage (byte 1) below 5.
    [[nodiscard]] static std::optional<Sensor> make(ByteView bytes);

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] int activeStage() const { return bytes_[stageByte]; }
    // Stage k's DPI (k from 0).
    [[nodiscard]] int dpi(int stage) const;
    // The polling rate in hertz.
    [[nodiscard]] int rate() const;

    // Writes DPI/50 - 1 (integer division) into the stage's two bytes; a stage outside 0 to 4 or
    // a DPI below 50 changes nothing.
    void setDPI(int stage, int dpi);
    // Puts the rate's index into byte 38; a rate that is not listed leaves it as it was.
    void setRate(int hertz);

    friend bool operator==(const Sensor&, const Sensor&) = default;

  private:
    explicit Sensor(Bytes bytes) : bytes_(std::move(bytes)) {}
    Bytes bytes_;
};

}  // namespace cobaltine::turtlebeach::BurstAir
