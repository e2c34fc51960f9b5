/*
 * Builds and checks the bytes of the Kone II's feature reports without doing any I/O. The sum
 * trailer ties the blocks together: sum computes it, sealed writes it and both isSound checks
 * compare against it, so a block changed by hand must go through sealed before it counts as sound.
 * select and activation build requests, while active and firmware turn answers into a value or
 * nothing. Report lengths come from length, which format and the profile block check share.
 */
#include "turtle_beach_device/protocol/Kone2.h"

#include <algorithm>

#include <fmt/format.h>

namespace cobaltine::turtlebeach::Kone2 {

namespace {

constexpr std::uint8_t kone2SettingsSelect = 0x80;
constexpr std::uint8_t kone2ButtonsSelect = 0x90;
constexpr std::uint8_t kone2ProfileTag = 0x04;
constexpr std::uint8_t kone2ActivateTag = 0x05;
constexpr std::size_t kone2StatusLength = 4;
constexpr std::size_t kone2InfoLength = 9;

bool kone2TrailerFits(ByteView bytes) {
    // Below 3 bytes sum gives 00 00, which two zero bytes would match, so short input is turned
    // away first.
    if (bytes.size() < 3) return false;
    const auto trailer = sum(bytes);
    return bytes[bytes.size() - 2] == trailer[0] && bytes[bytes.size() - 1] == trailer[1];
}

}  // namespace

std::size_t length(Report report) {
    switch (report) {
        case Report::status:
        case Report::profile:
            return kone2StatusLength;
        case Report::settings:
            return Settings::size;
        case Report::buttons:
            return Buttons::size;
        case Report::info:
            return kone2InfoLength;
        case Report::global:
            return Global::size;
    }
    // Only a value that is no enumerator gets here, as every case above returns.
    return 0;
}

const FeatureFormat& format() {
    static const FeatureFormat value = [] {
        std::map<std::uint8_t, int> lengths;
        for (const Report report : reports)
            lengths[static_cast<std::uint8_t>(report)] = static_cast<int>(length(report));
        return FeatureFormat(std::move(lengths));
    }();
    return value;
}

const char* name(Block block) {
    return block == Block::settings ? "settings" : "buttons";
}

Report report(Block block) {
    return block == Block::settings ? Report::settings : Report::buttons;
}

std::array<std::uint8_t, 2> sum(ByteView bytes) {
    if (bytes.size() < 3) return {0, 0};
    unsigned total = 0;
    // The bound leaves out the two trailer bytes: 06 45 01 00 00 adds up to 0x4C and gives 4C 00.
    for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
        total += bytes[i];
    total &= 0xFFFF;
    return {static_cast<std::uint8_t>(total & 0xFF), static_cast<std::uint8_t>(total >> 8)};
}

// Works on a copy, so the caller must store the result. The old trailer needs no clearing, because
// sum skips it.
Bytes sealed(ByteView bytes) {
    Bytes result(bytes.begin(), bytes.end());
    if (result.size() < 2) return result;
    const auto trailer = sum(bytes);
    result[result.size() - 2] = trailer[0];
    result[result.size() - 1] = trailer[1];
    return result;
}

bool isSound(ByteView bytes, Block block, int profile) {
    const Report carrier = report(block);
    const std::size_t expected = length(carrier);
    // The size test comes first so that the indexed reads after it stay in range. A settings block
    // of profile 1 opens 06 45 01, 0x45 being its length of 69.
    return bytes.size() == expected && bytes[0] == static_cast<std::uint8_t>(carrier) &&
           bytes[1] == expected && profile >= 0 && bytes[2] == profile && kone2TrailerFits(bytes);
}

Bytes select(Block block, int profile) {
    return {static_cast<std::uint8_t>(Report::status), static_cast<std::uint8_t>(profile),
            block == Block::settings ? kone2SettingsSelect : kone2ButtonsSelect, 0x00};
}

Bytes activation(int profile) {
    return {static_cast<std::uint8_t>(Report::profile), kone2ProfileTag,
            static_cast<std::uint8_t>(profile), kone2ActivateTag};
}

std::optional<int> active(ByteView bytes) {
    if (bytes.size() != kone2StatusLength || bytes[0] != static_cast<std::uint8_t>(Report::profile) ||
        bytes[1] != kone2ProfileTag || bytes[2] >= profileCount)
        return std::nullopt;
    return bytes[2];
}

std::optional<std::string> firmware(ByteView bytes) {
    if (bytes.size() != kone2InfoLength || bytes[0] != static_cast<std::uint8_t>(Report::info))
        return std::nullopt;
    // A byte 2 of 105 gives "1.05".
    return fmt::format("{}.{:02d}", bytes[2] / 100, bytes[2] % 100);
}

namespace Settings {

std::optional<int> hertz(ByteView bytes) {
    if (bytes.size() <= rateByte || bytes[rateByte] >= rates.size()) return std::nullopt;
    return rates[bytes[rateByte]];
}

// Both bytes at the offset must exist: unlike hertz, this reads them without a length check.
int dpi(ByteView bytes, std::size_t offset) {
    return ((bytes[offset] | (bytes[offset + 1] << 8)) + 1) * 50;
}

void setDPI(Bytes& bytes, int dpi, std::size_t offset) {
    // 800 DPI becomes 15, stored as 0F 00, and 19000 becomes 379, stored as 7B 01. A DPI between
    // two steps rounds down, so 825 is also stored as 15.
    const int value = dpi / 50 - 1;
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes = sealed(bytes);
}

}  // namespace Settings

namespace Global {

bool isSound(ByteView bytes) {
    // The id 0x11 equals the block's length of 17, so byte 1 also fits the length byte of the
    // profile blocks.
    const auto id = static_cast<std::uint8_t>(Report::global);
    return bytes.size() == size && bytes[0] == id && bytes[1] == id && kone2TrailerFits(bytes);
}

}  // namespace Global

}  // namespace cobaltine::turtlebeach::Kone2
