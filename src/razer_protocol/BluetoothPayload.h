#pragma once
// BluetoothPayload: codecs of the Razer Bluetooth LE payloads. Their numbers are little-endian.
#include <cstddef>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/DPIStages.h"
#include "razer_protocol/LightingEffect.h"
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
// The effect of parameter bytes.
[[nodiscard]] std::optional<LightingEffect> effect(ByteView bytes);

// A stages payload (38 bytes):
//   0 active id | 1 count (1...5) | per stage i at 2 + 7i: id, X (2), Y (2), 2 bytes not
//   interpreted | 37 not interpreted
// None for a count outside 1...5, a reply ending inside a counted stage, or stages that are not
// valid. A stage whose Y equals its X has no vertical value.
[[nodiscard]] std::optional<DPIStages> stages(ByteView bytes);
// `previous` cut or zero-filled to 38 bytes with the active id, the count and each stage's id,
// X and Y written over it. At most five stages (a programming error otherwise).
[[nodiscard]] Bytes stagesPayload(const DPIStages& stages, ByteView previous);

}  // namespace cobaltine::razer::BluetoothPayload
