#pragma once
// BluetoothPayload: codecs of the Razer Bluetooth LE payloads. Their numbers are little-endian.
#include <cstddef>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer::BluetoothPayload {

inline constexpr std::size_t dpiLength = 6;
inline constexpr std::size_t stagesLength = 38;

struct DPI {
    int x = 0;
    int vertical = 0;
    friend bool operator==(const DPI&, const DPI&) = default;
};

// Exactly 6 bytes: X and Y at offsets 0 and 2 (the last two are not interpreted).
[[nodiscard]] std::optional<DPI> dpi(ByteView bytes);
// Exactly 2 bytes.
[[nodiscard]] std::optional<int> idleSeconds(ByteView bytes);
// One zone per byte, in order.
[[nodiscard]] std::vector<LightingZone> zones(ByteView bytes);

}  // namespace cobaltine::razer::BluetoothPayload
