#pragma once
// StoredProfiles: the onboard profiles a device holds, and how many it can hold when it says so.
#include <cstdint>
#include <optional>
#include <vector>

namespace cobaltine::razer {

struct StoredProfiles {
    std::optional<std::uint8_t> maximum;
    std::vector<std::uint8_t> ids;  // ascending

    friend bool operator==(const StoredProfiles&, const StoredProfiles&) = default;
};

}  // namespace cobaltine::razer
