#pragma once
// FirmwareVersion: the firmware a Razer device reports, shown as "major.minor" with at least two
// minor digits (1.05, 2.12).
#include <cstdint>
#include <string>

namespace cobaltine::razer {

struct FirmwareVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;

    [[nodiscard]] std::string description() const;

    friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

}  // namespace cobaltine::razer
