// Whether the Kone Pro Air differs from its kept originals, the originals put back, the write
// journal's recovery, and the diagnostic report lines.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/EnumNames.h"
#include "peripherals/policies/RestoreOffer.h"
#include "turtle_beach_device/TurtleBeachMouse.h"

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirRestore {

std::string hex(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

}  // namespace koneAirRestore

}  // namespace

Result<std::vector<Step>> TurtleBeachMouse::restoration(Reading reading) {
    const auto now = current();
    if (!now) return fail(now.error());
    const int present = now->sensor.bytes[0];
    std::optional<Table> entries;  // read once, with the first original
    std::vector<Step> records;
    std::vector<Step> empties;
    bool anyOriginal = false;
    for (int i = 1; i <= slotCount; ++i) {
        auto unit = copies();
        if (!unit) return fail(unit.error());
        auto original = unit->original("p" + std::to_string(i));
        if (!original) continue;
        anyOriginal = true;
        const auto record = Kone::Profile::make(*original);
        const bool isRecord = record && record->tableEntry()[0] == 1;
        if (!isRecord && original->size() == Kone::Profile::length)
            original->resize(Kone::Profile::entryLength);
        if (!isSound(*original, i)) return fail(PeripheralError::failure);
        if (i == present && !isRecord) return fail(PeripheralError::notSupported);
        if (!entries) {
            auto read = table();
            if (!read) return fail(read.error());
            entries = std::move(*read);
        }
        const Bytes& entry = (*entries)[static_cast<std::size_t>(i - 1)];
        // Another stored profile is read only by switching the mouse to it: where that is not
        // to be done, what its last read found stands for it.
        const auto known = judged_.find(i);
        const bool isElsewhere = entry[0] == 1 && i != present;
        bool differs = known != judged_.end() && known->second;
        if (!isElsewhere || reading == Reading::everySlot || known == judged_.end()) {
            Bytes held = entry;
            if (entry[0] == 1) {
                const auto read = stored(i, *entries);
                if (!read) return fail(read.error());
                held = read->bytes();
            }
            // The colours an effect such as automatic turns by itself differ from the kept ones
            // on every read; only what the user can change calls for a restore.
            differs = !isAlike(held, *original);
            judged_.insert_or_assign(i, differs);
        }
        if (differs)
            (isRecord ? records : empties).push_back(step(i, std::move(*original), std::nullopt));
    }
    if (!anyOriginal) return fail(PeripheralError::notSupported);
    records.insert(records.end(), empties.begin(), empties.end());
    return records;
}

Result<bool> TurtleBeachMouse::canRestore() {
    const auto steps = restoration(Reading::runningSlot);
    // A mouse out of reach says so; what the restore would refuse is not offered.
    if (!steps && isUnreachable(steps.error())) return fail(steps.error());
    if (!steps || steps->empty()) return false;
    // Asked once the slots were read: the product read with them names the unit's journal.
    return allowsRestore(*this);
}

Status TurtleBeachMouse::restoreOriginal() {
    const auto steps = restoration(Reading::everySlot);
    if (!steps) return fail(steps.error());
    return transaction(*steps);
}

Result<Journal::State> TurtleBeachMouse::journalState() {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    return PersistentStore(std::move(*unit)).state();
}

Result<Recovery> TurtleBeachMouse::recoverJournal() {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    // Each slot is read as its write read it, with the entry's two sides: the light bytes the
    // mouse turns by itself read as the side whose effect the slot shows.
    return PersistentStore(std::move(*unit))
        .recover([this](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            for (int i = 1; i <= slotCount; ++i)
                if (entry.region == "p" + std::to_string(i))
                    return std::optional(
                        step(i, entry.wanted, Kone::Profile::make(entry.previous)));
            return std::optional<Step>();
        });
}

Status TurtleBeachMouse::setJournalAside() {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    return PersistentStore(std::move(*unit)).setAside();
}

Status TurtleBeachMouse::describe(std::vector<std::string>& lines) {
    using koneAirRestore::hex;
    const auto now = current();
    if (!now) return fail(now.error());
    lines.push_back(fmt::format("kone firmware {} product {:x} wireless {}", now->firmware,
                                now->product, now->isWireless ? "true" : "false"));
    lines.push_back("kone sensor " + hex(now->sensor.bytes));
    const auto entries = table();
    if (!entries) return fail(entries.error());
    Bytes all;
    for (const Bytes& entry : *entries)
        all.insert(all.end(), entry.begin(), entry.end());
    lines.push_back("kone table " + hex(all));
    for (const Kone::Block block :
         {Kone::Block::light, Kone::Block::functions, Kone::Block::entries, Kone::Block::shifted}) {
        const auto bytes = readBlock(block);
        if (!bytes) return fail(bytes.error());
        lines.push_back(fmt::format("kone {} {}", toText(block), hex(*bytes)));
    }
    return ok();
}

std::vector<std::string> TurtleBeachMouse::report() {
    std::vector<std::string> lines;
    if (const Status described = describe(lines); !described)
        lines.push_back(fmt::format("kone -> {}", toText(described.error())));
    return lines;
}

}  // namespace cobaltine::turtlebeach
