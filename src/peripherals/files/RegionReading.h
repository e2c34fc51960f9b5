#pragma once
// RegionReading: what a region's content, read at recovery, shows of a journal entry's two sides,
// and whether the bytes the user sets on the device (Step::userBytes, or the whole region) hold a
// value the user picked there since the cut.
//
// The content is judged piece by piece (Step::pieces, laid out by Step::layOut where the step has
// one), each piece whole on one side, by its bytes other than the user's: each side is compared
// as it is and as it would be holding the content's user's value (Step::carried, which also
// recomputes what the device derives from it, a sum trailer say, for the piece being judged). A
// piece whose other bytes are of one side and whose user's bytes are not that side's holds a pick:
// the write cannot have left them so. Where a piece's other bytes are alike on both sides (or it
// has none, as a region wholly the user's), its user's bytes equal to one side's are the write's
// and show that side; of neither side, they are a pick and show nothing. Once a region holds a
// pick, its user's value shows no side anywhere: it is the user's as a whole. What the device
// derives from the user's value over pieces (a sum) is judged only as a press leaves it after
// one cut write; after a cut recovery with presses between it may hold a value derived over any
// mixture, which only the record of the recovery begun (PersistentStore) tells apart.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/Step.h"

namespace cobaltine {

struct RegionReading {
    // The sides a content shows, where they differ.
    struct Sides {
        bool previous = false;
        bool wanted = false;
    };
    // None where a piece holds bytes other than the user's of both sides, or of neither: another
    // unit's memory, or memory changed since.
    std::optional<Sides> shown;
    bool picked = false;

    // What the device holds only while the region is written (Step::duringWrite) shows the cut
    // itself, both sides, and its user's bytes are no pick.
    [[nodiscard]] static RegionReading of(const Step& step, const Bytes& content,
                                          const Journal::Entry& entry);

    // Whether the content is what the device holds only while the region is written
    // (Step::duringWrite): of neither side, it shows the write under way.
    [[nodiscard]] static bool isBeingWritten(const Step& step, const Bytes& content,
                                             const Journal::Entry& entry);

    // Which side a piece's bytes are of, the user's bytes and those the device derives from them
    // (what Step::carryUsers rewrites) apart: none of them judge it, whatever they hold.
    enum class Shown : std::uint8_t { neither = 'n', previous = 'p', wanted = 'w', either = 'b' };
    // What each piece of the content shows, in the pieces `of` judges (a content judged whole is
    // one piece). What the device holds only while the region is written is one piece of either
    // (isBeingWritten tells it from a piece alike on both sides): it shows the write under way,
    // not a side.
    [[nodiscard]] static std::vector<Shown> piecesOf(const Step& step, const Bytes& content,
                                                     const Journal::Entry& entry);
};

}  // namespace cobaltine
