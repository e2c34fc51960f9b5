#pragma once
// RecordSweep: the exhaustive check of what a cut recovery's record vouches for on a shared store.
// Every small journal (regions of one to four pieces of one byte, each piece's sides alike or not,
// a region with a byte of the user's, or one with a sum the device derives from it too, written
// piece by piece or emptied and filled whole), every memory the first recovery can have seen
// (each piece on a side, a region emptied) with the side it took (a roll-back for any, a
// completion where nothing was old or emptied), and every memory another unit or the first can
// then show (each piece on a side, one of neither, a region emptied), with the user's bytes on
// the old side's value, the new one's or another, is put to the store: its recovery must go on
// exactly where the reference (RecordReference.h) finds the memory reachable, and otherwise be
// stale, send nothing and keep the journal and the record.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cobaltine::testing::records {

struct SweepCounts {
    std::uint64_t cases = 0;
    std::uint64_t agree = 0;
    std::uint64_t disagree = 0;
    // The smallest disagreement (fewest pieces, then regions), described; empty where none.
    std::string smallest;
    std::size_t smallestSize = 0;
};

// The journals of at most `regions` regions and `pieces` pieces in all, numbered in a fixed order.
struct SweepSpace {
    std::size_t regions = 4;
    std::size_t pieces = 4;
};

// How many journals the space holds.
[[nodiscard]] std::size_t journalsOf(const SweepSpace& space);

// Sweeps every journal whose number is `part` modulo `parts`.
[[nodiscard]] SweepCounts sweep(const SweepSpace& space, std::size_t part, std::size_t parts);

}  // namespace cobaltine::testing::records
