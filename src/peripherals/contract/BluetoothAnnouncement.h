#pragma once
// BluetoothAnnouncement: how the Bluetooth LE source announces an admitted device.
#include <string_view>

namespace cobaltine {

enum class BluetoothAnnouncement {
    waiting,  // not yet
    alone,    // without its Bluetooth LE peripheral
    joined,   // joined to its peripheral, whose survey is complete
};

// Joined once the joined peripheral's survey is ready, else alone once the wait is over.
[[nodiscard]] BluetoothAnnouncement decide(bool isJoinedReady, bool hasWaited);
// "waiting", "alone", "joined".
[[nodiscard]] std::string_view toText(BluetoothAnnouncement announcement);

}  // namespace cobaltine
