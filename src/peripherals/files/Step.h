#pragma once
// Step: one write of one region of device memory, with the driver's operations that read, write
// and settle the region, the content the driver's plan was computed from, and the pieces in which
// the write reaches the device.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Require.h"
#include "peripherals/Result.h"

namespace cobaltine {

struct Step {
    // Whether bytes read from the region are a well-formed content of it.
    using IsValid = std::function<bool(const Bytes&)>;
    using Read = std::function<Result<Bytes>()>;
    using Write = std::function<Status(const Bytes&)>;
    // Run after the region changed from the old bytes (second) to the new ones (first).
    using Settle = std::function<Status(const Bytes& now, const Bytes& before)>;
    using Matches = std::function<bool(const Bytes& current, const Bytes& base)>;
    // A content laid out with every piece at the same place on both sides; none when the
    // content has no such form.
    using LayOut = std::function<std::optional<Bytes>(const Bytes&)>;

    // An empty `settle` means the region needs none; an empty `matches` is byte equality.
    Step(std::string region, Bytes wanted, IsValid isValid, Read read, Write write,
         Settle settle = {}, std::optional<Bytes> base = std::nullopt, Matches matches = {})
        : region(std::move(region)),
          wanted(std::move(wanted)),
          isValid(std::move(isValid)),
          read(std::move(read)),
          write(std::move(write)),
          settle(std::move(settle)),
          base(std::move(base)),
          matches(matches ? std::move(matches)
                          : Matches([](const Bytes& a, const Bytes& b) { return a == b; })) {}

    std::string region;
    Bytes wanted;
    IsValid isValid;
    Read read;
    Write write;
    Settle settle;
    std::optional<Bytes> base;
    Matches matches;
    // The lengths of the pieces in which a write of the region reaches the device, in the order
    // written from the region's first byte (a table's records, the payloads of its reports). The
    // device holds each piece whole on one side, old or new, never mixed. Bytes past the last
    // length form one more piece; none means the whole region is one piece.
    std::vector<std::size_t> pieces;
    // For a region whose bytes encode each piece to a length of its own (a file of records, say),
    // the content laid out so that `pieces` count in the laid-out bytes; empty: the bytes as read.
    LayOut layOut;
    // What the region holds while a write of it is under way, where that is neither side (a file
    // the device empties as its write begins and fills once the last byte came). Memory holding
    // it shows a cut write of the region, and its user's bytes are no pick. None where the
    // device holds every piece on one side.
    std::optional<Bytes> duringWrite;
    // The bytes of the region that the device's own controls also set (the stage a DPI button
    // picks, the profile a profile button runs, a slot the device reloads on a profile switch),
    // as (offset, length) ranges; together they are the user's value. Recovery never judges the
    // region by them, whatever they hold (RegionReading): a value the write cannot have left
    // there (of neither side, or of the side the piece's other bytes are not on) is the user's,
    // set since the cut, and whatever side the recovery ends on, the region keeps it where
    // `keepUsers` lets it. A value the write may have left there cannot be told from the write:
    // it is recovered with the rest of the write.
    using Range = std::pair<std::size_t, std::size_t>;
    std::vector<Range> userBytes;
    // Every byte of the region is the user's (the device's profile or stage as a region of its
    // own): set by setByUser() without ranges.
    bool userSetsOnDevice = false;
    // `into` with the user's bytes taken from `from`, and whatever the device derives from them
    // (a sum trailer), as the device derives it when its buttons set them. Empty: the ranges'
    // bytes copied, or all of `from` for a whole region. Not with a lay-out: what the device
    // derives is judged in the content as read.
    using CarryUsers = std::function<Bytes(const Bytes& into, const Bytes& from)>;
    CarryUsers carryUsers;
    // What the region takes when recovery goes to `side` while the user picked a value of their
    // own: `picked` (that side carrying the user's value) where the side's memory allows it (a
    // stage its profile enables, a profile it still lists), else `side` (or another content of
    // the side that runs what the user picked, the same profile at its new place). Empty: the
    // user's value is always allowed. For a whole region it runs once every other region of the
    // journal is recovered, so it may read them.
    using KeepUsers = std::function<Bytes(const Bytes& side, const Bytes& picked)>;
    KeepUsers keepUsers;
    // Whether one press of the device's own controls can move the user's value in `from` to the
    // one in `to` (a DPI button stepping to the next or the previous stage its profile enables):
    // only such a value, read back after a write of `from`, is a press between the two, which
    // judges nothing. Any other is no press; the device did not take the write as written (it
    // dropped or clamped it). Empty: any value of a content `isValid` takes.
    using IsPress = std::function<bool(const Bytes& from, const Bytes& to)>;
    IsPress isPress;

    // Whether the region has bytes the user sets on the device.
    [[nodiscard]] bool hasUserBytes() const { return userSetsOnDevice || !userBytes.empty(); }
    // The user's value in `content`; none where `content` has no room for a range.
    [[nodiscard]] std::optional<Bytes> usersValue(const Bytes& content) const {
        if (userSetsOnDevice) return content;
        Bytes value;
        for (const auto& [at, length] : userBytes) {
            if (at > content.size() || length > content.size() - at) return std::nullopt;
            value.insert(value.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                         content.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        return value;
    }
    // `into` carrying the user's value of `from` (see carryUsers).
    [[nodiscard]] Bytes carried(const Bytes& into, const Bytes& from) const {
        if (carryUsers) return carryUsers(into, from);
        if (userSetsOnDevice) return from;
        Bytes result = into;
        for (const auto& [at, length] : userBytes)
            if (at <= into.size() && length <= into.size() - at && at <= from.size() &&
                length <= from.size() - at)
                std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), length,
                            result.begin() + static_cast<std::ptrdiff_t>(at));
        return result;
    }
    // The press of a stage byte at `at` among `count` stages, each always there to run: a DPI
    // button moves it on to the next or back to the previous one, round from the last to the
    // first.
    [[nodiscard]] static IsPress stepsRound(std::size_t at, int count) {
        return [at, count](const Bytes& from, const Bytes& to) {
            if (at >= from.size() || at >= to.size() || to[at] >= count) return false;
            const int moved = (to[at] - from[at] + count) % count;
            return moved == 1 || moved == count - 1;
        };
    }
    // Whether the user's value in `to` is that of `from`, or one a press can move it to (isPress).
    [[nodiscard]] bool isPressedFrom(const Bytes& from, const Bytes& to) const {
        if (usersValue(from) == usersValue(to)) return true;
        return isPress ? isPress(from, to) : isValid(to);
    }
    // What the region takes where recovery goes to `side` and the region holds `now`, whose user's
    // value is a pick of the user's.
    [[nodiscard]] Bytes kept(const Bytes& side, const Bytes& now) const {
        Bytes picked = carried(side, now);
        return keepUsers ? keepUsers(side, picked) : picked;
    }

    // A copy whose bytes in `ranges` the user also sets on the device; no ranges: all of them.
    [[nodiscard]] Step setByUser(std::vector<Range> ranges = {}, CarryUsers carry = {},
                                 KeepUsers keep = {}, IsPress press = {}) const {
        COBALTINE_REQUIRE(!carry || !layOut, "a derived user's value is judged as read");
        Step copy = *this;
        copy.userSetsOnDevice = ranges.empty();
        copy.userBytes = std::move(ranges);
        copy.carryUsers = std::move(carry);
        copy.keepUsers = std::move(keep);
        copy.isPress = std::move(press);
        return copy;
    }

    // A copy with another base (none removes it).
    [[nodiscard]] Step based(std::optional<Bytes> on) const {
        Step copy = *this;
        copy.base = std::move(on);
        return copy;
    }
    // A copy written in pieces of these lengths.
    [[nodiscard]] Step inPieces(std::vector<std::size_t> lengths) const {
        Step copy = *this;
        copy.pieces = std::move(lengths);
        return copy;
    }
    // A copy whose pieces count in the content laid out by `by`.
    [[nodiscard]] Step inPiecesLaidOut(LayOut by, std::vector<std::size_t> lengths) const {
        COBALTINE_REQUIRE(!carryUsers || !by, "a derived user's value is judged as read");
        Step copy = inPieces(std::move(lengths));
        copy.layOut = std::move(by);
        return copy;
    }
    // A copy written in pieces of `length` bytes each, the last one shorter where the region
    // ends inside it, for a region of `size` bytes.
    [[nodiscard]] Step inPiecesOf(std::size_t length, std::size_t size) const {
        std::vector<std::size_t> lengths;
        for (std::size_t at = 0; length > 0 && at < size; at += length)
            lengths.push_back(std::min(length, size - at));
        return inPieces(std::move(lengths));
    }
};

}  // namespace cobaltine
