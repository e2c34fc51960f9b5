// The Swarm II mouse's write journal over its two paths. Both reach one memory, but the cable
// files its journal under its serial and the receiver under "shared", and the receiver cannot
// tell which mouse is behind it: another Burst II Pro may be. So a journal is recovered only
// through the path that wrote it, and while the other path's journal is pending this path keeps
// no original and writes no table: its change would be undone by that journal's recovery, or a
// half-written table would become its original. The user is told to connect the mouse the
// other way, or may set that journal aside; this path then keeps the writing path's originals of
// that journal's tables, never the tables the cut left.
#include <algorithm>
#include <mutex>
#include <string>

#include "turtle_beach_device/Swarm2Mouse.h"

namespace cobaltine::turtlebeach {

namespace {

namespace swarm2Journal {

// The shared store's record: the listed cable serials, each followed by a line feed.
std::vector<std::string> serialsOf(const Bytes& record) {
    std::vector<std::string> serials;
    std::string line;
    for (const std::uint8_t byte : record) {
        if (byte != '\n') {
            line.push_back(static_cast<char>(byte));
            continue;
        }
        // Only what the unit key keeps unchanged names a cable's files.
        if (UnitKey::cleanedSerial(line) == line) serials.push_back(line);
        line.clear();
    }
    return serials;
}

Bytes recordOf(const std::vector<std::string>& serials) {
    Bytes record;
    for (const std::string& serial : serials) {
        record.insert(record.end(), serial.begin(), serial.end());
        record.push_back('\n');
    }
    return record;
}

// Every byte of the content is, at its place, the entry's previous or wanted byte: the region
// holds the cut write's before, its after, or a part of each.
bool holdsOnlyEitherSide(const Bytes& content, const Journal::Entry& entry) {
    if (content.size() != entry.previous.size() || content.size() != entry.wanted.size())
        return false;
    for (std::size_t i = 0; i < content.size(); ++i)
        if (content[i] != entry.previous[i] && content[i] != entry.wanted[i]) return false;
    return true;
}

bool isNone(const Journal::State& state) {
    return std::holds_alternative<Journal::None>(state);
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
    return swarm2Journal::serialsOf(memory(std::nullopt).made());
}

bool Swarm2Mouse::listCable(const std::string& serial, bool isListed) {
    std::vector<std::string> serials = listedCables();
    const bool listed = std::ranges::find(serials, serial) != serials.end();
    if (listed == isListed) return true;
    if (isListed)
        serials.push_back(serial);
    else
        std::erase(serials, serial);
    return memory(std::nullopt).setMade(swarm2Journal::recordOf(serials));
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

Status Swarm2Mouse::journaled(const std::vector<Step>& steps) {
    if (otherJournal()) return fail(PeripheralError::damaged);
    const auto serial = cableSerial();
    // The receiver must be able to find a journal this write may leave behind.
    if (serial && !listCable(*serial, true)) return fail(PeripheralError::failure);
    const Status written = memory().transaction(steps);
    if (serial && swarm2Journal::isNone(memory().state())) (void)listCable(*serial, false);
    return written;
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
            if (swarm2Journal::holdsOnlyEitherSide(*content, entry)) continue;
            readings_->note(Bytes(entry.region.begin(), entry.region.end()),
                            "interrupted write left pending: the table holds neither side",
                            *content);
            return fail(PeripheralError::stale);
        }
    }
    return store.recover(lookup);
}

bool Swarm2Mouse::adoptOriginals(const PersistentStore& writer) {
    std::optional<UnitOriginals> own = memory().copies();
    if (!own) return false;
    std::vector<std::string> regions;
    const Journal::State state = writer.state();
    if (const auto* pending = std::get_if<Journal::Pending>(&state)) {
        for (const Journal::Entry& entry : pending->entries)
            regions.push_back(entry.region);
    } else {
        // An unreadable journal names no table: any of them may have been cut.
        for (int profile = 0; profile < profileLimit; ++profile)
            for (const bool isLayer : {false, true})
                regions.push_back(region(profile, isLayer));
    }
    for (const std::string& name : regions) {
        if (own->original(name)) continue;
        const auto kept = writer.original(name);
        if (kept && !own->keep(*kept, name)) return false;
    }
    return true;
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
    const Result<Recovery> settled = recovered();
    if (const auto serial = cableSerial(); settled && serial) (void)listCable(*serial, false);
    return settled;
}

Status Swarm2Mouse::setJournalAside() {
    const auto held = holdMemory();
    if (swarm2Journal::isNone(memory().state())) {
        if (const auto serial = pendingCable()) {
            PersistentStore cable = memory(*serial);
            if (!adoptOriginals(cable)) return fail(PeripheralError::failure);
            const Status aside = cable.setAside();
            if (aside) (void)listCable(*serial, false);
            return aside;
        }
        if (auto shared = otherJournal()) {
            if (!adoptOriginals(*shared)) return fail(PeripheralError::failure);
            return shared->setAside();
        }
    }
    const Status aside = memory().setAside();
    if (const auto serial = cableSerial(); aside && serial) (void)listCable(*serial, false);
    return aside;
}

}  // namespace cobaltine::turtlebeach
