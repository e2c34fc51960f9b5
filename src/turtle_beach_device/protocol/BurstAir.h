#pragma once
// BurstAir: the wire vocabulary of the Turtle Beach Burst II Air. The mouse is configured by
// reading and writing numbered blocks of its memory through one vendor feature report (0x03 of 64
// bytes on the cable and the receiver, 0x05 of 21 bytes over Bluetooth LE), and announces its own
// changes through an 8-byte vendor input report. Pure functions and constants only; the link
// that polls for answers is BurstAirLink.
#include <array>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/FeatureFormat.h"
#include "peripherals/device/LiftOffState.h"

namespace cobaltine::turtlebeach::BurstAir {

inline constexpr std::uint8_t reportID = 0x03;
inline constexpr std::size_t reportLength = 64;
// The most payload bytes one cable or receiver request carries.
inline constexpr std::size_t payloadLimit = 58;

// Feature report 0x03 of 64 bytes (cable and receiver).
[[nodiscard]] const FeatureFormat& format();
// The 8-byte event reports on page 0xFF02: byte 0 is 0x03, byte 2 one of 0xB0, 0x20, 0xD0, 0x08.
[[nodiscard]] const EventFormat& events();

// The command byte is 0x80 plus the position. `open` and `close` bracket an exchange with the
// mouse behind the receiver; `transfer` carries every block-transfer message.
enum class Command : std::uint8_t { open = 0x80, close = 0x81, transfer = 0x82 };

// A memory block, by its number on the wire.
enum class Block : std::uint8_t {
    status = 0x00,
    profile = 0x01,
    sensor = 0x02,
    buttons = 0x03,
    debounce = 0x06,
    liftOff = 0x07,
    presence = 0x08,
    link = 0x0B,
};

// The eight blocks in their order, and the case names.
inline constexpr std::array blocks{Block::status,   Block::profile, Block::sensor,   Block::buttons,
                                   Block::debounce, Block::liftOff, Block::presence, Block::link};
[[nodiscard]] const char* name(Block block);
// Exactly the eight block numbers; none for any other.
[[nodiscard]] std::optional<Block> block(std::uint8_t number);
// The size a read returns.
[[nodiscard]] std::size_t readSize(Block block);
// The size a write must carry; none for the status block, which is not writable.
[[nodiscard]] std::optional<std::size_t> writeSize(Block block);

// The polling rates in hertz, by index 0 to 3.
inline constexpr std::array<int, 4> rates{125, 250, 500, 1000};
// The lift-off heights by index.
inline constexpr std::array<LiftOffState::Height, 2> liftOffHeights{LiftOffState::Height::veryLow,
                                                                    LiftOffState::Height::low};
// The answer of a busy device: ask again.
inline constexpr std::array<std::uint8_t, 2> refused{0xC0, 0x02};
// The answer that confirms a committed write.
inline constexpr std::array<std::uint8_t, 2> committed{0xC0, 0x00};
// The commit request and the first byte of its answer.
inline constexpr std::uint8_t commit = 0xC0;
// Chunk i of a transfer is coded chunkBase + i.
inline constexpr std::uint8_t chunkBase = 0x80;
// Sizes a header answer may give for a chunk.
inline constexpr std::uint8_t largestChunk = 57;

namespace Presence {
inline constexpr std::uint8_t on = 0x01;
inline constexpr std::uint8_t off = 0x00;
}  // namespace Presence

// The 64-byte request: id, checksum of bytes 2 to 63, command, payload length, 0, target, payload
// and zero padding. None for a payload above 58 bytes.
[[nodiscard]] std::optional<Bytes> packet(Command command, ByteView payload, std::uint8_t target);
// The answer payload of a cable or receiver report to `command`: byte 0 the id, byte 1 the
// command echoed, byte 2 a zero status, byte 3 the length m; the payload is bytes 5 to 4+m. None
// when the report does not frame so. The answer's checksum is not checked.
[[nodiscard]] std::optional<Bytes> answer(ByteView report, Command command);
// The receiver's refusal of `open`: 03 80 and a status that is not zero.
[[nodiscard]] bool isOpenRefusal(ByteView report);

// The 10-byte read header: 40 00 block profile sub 00 00 size 00 00.
[[nodiscard]] Bytes readHeader(Block block, std::uint8_t profile, std::uint8_t sub);
// The 10-byte write header: 40 01 block profile sub 00 00 length 00 sum, for at most 255 bytes.
[[nodiscard]] std::optional<Bytes> writeHeader(Block block, std::uint8_t profile, std::uint8_t sub,
                                               ByteView data);
// The low 8 bits of the sum of the bytes.
[[nodiscard]] std::uint8_t sum(ByteView bytes);

namespace LowEnergy {
inline constexpr std::uint8_t reportID = 0x05;
inline constexpr std::size_t reportLength = 21;
inline constexpr std::size_t payloadLimit = 20;

// Feature report 0x05 of 21 bytes (Bluetooth LE).
[[nodiscard]] const FeatureFormat& format();
// 05, the payload, zero padding; none for a payload above 20 bytes.
[[nodiscard]] std::optional<Bytes> packet(ByteView payload);
// Every byte after the id; none unless the report starts 05 and holds more than 1 byte.
[[nodiscard]] std::optional<Bytes> answer(ByteView report);
}  // namespace LowEnergy

}  // namespace cobaltine::turtlebeach::BurstAir
