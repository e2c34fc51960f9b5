#pragma once
// CorsairFileBranch: where a profile file points at one of its part files, and where that part
// file points at inner files (a lights file at its effect files, an assignments file at its
// action files).
#include <cstddef>
#include <optional>
#include <vector>

#include "corsair_device/files/BragiProfile.h"
#include "peripherals/Bytes.h"

namespace cobaltine::corsair {

struct CorsairFileBranch {
    using Offsets = std::vector<std::size_t> (*)(ByteView);

    std::size_t offset;  // of the part's u16 id in the profile file
    BragiProfile::Kind part;
    std::optional<BragiProfile::Kind> inner;
    Offsets offsets;  // the offsets of inner u16 ids in the part file; null without inner kind

    // The inner offsets in a part file's bytes (none for a row without inner kind).
    [[nodiscard]] std::vector<std::size_t> innerOffsets(ByteView partFile) const {
        return offsets ? offsets(partFile) : std::vector<std::size_t>{};
    }
};

}  // namespace cobaltine::corsair
