/*
 * Turns a RecoveryBegun into bytes and back, the case of the leading letter telling whether
 * per-piece readings follow. Reading consumes the view from the front, so fields must be taken in
 * the order bytes() puts them. Whatever remains at the end becomes the record, which carries no
 * length of its own. An unknown letter or a count that does not fit gives none, not a half-filled
 * value.
 */
#include "peripherals/files/RecoveryBegun.h"

#include <cstddef>

namespace cobaltine {
namespace {

constexpr std::uint8_t rollingBack = 'r';
constexpr std::uint8_t completing = 'c';
constexpr std::uint8_t rollingBackSeen = 'R';
constexpr std::uint8_t completingSeen = 'C';

// Low byte first: 258 becomes 02 01 00 00. Bits above the 32nd are dropped.
void putNumber(Bytes& bytes, std::size_t number) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(number >> shift));
}

// Advances the caller's view past the four bytes; with fewer left, the view stays as it was.
std::optional<std::size_t> takeNumber(ByteView& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const std::size_t number = std::size_t{bytes[0]} | std::size_t{bytes[1]} << 8 |
                               std::size_t{bytes[2]} << 16 | std::size_t{bytes[3]} << 24;
    bytes = bytes.subspan(4);
    return number;
}

// Compares with the known letters before converting, so no Shown outside the enumeration can arise
// from a damaged byte.
std::optional<RegionReading::Shown> shownOf(std::uint8_t byte) {
    using Shown = RegionReading::Shown;
    for (const Shown shown : {Shown::neither, Shown::previous, Shown::wanted, Shown::either})
        if (byte == static_cast<std::uint8_t>(shown)) return shown;
    return std::nullopt;
}

}  // namespace

std::optional<RecoveryBegun> RecoveryBegun::read(ByteView bytes) {
    if (bytes.empty()) return std::nullopt;
    RecoveryBegun begun;
    const std::uint8_t side = bytes[0];
    bytes = bytes.subspan(1);
    if (side == rollingBack || side == completing) {
        begun.side = side == completing ? Side::completing : Side::rollingBack;
        begun.record.assign(bytes.begin(), bytes.end());
        return begun;
    }
    if (side != rollingBackSeen && side != completingSeen) return std::nullopt;
    begun.side = side == completingSeen ? Side::completing : Side::rollingBack;
    const auto regions = takeNumber(bytes);
    // Each region takes at least five bytes: a count is never trusted past what is there.
    if (!regions || *regions > bytes.size() / 5) return std::nullopt;
    Seen seen(*regions);
    for (auto& region : seen) {
        const auto pieces = takeNumber(bytes);
        // Checked before the loop, which indexes the view up to this count.
        if (!pieces || *pieces == 0 || *pieces > bytes.size()) return std::nullopt;
        for (std::size_t at = 0; at < *pieces; ++at) {
            const auto shown = shownOf(bytes[at]);
            if (!shown) return std::nullopt;
            region.push_back(*shown);
        }
        bytes = bytes.subspan(*pieces);
    }
    begun.seen = std::move(seen);
    begun.record.assign(bytes.begin(), bytes.end());
    return begun;
}

// Each region in `seen` needs at least one piece, since read() refuses a zero count.
Bytes RecoveryBegun::bytes() const {
    const bool completes = side == Side::completing;
    if (!seen) {
        Bytes bytes{completes ? completing : rollingBack};
        bytes.insert(bytes.end(), record.begin(), record.end());
        return bytes;
    }
    Bytes bytes{completes ? completingSeen : rollingBackSeen};
    putNumber(bytes, seen->size());
    for (const auto& region : *seen) {
        putNumber(bytes, region.size());
        for (const RegionReading::Shown shown : region)
            bytes.push_back(static_cast<std::uint8_t>(shown));
    }
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

}  // namespace cobaltine
