/*
 * Chooses how a device is announced and names each choice as text; a ready join wins even when the
 * wait is already over.
 */
#include "peripherals/contract/BluetoothAnnouncement.h"

namespace cobaltine {

BluetoothAnnouncement decide(bool isJoinedReady, bool hasWaited) {
    if (isJoinedReady) return BluetoothAnnouncement::joined;
    return hasWaited ? BluetoothAnnouncement::alone : BluetoothAnnouncement::waiting;
}

std::string_view toText(BluetoothAnnouncement announcement) {
    switch (announcement) {
        case BluetoothAnnouncement::waiting: return "waiting";
        case BluetoothAnnouncement::alone: return "alone";
        case BluetoothAnnouncement::joined: return "joined";
    }
    // Reached only by a value that is none of the enumerators.
    return "waiting";
}

}  // namespace cobaltine
