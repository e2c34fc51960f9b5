#include "razer_protocol/BluetoothPayload.h"

#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::BluetoothPayload {

std::optional<DPI> dpi(ByteView bytes) {
    if (bytes.size() != dpiLength) return std::nullopt;
    return DPI{wire::littleEndian16(bytes, 0), wire::littleEndian16(bytes, 2)};
}

std::optional<int> idleSeconds(ByteView bytes) {
    if (bytes.size() != 2) return std::nullopt;
    return wire::littleEndian16(bytes, 0);
}

std::vector<LightingZone> zones(ByteView bytes) {
    std::vector<LightingZone> out;
    for (std::uint8_t b : bytes)
        out.push_back(LightingZone{b});
    return out;
}

}  // namespace cobaltine::razer::BluetoothPayload
