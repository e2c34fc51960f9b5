#pragma once
// Kone2: the wire vocabulary of the ROCCAT Kone II (vendor 0x10F5, product 0x5008, wired). The
// mouse is configured through six feature reports of fixed length: a block select that reads back
// as the status of the last write, the active profile, one profile's settings block, one
// profile's buttons block, the device information and the global block. The three blocks end in
// a 16-bit little-endian sum of every byte before it. Pure functions and constants only; the link
// that writes and polls is Kone2Link.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/contract/FeatureFormat.h"
#include "peripherals/device/LiftOffState.h"

namespace cobaltine::turtlebeach::Kone2 {

// The six feature reports, by report id.
enum class Report : std::uint8_t {
    status = 0x04,
    profile = 0x05,
    settings = 0x06,
    buttons = 0x07,
    info = 0x09,
    global = 0x11,
};

inline constexpr std::array reports{Report::status,  Report::profile, Report::settings,
                                    Report::buttons, Report::info,    Report::global};
// The length of a report, report id included.
[[nodiscard]] std::size_t length(Report report);
// The six reports with their lengths.
[[nodiscard]] const FeatureFormat& format();

// A profile's two blocks; the raw value is the letter of region names and cache keys.
enum class Block : char { settings = 's', buttons = 'b' };
inline constexpr std::array blocks{Block::settings, Block::buttons};
// "settings" or "buttons".
[[nodiscard]] const char* name(Block block);
// The report that carries the block.
[[nodiscard]] Report report(Block block);

inline constexpr int profileCount = 5;

// The statuses of report 0x04.
namespace Status {
inline constexpr std::uint8_t done = 1;
inline constexpr std::uint8_t failed = 2;
inline constexpr std::uint8_t busy = 3;
}  // namespace Status

// The trailer (low, high) of the sum of every byte but the last two; 00 00 below 3 bytes.
[[nodiscard]] std::array<std::uint8_t, 2> sum(ByteView bytes);
// The bytes with their last two replaced by the sum trailer.
[[nodiscard]] Bytes sealed(ByteView bytes);
// A block of the profile index: its length, report id, length byte, profile byte and trailer.
[[nodiscard]] bool isSound(ByteView bytes, Block block, int profile);
// The 4-byte select request: 04, profile, 80 (settings) or 90 (buttons), 00.
[[nodiscard]] Bytes select(Block block, int profile);
// The request that makes a profile index active: 05 04 profile 05.
[[nodiscard]] Bytes activation(int profile);
// The active profile index of a 4-byte report 05 04 p with p below 5; none otherwise.
[[nodiscard]] std::optional<int> active(ByteView bytes);
// The firmware text "v/100.v%100" (two digits) of a 9-byte report 09; none otherwise.
[[nodiscard]] std::optional<std::string> firmware(ByteView bytes);

namespace Settings {
inline constexpr std::size_t size = 69;
inline constexpr std::size_t profileByte = 2;
inline constexpr std::size_t stageByte = 6;
inline constexpr std::size_t dpiByte = 7;        // the five horizontal DPI values
inline constexpr std::size_t verticalByte = 17;  // the five vertical DPI values
inline constexpr std::size_t rateByte = 29;
inline constexpr std::size_t effectByte = 30;
inline constexpr std::size_t speedByte = 31;
inline constexpr std::size_t brightnessByte = 32;
inline constexpr std::size_t idleByte = 33;  // minutes
inline constexpr std::array<std::size_t, 3> colorBytes{38, 43, 48};
inline constexpr int stages = 5;
// The polling rates in hertz by the index of byte 29.
inline constexpr std::array<int, 4> rates{125, 250, 500, 1000};

// The rate of byte 29; none above index 3 or for a block too short.
[[nodiscard]] std::optional<int> hertz(ByteView bytes);
// The DPI of a 16-bit field at `offset`: (value + 1) * 50.
[[nodiscard]] int dpi(ByteView bytes, std::size_t offset);
// Writes DPI / 50 - 1 little-endian at `offset` and reseals.
void setDPI(Bytes& bytes, int dpi, std::size_t offset);
}  // namespace Settings

namespace Buttons {
inline constexpr std::size_t size = 101;
inline constexpr std::size_t baseByte = 3;
inline constexpr std::size_t layerByte = 51;
inline constexpr int slots = 12;
}  // namespace Buttons

namespace Global {
inline constexpr std::size_t size = 17;
inline constexpr std::size_t debounceByte = 2;
inline constexpr std::size_t angleSnappingByte = 3;
inline constexpr std::size_t liftOffByte = 4;
// The lift-off heights by the index of byte 4.
inline constexpr std::array<LiftOffState::Height, 2> heights{LiftOffState::Height::veryLow,
                                                             LiftOffState::Height::low};
// 17 bytes, 11 11 first and the sum trailer right.
[[nodiscard]] bool isSound(ByteView bytes);
}  // namespace Global

}  // namespace cobaltine::turtlebeach::Kone2
