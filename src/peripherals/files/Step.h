#pragma once
// Step: one write of one region of device memory, with the driver's operations that read, write
// and settle the region, the content the driver's plan was computed from, and the pieces in which
// the write reaches the device.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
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
    // it shows a cut write of the region. None where the device holds every piece on one side.
    std::optional<Bytes> duringWrite;
    // Whether the user also sets the region with the device's own controls (the profile or stage
    // a button on it picks). A region holding neither side at recovery was set there since the
    // cut: the user's choice, which recovery leaves as it is and which says nothing of whose
    // memory it is.
    bool userSetsOnDevice = false;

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
