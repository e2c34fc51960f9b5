// A profile's input table as it was before this program first wrote it, rebuilt from the kept
// originals of its assignments, keys and action files.
#include <fmt/format.h>

#include <set>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

// Starts from the default action of each slot, then lays the original key file and the original
// assignment records over it. Where the originals do not suffice to rebuild the table, the current
// entries are returned instead of an error. `set` counts from 1.
Result<std::vector<InputEntry>> CorsairPeripheral::originalEntries(int set) {
    auto table = inputTable(set);
    if (!table) return fail(table.error());
    const std::vector<InputEntry> current = std::move(table->entries);
    auto own = ownKeys();
    if (!own) return fail(own.error());
    // A value from ownKeys() is what marks the device as a keyboard here; other devices need a
    // current assignments file to go on.
    const bool isKeyboard = own->has_value();
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return current;
    const Copies unit = std::move(**copied);
    const int index = set - 1;
    auto found = inputs(index);
    if (!found) return fail(found.error());
    if (!*found) return current;
    // Guards the indexing of the stored files below; set 0 gives index -1 and ends here.
    if (index < 0 || static_cast<std::size_t>(index) >= unit.stored.files.size()) return current;
    const BragiProfile::Inputs& now = **found;
    if (!isKeyboard && !now.assignmentsFile) return current;

    const Namer name = namer(unit.originals, unit.product, index, unit.stored);
    Bytes assignments;
    const auto profileOriginal =
        unit.originals.original(name(unit.stored.files[static_cast<std::size_t>(index)]));
    // A kept profile original that names no assignments file proves there were none, so
    // `assignments` stays empty and the defaults stand. In the other cases the assignments file's
    // own original is required.
    if (!profileOriginal || BragiProfile::partsOf(*profileOriginal).assignments) {
        if (!now.assignmentsFile) return current;
        auto kept = unit.originals.original(name(*now.assignmentsFile));
        if (!kept) return current;
        assignments = std::move(*kept);
    }

    auto defaults = buttons(now);
    if (!defaults) return fail(defaults.error());
    std::vector<InputEntry> entries;
    // Each entry's slot equals its position, which lets records index `entries` directly by slot.
    for (std::size_t slot = 0; slot < defaults->size(); ++slot)
        entries.push_back(InputEntry{static_cast<int>(slot), (*defaults)[slot].second});
    std::vector<BragiAssignment> records;
    // Records outside the default slots are dropped here, so the later indexing by slot stays in
    // range.
    for (auto& record : BragiProfile::assignments(assignments))
        if (record.slot >= 0 && static_cast<std::size_t>(record.slot) < entries.size())
            records.push_back(std::move(record));

    if (now.keysFile)
        if (const auto keys = unit.originals.original(name(*now.keysFile))) {
            std::set<int> recorded;
            for (const auto& record : records)
                recorded.insert(record.slot);
            for (auto& entry : entries) {
                // The per-slot bytes start after two leading bytes, so slot 5 is byte 7. A clear
                // lowest bit means disabled. Slots with a record are skipped, and a file too short
                // for a slot leaves its default.
                const auto at = static_cast<std::size_t>(entry.slot) + 2;
                if (!recorded.contains(entry.slot) && at < keys->size() && ((*keys)[at] & 0x01) == 0)
                    entry.action = InputAction::disabled();
            }
        }

    // Action files without a kept original that the current inputs do not hold: read once each.
    std::set<std::uint16_t> currentFiles;
    for (const auto& [slot, id] : now.files)
        currentFiles.insert(id);
    // A set, so an action file shared by several slots is read once.
    std::set<std::uint16_t> unread;
    for (const auto& record : records)
        if (record.action && !unit.originals.original(name(*record.action)) &&
            !currentFiles.contains(*record.action))
            unread.insert(*record.action);
    std::map<std::uint16_t, Bytes> readNow;
    if (!unread.empty()) {
        auto read = link_->files<std::map<std::uint16_t, Bytes>>(
            [&](BragiLink::Files& files) -> Result<std::map<std::uint16_t, Bytes>> {
                std::map<std::uint16_t, Bytes> contents;
                for (const std::uint16_t id : unread) {
                    auto bytes = files.read(id);
                    // One failed read fails the whole table; an empty file does not, and is passed
                    // over when the actions are chosen.
                    if (!bytes) return fail(bytes.error());
                    contents.emplace(id, std::move(*bytes));
                }
                return contents;
            });
        if (!read) return fail(read.error());
        readNow = std::move(*read);
    }

    for (const auto& record : records) {
        // A record without an action file keeps the slot's default, though its presence has
        // already exempted the slot from the key file's disabling.
        if (!record.action) continue;
        const std::uint16_t id = *record.action;
        InputAction& action = entries[static_cast<std::size_t>(record.slot)].action;
        // Sources in order of preference: the kept original, the bytes just read, then the current
        // action if the same slot still uses the same file. Failing those, a vendor action carries
        // the file id in hex, so 31 becomes "1f".
        if (const auto kept = unit.originals.original(name(id))) {
            action = BragiProfile::action(*kept);
        } else if (const auto read = readNow.find(id);
                   read != readNow.end() && !read->second.empty()) {
            action = BragiProfile::action(read->second);
        } else if (const auto mapped = now.files.find(record.slot);
                   mapped != now.files.end() && mapped->second == id &&
                   now.actions.contains(record.slot)) {
            action = now.actions.at(record.slot);
        } else {
            action = InputAction::vendor(fmt::format("{:x}", id), Bytes{});
        }
    }
    return shown(std::move(entries));
}

Result<std::optional<std::vector<InputEntry>>> CorsairPeripheral::inputSnapshot(
    InputSnapshot which, int set) {
    using Found = std::optional<std::vector<InputEntry>>;
    // Other snapshot kinds give an empty result, not an error.
    if (which != InputSnapshot::original) return Found{};
    auto entries = originalEntries(set);
    if (!entries) return fail(entries.error());
    return Found(std::move(*entries));
}

}  // namespace cobaltine::corsair
