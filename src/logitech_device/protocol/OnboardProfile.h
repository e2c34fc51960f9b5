#pragma once
// OnboardProfile: the layout facts of a Logitech mouse's onboard memory that its onboard-profile
// information is checked against: the profile formats this driver reads, the sector size, and
// the most user profiles and buttons per profile it takes from a device.
#include <algorithm>
#include <array>
#include <cstdint>

namespace cobaltine::logitech {

struct OnboardProfile {
    static constexpr std::array<std::uint8_t, 2> formats{6, 7};
    static constexpr int sectorSize = 255;
    static constexpr int maximumUserProfiles = 16;
    static constexpr int maximumButtons = 16;

    [[nodiscard]] static constexpr bool isFormat(std::uint8_t format) {
        return std::ranges::find(formats, format) != formats.end();
    }
};

}  // namespace cobaltine::logitech
