#pragma once
// RecoveryBegun: what a recovery of a pending journal has begun, as kept beside the journal
// before its first write, and its file form. Two forms are read:
//
//   side        1 byte       'r' rolling back or 'c' completing (the earlier form)
//   record      the rest     the driver's record, if any
//
//   side        1 byte       'R' rolling back or 'C' completing (the form that tells what the
//                            recovery saw)
//   regions     4 bytes LE   N, the journal's regions in its order (not a note its driver reads)
//   N times:
//     pieces    4 bytes LE   K, at least 1
//     shown     K bytes      what each piece showed as the recovery began (RegionReading::Shown):
//                            'p' the previous side, 'w' the wanted side, 'b' either, 'n' neither;
//                            a region the device showed being written (Step::duringWrite) is one
//                            'n' (one 'b' in records kept before)
//   record      the rest     the driver's record, if any
//
// A record in the earlier form tells the side alone; a unit with a serial, whose memory its
// recovery does not judge, keeps that form.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/files/RegionReading.h"

namespace cobaltine {

struct RecoveryBegun {
    enum class Side : std::uint8_t { rollingBack, completing };
    using Seen = std::vector<std::vector<RegionReading::Shown>>;

    Side side = Side::rollingBack;
    // Per region of the journal, what each of its pieces showed; none in the earlier form.
    std::optional<Seen> seen;
    // The driver's record; empty where it kept none.
    Bytes record;

    // None where the bytes are of neither form: damaged.
    [[nodiscard]] static std::optional<RecoveryBegun> read(ByteView bytes);
    // The form that tells what the recovery saw where it has `seen`, else the earlier one.
    [[nodiscard]] Bytes bytes() const;

    friend bool operator==(const RecoveryBegun&, const RecoveryBegun&) = default;
};

}  // namespace cobaltine
