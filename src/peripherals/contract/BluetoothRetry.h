#pragma once
// BluetoothRetry: how long the Bluetooth LE source waits before looking again at a HID device
// whose properties are not all known yet: six retries, each twice as far as the one before.
#include <array>
#include <optional>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine::BluetoothRetry {

inline constexpr std::array<double, 6> delays{0.5, 1.0, 2.0, 4.0, 8.0, 16.0};

// The delay before retry `count` (from 0); none below 0 or after the sixth.
[[nodiscard]] constexpr std::optional<Seconds> delay(int count) {
    if (count < 0 || count >= static_cast<int>(delays.size())) return std::nullopt;
    return Seconds{delays[static_cast<std::size_t>(count)]};
}

}  // namespace cobaltine::BluetoothRetry
