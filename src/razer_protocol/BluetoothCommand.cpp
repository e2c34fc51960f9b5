#include "razer_protocol/BluetoothCommand.h"

#include <algorithm>

#include "peripherals/Require.h"

namespace cobaltine::razer {

BluetoothCommand::BluetoothCommand(Key key, Bytes payload) : key(key), payload(std::move(payload)) {
    COBALTINE_REQUIRE(this->payload.size() <= payloadCapacity, "Bluetooth payload above 255 bytes");
}

Bytes BluetoothCommand::header(std::uint8_t id) const {
    return {id,    static_cast<std::uint8_t>(payload.size()), 0x00, 0x00, key[0], key[1], key[2],
            key[3]};
}

std::vector<Bytes> BluetoothCommand::writes(std::uint8_t id) const {
    std::vector<Bytes> out{header(id)};
    for (std::size_t start = 0; start < payload.size(); start += writeCapacity) {
        const std::size_t end = std::min(payload.size(), start + writeCapacity);
        out.emplace_back(payload.begin() + static_cast<std::ptrdiff_t>(start),
                         payload.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

}  // namespace cobaltine::razer
