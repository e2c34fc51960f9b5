/*
 * Sorts device notes by subject and by where they are shown. Notes without a special case go to
 * the panel, in every section. place, sections and applies each encode the placement separately,
 * so moving a note means changing all three together.
 */
#include "peripherals/device/DeviceNote.h"

namespace cobaltine::device_note {

bool isAboutConnection(DeviceNote note) {
    return note == DeviceNote::limitedByConnection || note == DeviceNote::batteryOnlyByConnection;
}

bool isAboutJournal(DeviceNote note) {
    return note == DeviceNote::journalPending || note == DeviceNote::journalUnreadable ||
           note == DeviceNote::journalElsewhereWired ||
           note == DeviceNote::journalElsewhereWireless;
}

// Bluetooth counts as wireless here.
DeviceNote journalElsewhere(Connection written) {
    return written == Connection::wired ? DeviceNote::journalElsewhereWired
                                        : DeviceNote::journalElsewhereWireless;
}

Place place(DeviceNote note) {
    return note == DeviceNote::sharedOriginal ? Place::settings : Place::sections;
}

std::optional<std::vector<DeviceSection>> sections(DeviceNote note) {
    if (note == DeviceNote::activationUnconfirmed)
        return std::vector<DeviceSection>{DeviceSection::inputs};
    return std::nullopt;
}

// Settings notes are refused first, because sections returns none for them just as it does for
// unlimited notes.
bool applies(DeviceNote note, DeviceSection section) {
    if (note == DeviceNote::sharedOriginal) return false;
    if (note == DeviceNote::activationUnconfirmed) return section == DeviceSection::inputs;
    return true;
}

std::vector<DeviceNote> settings(const std::optional<UnitKey>& unit, bool keepsOriginals) {
    if (keepsOriginals && unit && unit->isShared()) return {DeviceNote::sharedOriginal};
    return {};
}

}  // namespace cobaltine::device_note
