#pragma once
// CorsairFileChange: one planned change of one file in a Corsair device's file store: its id, the
// region its original and journal entry are kept under, the bytes it is to hold (none: deleted),
// the format its content is checked against, and how it is created, restored or released.
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "corsair_device/files/BragiProfile.h"
#include "peripherals/Bytes.h"

namespace cobaltine::corsair {

struct CorsairFileChange {
    // Which references a deletion drops: all of one profile (0-based position), or one; or none,
    // for a file no listed profile names.
    struct Release {
        std::optional<int> profile;

        [[nodiscard]] static Release reference() { return Release{}; }
        [[nodiscard]] static Release ofProfile(int position) { return Release{position}; }
        [[nodiscard]] static Release unlisted() { return Release{-1}; }
        friend bool operator==(const Release&, const Release&) = default;
    };

    std::uint16_t id = 0;
    std::string region;
    Bytes wanted;  // empty: the file is deleted
    BragiProfile::Kind kind = BragiProfile::Kind::properties;
    bool isNew = false;     // creates the file at an id that must be free
    bool restores = false;  // writes back a kept original; may recreate a deleted file
    Release releasing{};

    // The region of a file the program creates: "file-" and the id in lowercase hexadecimal.
    [[nodiscard]] static std::string createdRegion(std::uint16_t id) {
        return fmt::format("file-{:x}", id);
    }
    // A change an editor plans: it restores nothing, and a deletion releases one reference.
    [[nodiscard]] static CorsairFileChange edit(std::uint16_t id, std::string region, Bytes wanted,
                                                BragiProfile::Kind kind, bool isNew = false) {
        return CorsairFileChange{.id = id,
                                 .region = std::move(region),
                                 .wanted = std::move(wanted),
                                 .kind = kind,
                                 .isNew = isNew,
                                 .restores = false,
                                 .releasing = Release::reference()};
    }

    [[nodiscard]] bool deletes() const { return wanted.empty(); }
    friend bool operator==(const CorsairFileChange&, const CorsairFileChange&) = default;
};

}  // namespace cobaltine::corsair
