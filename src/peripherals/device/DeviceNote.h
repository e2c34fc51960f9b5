#pragma once
// DeviceNote: the notes that can be shown about a device, with where they are shown.
#include <array>
#include <optional>
#include <vector>

#include "peripherals/EnumNames.h"
#include "peripherals/contract/UnitKey.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DeviceSection.h"

namespace cobaltine {

enum class DeviceNote {
    limitedByConnection,
    batteryOnlyByConnection,
    journalPending,
    journalUnreadable,
    // A journal that the device's other connection wrote, to be recovered there: by cable, or
    // through the receiver.
    journalElsewhereWired,
    journalElsewhereWireless,
    activationUnconfirmed,
    unresponsive,
    asleep,
    sharedOriginal,
};

template <>
struct EnumNames<DeviceNote> {
    static constexpr std::array cases{
        NamedCase{DeviceNote::limitedByConnection, "limitedByConnection"},
        NamedCase{DeviceNote::batteryOnlyByConnection, "batteryOnlyByConnection"},
        NamedCase{DeviceNote::journalPending, "journalPending"},
        NamedCase{DeviceNote::journalUnreadable, "journalUnreadable"},
        NamedCase{DeviceNote::journalElsewhereWired, "journalElsewhereWired"},
        NamedCase{DeviceNote::journalElsewhereWireless, "journalElsewhereWireless"},
        NamedCase{DeviceNote::activationUnconfirmed, "activationUnconfirmed"},
        NamedCase{DeviceNote::unresponsive, "unresponsive"},
        NamedCase{DeviceNote::asleep, "asleep"},
        NamedCase{DeviceNote::sharedOriginal, "sharedOriginal"},
    };
};

namespace device_note {

// Where a note is shown: in the device panel's sections or on the settings page.
enum class Place { sections, settings };

[[nodiscard]] bool isAboutConnection(DeviceNote note);
[[nodiscard]] bool isAboutJournal(DeviceNote note);
// The note of a journal that the other connection wrote: by cable, else through the receiver.
[[nodiscard]] DeviceNote journalElsewhere(Connection written);
[[nodiscard]] Place place(DeviceNote note);
// The sections a note is limited to; none means every section (or none, for settings notes).
[[nodiscard]] std::optional<std::vector<DeviceSection>> sections(DeviceNote note);
[[nodiscard]] bool applies(DeviceNote note, DeviceSection section);
// sharedOriginal when originals are kept for a unit that has no serial (its originals are
// shared by every unit of the model); nothing otherwise.
[[nodiscard]] std::vector<DeviceNote> settings(const std::optional<UnitKey>& unit,
                                               bool keepsOriginals);

}  // namespace device_note
}  // namespace cobaltine
