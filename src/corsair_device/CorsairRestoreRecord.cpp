/*
 * Serialises the record, stores it under its own journal name in the unit's originals, and hands
 * it back only after checking it against a journal's entries. What `keep` stored, `of` decodes and
 * matches; `position` then turns it into an index.
 */
#include "corsair_device/CorsairRestoreRecord.h"

#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair {

// Active 0x0102 with the list {0x0003} gives 02 01 03 00.
Bytes CorsairRestoreRecord::bytes() const {
    Bytes record;
    FileBytes::appendU16(record, active);
    for (const std::uint16_t id : list)
        FileBytes::appendU16(record, id);
    return record;
}

std::optional<CorsairRestoreRecord> CorsairRestoreRecord::fromBytes(ByteView bytes) {
    // Four bytes are the active id and one list id, so a record kept with an empty list (two
    // bytes) does not decode.
    if (bytes.size() < 4 || bytes.size() % 2 != 0) return std::nullopt;
    CorsairRestoreRecord record{.active = *FileBytes::u16(bytes, 0), .list = {}};
    for (std::size_t at = 2; at < bytes.size(); at += 2)
        record.list.push_back(*FileBytes::u16(bytes, at));
    return record;
}

bool CorsairRestoreRecord::keep(UnitOriginals originals) const {
    const Bytes written = bytes();
    if (!originals.setJournal(written, name)) return false;
    return originals.journal(name) == written;
}

void CorsairRestoreRecord::remove(UnitOriginals originals) {
    // A record left behind belongs to no journal and is never used.
    (void)originals.setJournal(std::nullopt, name);
}

std::optional<CorsairRestoreRecord> CorsairRestoreRecord::of(
    const UnitOriginals& originals, const std::vector<Journal::Entry>& entries) {
    const auto stored = originals.journal(name);
    if (!stored) return std::nullopt;
    auto record = fromBytes(*stored);
    if (!record) return std::nullopt;
    const auto keptList = originals.original(CorsairPeripheral::listRegion);
    // The new list must match byte for byte, the previous one by its profile ids; a record left
    // from another restore fails here.
    const bool isItsJournal = keptList && std::ranges::any_of(entries, [&](const auto& entry) {
        return entry.region == CorsairPeripheral::listRegion && entry.wanted == *keptList &&
               BragiProfile::profileFiles(entry.previous) == record->list;
    });
    if (!isItsJournal) return std::nullopt;
    return record;
}

std::uint32_t CorsairRestoreRecord::position(const std::vector<std::uint16_t>& listed) const {
    const auto found = std::find(listed.begin(), listed.end(), active);
    // For active 7, {5, 7, 9} gives 1; an empty list gives 0, so 0 does not prove a match.
    return static_cast<std::uint32_t>(found == listed.end() ? 0 : found - listed.begin());
}

}  // namespace cobaltine::corsair
