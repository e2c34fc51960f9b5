/*
 * Builds and parses the messages that read and write the mouse's memory blocks; it does no I/O and
 * keeps no changing state. The 10 bytes from readHeader or writeHeader fit as payload into packet
 * for the cable or receiver, or into LowEnergy::packet for Bluetooth LE. The answer function of
 * the same transport strips the frame from a report and gives none when the frame does not match.
 * Names and sizes come from one table, so a read header asks for the size listed there.
 */
#include "turtle_beach_device/protocol/BurstAir.h"

#include <algorithm>
#include <numeric>

namespace cobaltine::turtlebeach::BurstAir {

namespace {

struct BurstAirBlockRow {
    Block block;
    const char* name;
    std::size_t readSize;
    std::optional<std::size_t> writeSize;
};

// The block table: number, case name, read size and write size.
constexpr std::array<BurstAirBlockRow, 8> burstAirBlockRows{{
    {Block::status, "status", 10, std::nullopt},
    {Block::profile, "profile", 2, 2},
    {Block::sensor, "sensor", 40, 40},
    {Block::buttons, "buttons", 64, 64},
    {Block::debounce, "debounce", 1, 1},
    // A lift-off read returns 4 bytes, a write carries the first only.
    {Block::liftOff, "liftOff", 4, 1},
    {Block::presence, "presence", 1, 1},
    {Block::link, "link", 2, 2},
}};

const BurstAirBlockRow& burstAirRow(Block block) {
    // The result of find is dereferenced unchecked, so every Block passed in needs a row; a new
    // enumerator must get its row in the table too.
    return *std::ranges::find(burstAirBlockRows, block, &BurstAirBlockRow::block);
}

}  // namespace

const FeatureFormat& format() {
    static const FeatureFormat value({{reportID, static_cast<int>(reportLength)}});
    return value;
}

const EventFormat& events() {
    static const EventFormat value(HIDUsage{0xFF02, 0x01}, 8,
                                   {{0, {0x03}}, {2, {0xB0, 0x20, 0xD0, 0x08}}});
    return value;
}

const char* name(Block block) {
    return burstAirRow(block).name;
}

std::optional<Block> block(std::uint8_t number) {
    for (const BurstAirBlockRow& row : burstAirBlockRows)
        if (static_cast<std::uint8_t>(row.block) == number) return row.block;
    return std::nullopt;
}

std::size_t readSize(Block block) {
    return burstAirRow(block).readSize;
}

std::optional<std::size_t> writeSize(Block block) {
    return burstAirRow(block).writeSize;
}

std::uint8_t sum(ByteView bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

std::optional<Bytes> packet(Command command, ByteView payload, std::uint8_t target) {
    if (payload.size() > payloadLimit) return std::nullopt;
    Bytes report(reportLength, 0x00);
    report[0] = reportID;
    report[2] = static_cast<std::uint8_t>(command);
    report[3] = static_cast<std::uint8_t>(payload.size());
    report[5] = target;
    std::ranges::copy(payload, report.begin() + 6);
    // Filled in last, because it covers the finished bytes 2 to 63. A transfer to target 0 with
    // the single payload byte 0xC0 sums 0x82 + 0x01 + 0xC0 = 0x143, of which 0x43 is kept.
    report[1] = sum(ByteView(report).subspan(2));
    return report;
}

std::optional<Bytes> answer(ByteView report, Command command) {
    if (report.size() <= 4) return std::nullopt;
    if (report[0] != reportID || report[1] != static_cast<std::uint8_t>(command) || report[2] != 0)
        return std::nullopt;
    const std::size_t length = report[3];
    // The length comes from the report itself, so it is checked before the copy: 03 82 00 02 xx C0
    // 00 needs 7 bytes and yields C0 00, and anything after that is dropped.
    if (report.size() < length + 5) return std::nullopt;
    return Bytes(report.begin() + 5, report.begin() + 5 + static_cast<std::ptrdiff_t>(length));
}

bool isOpenRefusal(ByteView report) {
    return report.size() > 2 && report[0] == reportID &&
           report[1] == static_cast<std::uint8_t>(Command::open) && report[2] != 0;
}

Bytes readHeader(Block block, std::uint8_t profile, std::uint8_t sub) {
    return {0x40, 0x00, static_cast<std::uint8_t>(block),           profile, sub,
            0x00, 0x00, static_cast<std::uint8_t>(readSize(block)), 0x00,    0x00};
}

std::optional<Bytes> writeHeader(Block block, std::uint8_t profile, std::uint8_t sub,
                                 ByteView data) {
    // The header holds the length in one byte; a larger size would be cut to its low 8 bits.
    if (data.size() > 0xFF) return std::nullopt;
    return Bytes{0x40, 0x01, static_cast<std::uint8_t>(block),       profile, sub,
                 0x00, 0x00, static_cast<std::uint8_t>(data.size()), 0x00,    sum(data)};
}

namespace LowEnergy {

const FeatureFormat& format() {
    // Inside LowEnergy these two names mean 0x05 and 21, hiding the outer 0x03 and 64.
    static const FeatureFormat value({{reportID, static_cast<int>(reportLength)}});
    return value;
}

std::optional<Bytes> packet(ByteView payload) {
    if (payload.size() > payloadLimit) return std::nullopt;
    Bytes report(reportLength, 0x00);
    report[0] = reportID;
    std::ranges::copy(payload, report.begin() + 1);
    return report;
}

std::optional<Bytes> answer(ByteView report) {
    if (report.size() <= 1 || report[0] != reportID) return std::nullopt;
    // This frame has no length byte, so zero padding is returned along with the payload.
    return Bytes(report.begin() + 1, report.end());
}

}  // namespace LowEnergy

}  // namespace cobaltine::turtlebeach::BurstAir
