/*
 * Maps a note to a localization key and filters note lists by section, keeping no state between
 * calls.
 */
#include "app/panel/DeviceNoteText.h"

namespace cobaltine {

std::string_view text(DeviceNote note, std::optional<Connection> connection) {
    switch (note) {
        case DeviceNote::limitedByConnection:
            // Only this note's text depends on the connection: wired gives
            // "connection.limited.wired", while an unknown connection gives the general key.
            if (!connection) return "connection.limited";
            switch (*connection) {
                case Connection::wired:
                    return "connection.limited.wired";
                case Connection::wireless:
                    return "connection.limited.wireless";
                case Connection::bluetooth:
                    return "connection.limited.bluetooth";
            }
            // Reached only by a value outside the cases above. The switch has no default, so a
            // compiler can warn when an enumerator is added.
            return "connection.limited";
        case DeviceNote::batteryOnlyByConnection:
            return "connection.batteryOnly.bluetooth";
        case DeviceNote::journalPending:
            return "journal.pending";
        case DeviceNote::journalUnreadable:
            return "journal.unreadable";
        case DeviceNote::journalElsewhereWired:
            return "journal.elsewhere.wired";
        case DeviceNote::journalElsewhereWireless:
            return "journal.elsewhere.wireless";
        case DeviceNote::activationUnconfirmed:
            return "profile.unconfirmed";
        case DeviceNote::unresponsive:
            return "device.unresponsive";
        case DeviceNote::asleep:
            return "device.asleep";
        case DeviceNote::sharedOriginal:
            return "originals.shared";
    }
    // A note none of the cases lists gets an empty key.
    return "";
}

// Builds a new list and leaves the given one as it is; an empty list gives an empty one.
std::vector<DeviceNote> shown(const std::vector<DeviceNote>& notes, DeviceSection section) {
    std::vector<DeviceNote> kept;
    for (const DeviceNote note : notes) {
        if (device_note::applies(note, section)) kept.push_back(note);
    }
    return kept;
}

}  // namespace cobaltine
