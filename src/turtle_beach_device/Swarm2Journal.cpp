// The Swarm II mouse's write journal and originals over its two paths. Both reach one memory,
// but the cable files its journal and originals under its serial and the receiver under
// "shared", and the receiver cannot tell which mouse is behind it: another Burst II Pro may be.
// So a journal is recovered only through the path that wrote it, and while the other path's
// journal is pending this path writes no table: its change would be undone by that journal's
// recovery. The user is told to connect the mouse the other way, or may set that journal aside,
// which keeps it in the writing path's store.
//
// One mouse is often used both ways, so each path keeps originals of the same tables. A path's
// first write of a table takes the other path's original when the table shows a write of that
// path (a set-aside journal, or the last write recorded there): the program already changed the
// mouse through that path, or a cut left its table half-written, and neither is the table as it
// was before the program wrote to it. A table with a record of neither side is another mouse's,
// and the table read is its original.
//
// The shared store's original of a table is the first mouse's that the program wrote it on, and
// every Burst II Pro behind a receiver writes through that store. So its original is tied to a
// mouse only while that mouse's table shows the program's writes from that original; a write
// through the shared store over a table that does not (another mouse's, or one changed where the
// program did not write) unties it for good, and a restore leaves that table as it is. A cable's
// serial names its mouse, so a cable's own original stays tied, unless it was kept over a table
// that shows a write from an untied original: that is no table as it was before the program
// wrote to it.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <tuple>

#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/Swarm2Record.h"

namespace cobaltine::turtlebeach {

namespace {

namespace swarm2Journal {

bool isNone(const Journal::State& state) {
    return std::holds_alternative<Journal::None>(state);
}

Swarm2Record recordOf(const PersistentStore& store) {
    return Swarm2Record::fromBytes(store.made());
}

bool isTable(std::string_view region) {
    for (int profile = 0; profile < Swarm2Mouse::profileLimit; ++profile)
        for (const bool isLayer : {false, true})
            if (Swarm2Mouse::region(profile, isLayer) == region) return true;
    return false;
}

// Every record of the table is, at its place, the write's previous or wanted record: the table
// holds the write's before, its after or, where a cut stopped the write, records of each. The
// mouse stores a table record by record, never a part of one.
bool showsWrite(const Bytes& table, const Journal::Entry& write) {
    constexpr std::size_t record = std::tuple_size_v<Swarm2::Button::Record>;
    if (table.empty() || table.size() % record != 0 || table.size() != write.previous.size() ||
        table.size() != write.wanted.size())
        return false;
    for (std::size_t at = 0; at < table.size(); at += record) {
        const auto start = static_cast<std::ptrdiff_t>(at);
        const auto holds = [&](const Bytes& side) {
            return std::equal(table.begin() + start,
                              table.begin() + start + static_cast<std::ptrdiff_t>(record),
                              side.begin() + start);
        };
        if (!holds(write.previous) && !holds(write.wanted)) return false;
    }
    return true;
}

bool showsAny(const Bytes& table, const std::vector<Journal::Entry>& writes) {
    return std::ranges::any_of(
        writes, [&table](const Journal::Entry& write) { return showsWrite(table, write); });
}

// The writes of a region that a store tells of: its set-aside journals' entries and the last
// write its record names. (Its pending journal refuses every write here before.) A table's
// journal always fits one file.
std::vector<Journal::Entry> writesOf(const PersistentStore& store, std::string_view region) {
    std::vector<Journal::Entry> found;
    if (const auto& copies = store.copies()) {
        for (const auto& [name, aside] : PersistentStore::setAsideJournals(*copies)) {
            if (const auto entries = Journal::entries(aside))
                for (const Journal::Entry& entry : *entries)
                    if (entry.region == region) found.push_back(entry);
        }
    }
    const Swarm2Record record = recordOf(store);
    if (const Journal::Entry* last = record.write(region)) found.push_back(*last);
    return found;
}

}  // namespace swarm2Journal

}  // namespace

std::unique_lock<std::mutex> Swarm2Mouse::holdMemory() {
    static std::mutex memoryLock;
    return std::unique_lock(memoryLock);
}

std::optional<std::string> Swarm2Mouse::cableSerial() const {
    if (byReceiver()) return std::nullopt;
    return UnitKey::cleanedSerial(unit_);
}

std::vector<std::string> Swarm2Mouse::listedCables() const {
    return swarm2Journal::recordOf(memory(std::nullopt)).cables;
}

bool Swarm2Mouse::listCable(const std::string& serial) {
    PersistentStore shared = memory(std::nullopt);
    Swarm2Record record = swarm2Journal::recordOf(shared);
    if (std::ranges::find(record.cables, serial) != record.cables.end()) return true;
    record.cables.push_back(serial);
    const auto bytes = record.bytes();
    return bytes && shared.setMade(*bytes);
}

std::optional<std::string> Swarm2Mouse::pendingCable() const {
    if (!byReceiver()) return std::nullopt;
    for (const std::string& serial : listedCables())
        if (!swarm2Journal::isNone(memory(serial).state())) return serial;
    return std::nullopt;
}

std::optional<PersistentStore> Swarm2Mouse::otherJournal() const {
    if (byReceiver()) {
        if (const auto serial = pendingCable()) return memory(*serial);
        return std::nullopt;
    }
    // A cable without a usable serial files under "shared" itself: that journal is its own.
    if (!cableSerial()) return std::nullopt;
    PersistentStore shared = memory(std::nullopt);
    if (swarm2Journal::isNone(shared.state())) return std::nullopt;
    return shared;
}

std::vector<PersistentStore> Swarm2Mouse::otherStores() const {
    if (cableSerial()) return {memory(std::nullopt)};
    std::vector<PersistentStore> stores;
    for (const std::string& serial : listedCables())
        stores.push_back(memory(serial));
    return stores;
}

Status Swarm2Mouse::journaled(const std::vector<Step>& steps) {
    if (otherJournal()) return fail(PeripheralError::damaged);
    PersistentStore store = memory();
    // The transaction would refuse too, but after this write's originals and record were kept.
    if (!swarm2Journal::isNone(store.state())) return fail(PeripheralError::damaged);
    std::vector<Bytes> before;
    for (const Step& step : steps) {
        const Result<Bytes> table = step.base ? Result<Bytes>(*step.base) : step.read();
        if (!table) return fail(table.error());
        before.push_back(*table);
    }
    const auto serial = cableSerial();
    // The receiver must be able to find the journal, originals and record this write leaves.
    if (serial && !listCable(*serial)) return fail(PeripheralError::failure);
    // Judged before this write's first originals are kept.
    const std::vector<std::string> untied = untiedBy(steps, before);
    if (const Status kept = keepFirstOriginals(steps, before); !kept) return kept;
    if (!recordWrites(steps, before, untied)) return fail(PeripheralError::failure);
    return store.transaction(steps);
}

std::vector<PersistentStore> Swarm2Mouse::unitStores() const {
    std::vector<PersistentStore> stores{memory()};
    std::ranges::move(otherStores(), std::back_inserter(stores));
    return stores;
}

std::optional<Bytes> Swarm2Mouse::tiedOriginal(const PersistentStore& store, const Step& step,
                                               const Bytes& table) const {
    const auto kept = store.original(step.region);
    if (!kept || !step.isValid(*kept)) return std::nullopt;
    if (swarm2Journal::recordOf(store).isUntied(step.region)) return std::nullopt;
    if (table == *kept) return kept;
    for (const PersistentStore& any : unitStores()) {
        if (any.original(step.region) != kept) continue;
        if (swarm2Journal::recordOf(any).isUntied(step.region)) continue;
        if (swarm2Journal::showsAny(table, swarm2Journal::writesOf(any, step.region))) return kept;
    }
    return std::nullopt;
}

std::optional<Bytes> Swarm2Mouse::ownOriginal(const Step& step, const Bytes& table) const {
    const PersistentStore own = memory();
    if (!cableSerial()) return tiedOriginal(own, step, table);
    if (swarm2Journal::recordOf(own).isUntied(step.region)) return std::nullopt;
    return own.original(step.region);
}

std::optional<Bytes> Swarm2Mouse::otherOriginal(const Step& step, const Bytes& table) const {
    std::optional<Bytes> taken;
    bool isAgreed = true;
    for (const PersistentStore& other : otherStores()) {
        const auto kept = tiedOriginal(other, step, table);
        if (!kept) continue;
        isAgreed = isAgreed && (!taken || *taken == *kept);
        taken = kept;
    }
    // Cables of two mice that both show their writes: neither original is surely this one's.
    if (!isAgreed) return std::nullopt;
    return taken;
}

std::vector<std::string> Swarm2Mouse::untiedBy(const std::vector<Step>& steps,
                                               const std::vector<Bytes>& before) const {
    const PersistentStore own = memory();
    const Swarm2Record record = swarm2Journal::recordOf(own);
    const std::vector<PersistentStore> others = otherStores();
    std::vector<std::string> untied;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (record.isUntied(step.region)) continue;
        if (own.original(step.region)) {
            if (!cableSerial() && !tiedOriginal(own, step, before[i]))
                untied.push_back(step.region);
            continue;
        }
        // A first write keeps the table it finds, unless it takes the other path's original.
        if (otherOriginal(step, before[i])) continue;
        const bool showsUntied = std::ranges::any_of(others, [&](const PersistentStore& other) {
            return swarm2Journal::recordOf(other).isUntied(step.region) &&
                   swarm2Journal::showsAny(before[i], swarm2Journal::writesOf(other, step.region));
        });
        if (showsUntied) untied.push_back(step.region);
    }
    return untied;
}

Status Swarm2Mouse::keepFirstOriginals(const std::vector<Step>& steps,
                                       const std::vector<Bytes>& before) {
    std::optional<UnitOriginals> own = memory().copies();
    if (!own) return fail(PeripheralError::failure);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (own->original(step.region)) continue;
        const std::optional<Bytes> taken = otherOriginal(step, before[i]);
        if (!taken) continue;
        if (!own->keep(*taken, step.region)) return fail(PeripheralError::failure);
    }
    return ok();
}

bool Swarm2Mouse::recordWrites(const std::vector<Step>& steps, const std::vector<Bytes>& before,
                               const std::vector<std::string>& untied) {
    PersistentStore store = memory();
    Swarm2Record record = swarm2Journal::recordOf(store);
    // Only tables of the mouse, so the record stays within the journal form's limits.
    std::erase_if(record.writes,
                  [](const Journal::Entry& write) { return !swarm2Journal::isTable(write.region); });
    std::erase_if(record.untied,
                  [](const std::string& region) { return !swarm2Journal::isTable(region); });
    for (std::size_t i = 0; i < steps.size(); ++i)
        record.setWrite(Journal::Entry{steps[i].region, before[i], steps[i].wanted});
    for (const std::string& region : untied)
        record.untie(region);
    const auto bytes = record.bytes();
    return bytes && store.setMade(*bytes);
}

Result<Recovery> Swarm2Mouse::recovered() {
    PersistentStore store = memory();
    const auto all = tables();
    if (!all) return fail(all.error());
    const std::vector<std::pair<int, bool>> listed = *all;
    const auto lookup = [this, listed](const Journal::Entry& entry) -> Result<std::optional<Step>> {
        for (const auto& [profile, isLayer] : listed) {
            Step found = step(profile, isLayer, entry.wanted);
            if (found.region == entry.region) return std::optional(std::move(found));
        }
        return std::optional<Step>();
    };
    // A shared store rolls back only memory that shows the cut write; a cable's own store rolls
    // back whatever its tables hold, so the cable first makes sure they hold the cut write.
    const Journal::State state = store.state();
    const auto* pending = std::get_if<Journal::Pending>(&state);
    if (pending && cableSerial()) {
        for (const Journal::Entry& entry : pending->entries) {
            const auto found = lookup(entry);
            if (!found) return fail(found.error());
            // An entry of no table is refused by the recovery itself.
            if (!*found) continue;
            const auto content = (*found)->read();
            if (!content) return fail(content.error());
            if (swarm2Journal::showsWrite(*content, entry)) continue;
            readings_->note(Bytes(entry.region.begin(), entry.region.end()),
                            "interrupted write left pending: the table holds neither side",
                            *content);
            return fail(PeripheralError::stale);
        }
    }
    return store.recover(lookup);
}

Result<Journal::State> Swarm2Mouse::journalState() {
    return memory().state();
}

Result<std::optional<Connection>> Swarm2Mouse::journalElsewhere() {
    if (!otherJournal()) return std::optional<Connection>();
    return std::optional(byReceiver() ? Connection::wired : Connection::wireless);
}

Result<Recovery> Swarm2Mouse::recoverJournal() {
    const auto held = holdMemory();
    // The other path's journal is never rolled back here, onto a mouse that may not be its own.
    if (swarm2Journal::isNone(memory().state()) && otherJournal())
        return fail(PeripheralError::damaged);
    return recovered();
}

Status Swarm2Mouse::setJournalAside() {
    const auto held = holdMemory();
    // The other path's journal goes aside in its own store, where this path's first write of a
    // table it names finds it.
    if (swarm2Journal::isNone(memory().state()))
        if (auto other = otherJournal()) return other->setAside();
    return memory().setAside();
}

}  // namespace cobaltine::turtlebeach
