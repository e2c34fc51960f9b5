#pragma once
// CorsairRestoreRecord: what a restore that changes the profile list keeps beside its journal
// while it runs: the profile in use before it and the list it started from. A finished restore
// ends on that profile where the list it put back holds it, else on the first; journal recovery
// reads the record to end a cut restore on the same profile, or, rolled back, on the one it ran
// before (a restore may have moved the device off it before its first file write).
//
// Stored under the unit's prefix as "restore": the profile file id, then the ids of the list the
// restore started from, each u16 little-endian.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/UnitOriginals.h"

namespace cobaltine::corsair {

struct CorsairRestoreRecord {
    static constexpr std::string_view name = "restore";

    std::uint16_t active = 0;
    std::vector<std::uint16_t> list;

    [[nodiscard]] Bytes bytes() const;
    // None for bytes of an odd length or without a list.
    [[nodiscard]] static std::optional<CorsairRestoreRecord> fromBytes(ByteView bytes);

    // Keeps the record for the unit; true when it reads back alike.
    [[nodiscard]] bool keep(UnitOriginals originals) const;
    static void remove(UnitOriginals originals);
    // The unit's record where the journal of `entries` is the restore it was kept for: one that
    // writes the kept list over the list the record names.
    [[nodiscard]] static std::optional<CorsairRestoreRecord> of(
        const UnitOriginals& originals, const std::vector<Journal::Entry>& entries);

    // The position the device is to run in `listed`: the recorded profile's first, else 0.
    [[nodiscard]] std::uint32_t position(const std::vector<std::uint16_t>& listed) const;

    friend bool operator==(const CorsairRestoreRecord&, const CorsairRestoreRecord&) = default;
};

}  // namespace cobaltine::corsair
