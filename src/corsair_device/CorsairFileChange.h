#pragma once
// CorsairFileChange: one planned change of one file in a Corsair device's file store: its id, the
// region its original and journal entry are kept under, the bytes it is to hold (none: deleted),
// the format its content is checked against, and how it is created, restored or released.
#include <cstdint>
#include <optional>
#include <string>

#include "corsair_device/files/BragiProfile.h"
#include "peripherals/Bytes.h"

namespace cobaltine::corsair {

struct CorsairFileChange {
    // Which references a deletion drops: all of one profile (0-based position), or one.
    struct Release {
        std::optional<int> profile;

        [[nodiscard]] static Release reference() { return Release{}; }
        [[nodiscard]] static Release ofProfile(int position) { return Release{position}; }
        friend bool operator==(const Release&, const Release&) = default;
    };

    std::uint16_t id = 0;
    std::string region;
    Bytes wanted;  // empty: the file is deleted
    BragiProfile::Kind kind = BragiProfile::Kind::properties;
    bool isNew = false;     // creates the file at an id that must be free
    bool restores = false;  // writes back a kept original; may recreate a deleted file
    Release releasing{};

    [[nodiscard]] bool deletes() const { return wanted.empty(); }
    friend bool operator==(const CorsairFileChange&, const CorsairFileChange&) = default;
};

}  // namespace cobaltine::corsair
