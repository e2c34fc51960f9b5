#pragma once
// PollingKind: the two encodings of a Razer polling rate. Classic devices take one code per
// rate up to 1000 Hz; high-frequency devices (up to 8000 Hz) use another code table and keep one
// polling slot per onboard profile.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "peripherals/device/PollingRate.h"

namespace cobaltine::razer {

enum class PollingKind { classic, highFrequency };

struct PollingCode {
    int hertz;
    std::uint8_t code;
};

// The kind's (hertz, code) pairs, fastest first.
[[nodiscard]] std::span<const PollingCode> pollingCodes(PollingKind kind);
// The hertz column of the kind's table, in table order.
[[nodiscard]] std::vector<int> pollingOptions(PollingKind kind);
[[nodiscard]] std::optional<std::uint8_t> pollingCode(PollingKind kind, int hertz);
[[nodiscard]] std::optional<int> pollingHertz(PollingKind kind, std::uint8_t code);

// The rate of a code, offering the kind's options; none for a code the kind does not have.
[[nodiscard]] std::optional<PollingRate> pollingRate(PollingKind kind, std::uint8_t code);
// Classic when the rate offers exactly 125, 250, 500 and 1000 Hz; high-frequency otherwise.
[[nodiscard]] PollingKind pollingKind(const PollingRate& rate);

}  // namespace cobaltine::razer
