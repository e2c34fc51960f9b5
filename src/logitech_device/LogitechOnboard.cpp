// The onboard memory of a Logitech mouse: reading sectors, the active profile, secured sector
// writes (original kept write-once, read back, compared), reloading a profile, the DPI stage,
// and restoring the kept originals through the journal.
#include <fmt/format.h>

#include <algorithm>

#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/RunningNote.h"
#include "peripherals/device/UserMoves.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/policies/RestoreOffer.h"

namespace cobaltine::logitech {

namespace {

constexpr int readAttempts = 2;
constexpr int writeAttempts = 1;
constexpr std::uint8_t lastReadOffset = 239;  // a 16-byte read that ends at byte 254
constexpr std::size_t firstButton = 48;

enum OnboardFunction : std::uint8_t {
    onboardMode = 2,
    activateFunction = 3,
    readFunction = 5,
    startWrite = 6,
    writeChunk = 7,
    endWrite = 8,
    stageFunction = 0x0B,
    selectStage = 0x0C,
};
constexpr std::uint8_t presetListFunction = 3;  // of the extended DPI feature

bool isLeftClick(ByteView bytes) {
    static constexpr std::array<std::uint8_t, 4> leftClick{0x80, 0x01, 0x00, 0x01};
    return bytes.size() > firstButton + 3 &&
           std::equal(leftClick.begin(), leftClick.end(), bytes.begin() + firstButton);
}

}  // namespace

std::string LogitechMouse::part(const Bytes& address) {
    std::string name;
    for (const std::uint8_t byte : address)
        name += fmt::format("{:02x}", byte);
    return name;
}

bool LogitechMouse::isUsable(const Bytes& address, ByteView bytes) const {
    if (address == directory)
        return userProfiles_ && OnboardProfile::Directory::make(bytes, *userProfiles_).has_value();
    if (address.size() != 2 || address[0] != 0x00) return false;
    return OnboardProfile::make(bytes).has_value() && isLeftClick(bytes);
}

std::vector<Bytes> LogitechMouse::places() const {
    std::vector<Bytes> list;
    for (int n = 1; n <= userProfiles_.value_or(0); ++n)
        list.push_back(Bytes{0x00, static_cast<std::uint8_t>(n)});
    list.push_back(directory);
    return list;
}

Result<std::optional<Bytes>> LogitechMouse::sector(const Bytes& address) {
    if (passSectors_)
        if (const auto read = passSectors_->find(address); read != passSectors_->end())
            return std::optional(read->second);
    const auto at = index(Feature::onboardProfiles);
    if (!at) return fail(at.error());
    if (!*at) return std::optional<Bytes>();
    Bytes held;
    while (held.size() < static_cast<std::size_t>(OnboardProfile::sectorSize)) {
        const auto offset =
            static_cast<std::uint8_t>(std::min<std::size_t>(held.size(), lastReadOffset));
        const auto reply = askLong(Feature::onboardProfiles, readFunction,
                                   {address[0], address[1], 0x00, offset}, readAttempts);
        if (!reply) return fail(reply.error());
        // The last read starts inside bytes already held; its repeated byte is dropped.
        held.insert(held.end(), reply->begin() + static_cast<std::ptrdiff_t>(held.size() - offset),
                    reply->begin() + OnboardProfile::chunkSize);
    }
    if (passSectors_) passSectors_->insert_or_assign(address, held);
    return std::optional(std::move(held));
}

Result<bool> LogitechMouse::isOnboard() {
    const auto mode = askIf(Feature::onboardProfiles, onboardMode, {}, readAttempts);
    if (!mode) return fail(mode.error());
    return *mode && (**mode)[0] == 1;
}

Result<std::optional<LogitechMouse::ActiveProfile>> LogitechMouse::onboardProfile() {
    // A profile picked on the mouse between the sector's read and the sensor's stages leaves the
    // stages of one beside the sector of the other: the reading is made again from the profile
    // running now.
    constexpr int rereadsOfProfile = 2;
    for (int again = 0;; ++again) {
        auto read = onboardReading();
        if (!read || *read || again == rereadsOfProfile) return read;
        const auto now = activeSector();
        if (!now) return fail(now.error());
        if (*now == readSector_) return read;
    }
}

Result<std::optional<LogitechMouse::ActiveProfile>> LogitechMouse::onboardReading() {
    const auto active = activeSector();
    if (!active) return fail(active.error());
    readSector_ = *active;
    if (!*active) return std::optional<ActiveProfile>();
    if (profile_ && profile_->sector == **active) return profile_;
    const auto bytes = sector(**active);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return std::optional<ActiveProfile>();
    auto parsed = OnboardProfile::make(**bytes);
    if (!parsed) return std::optional<ActiveProfile>();

    // The sensor's own stages tell whether the profile in memory is the one it runs.
    const auto presets =
        askIf(Feature::extendedDPI, presetListFunction, {0x00, 0x00}, readAttempts);
    if (!presets) return fail(presets.error());
    if (!*presets) return std::optional<ActiveProfile>();
    std::vector<int> running;
    for (std::size_t at = 2; at + 1 <= 13; at += 2)
        if (const int value = ((**presets)[at] << 8) | (**presets)[at + 1]; value != 0)
            running.push_back(value);
    std::vector<int> stored;
    for (const OnboardProfile::Stage& stage : parsed->stages())
        stored.push_back(stage.x);
    if (running != stored) return std::optional<ActiveProfile>();
    profile_ = ActiveProfile{**active, std::move(*parsed)};
    return profile_;
}

Status LogitechMouse::send(const Bytes& bytes, const Bytes& address) {
    const auto at = index(Feature::onboardProfiles);
    if (!at) return fail(at.error());
    if (!*at) return fail(PeripheralError::notSupported);
    const auto started = ask(Feature::onboardProfiles, startWrite,
                             {address[0], address[1], 0x00, 0x00, 0x00, 0xFF}, writeAttempts);
    if (!started) return fail(started.error());
    for (Bytes& chunk : OnboardProfile::chunks(bytes)) {
        const auto written =
            ask(Feature::onboardProfiles, writeChunk, std::move(chunk), writeAttempts);
        if (!written) return fail(written.error());
    }
    const auto ended = ask(Feature::onboardProfiles, endWrite, {}, writeAttempts);
    if (!ended) return fail(ended.error());
    return ok();
}

Step LogitechMouse::step(const Bytes& address, const Bytes& wanted) {
    const Step sectorStep(
        part(address), wanted,
        [this, address](const Bytes& bytes) { return isUsable(address, bytes); },
        [this, address]() -> Result<Bytes> {
            auto bytes = sector(address);
            if (!bytes) return fail(bytes.error());
            if (!*bytes) return fail(PeripheralError::notSupported);
            return std::move(**bytes);
        },
        [this, address](const Bytes& bytes) -> Status {
            if (!isUsable(address, bytes)) return fail(PeripheralError::invalidValue);
            return send(bytes, address);
        });
    // The sector reaches the device in its 16-byte chunks, each taken whole.
    return sectorStep.inPiecesOf(OnboardProfile::chunkSize, OnboardProfile::sectorSize);
}

Status LogitechMouse::put(const Bytes& bytes, const Bytes& address, std::optional<Bytes> base,
                          bool isUnused) {
    profile_.reset();
    const Step sectorStep = step(address, bytes);
    const Result<Bytes> current = sectorStep.read();
    if (!current) return fail(current.error());
    if (!isUnused && !isUsable(address, *current)) return fail(PeripheralError::invalidResponse);
    if (!isUsable(address, bytes)) return fail(PeripheralError::invalidResponse);
    spare_.reset();

    auto unit = copies();
    if (!unit) return fail(unit.error());
    PersistentStore store(std::move(*unit));
    const auto door = store.open(sectorStep.region, sectorStep.read);
    if (!door) return fail(door.error());
    if (!isUnused && !isUsable(address, door->original())) return fail(PeripheralError::failure);
    // A usable sector is written under a journal of its own: a write cut between its chunks is
    // recovered whole instead of leaving the mouse on a factory profile. Bytes that are not
    // usable (an erased sector a profile is created in, listed nowhere) cannot be written back
    // through the step, and go without one.
    const Step based = sectorStep.based(std::move(base));
    const Status written = isUsable(address, *current)
                               ? store.write(*door, based, *current)
                               : door->write<Bytes>(bytes, *current, based.region, based.write,
                                                    based.read, {}, based.base);
    profile_.reset();
    return written;
}

Status LogitechMouse::replace(const OnboardProfile::Directory& current,
                              const OnboardProfile::Directory& next) {
    enabled_.reset();
    return put(next.sector(), directory, current.sector(), false);
}

Result<std::optional<std::uint8_t>> LogitechMouse::activeStage() {
    const auto stage = askIf(Feature::onboardProfiles, stageFunction, {}, readAttempts);
    if (!stage) {
        if (stage.error() == PeripheralError::failure ||
            stage.error() == PeripheralError::notSupported)
            return std::optional<std::uint8_t>();
        return fail(stage.error());
    }
    if (!*stage) return std::optional<std::uint8_t>();
    return std::optional((**stage)[0]);
}

Status LogitechMouse::select(std::uint8_t stage, bool resending) {
    const auto selected = ask(Feature::onboardProfiles, selectStage, {stage}, writeAttempts);
    if (!selected) return fail(selected.error());
    const auto now = activeStage();
    if (!now) return fail(now.error());
    // A probe writes back the stage the mouse ran a moment before, which a write the mouse
    // refused leaves running as well: another stage read back was picked on the mouse's own
    // button meanwhile. That stage is the user's and tells nothing of the write, even where the
    // button goes on round to the stage the probe's first reading found.
    if (resending && *now && **now != stage) {
        UserMoves::note();
        return fail(PeripheralError::stale);
    }
    if (*now != stage) return fail(PeripheralError::unverified);
    return ok();
}

Status LogitechMouse::reload(const Bytes& address) {
    const auto remembered = activeStage();
    if (!remembered) return fail(remembered.error());
    const auto before = activeSector();
    if (!before) return fail(before.error());
    const auto activated = ask(Feature::onboardProfiles, activateFunction, address, writeAttempts);
    if (!activated) return fail(activated.error());
    const auto active = activeSector();
    if (!active) return fail(active.error());
    // A user profile other than the one that ran before is the user's pick since the
    // activation: the mouse loaded it as it runs it.
    if (*active != address)
        return *active && *active != *before ? ok() : fail(PeripheralError::unverified);
    if (!*remembered) return ok();
    // Activation starts the profile at its default stage (the sector's byte 2); the user's stage
    // is put back.
    const auto now = activeStage();
    if (!now) return fail(now.error());
    if (*now == *remembered) return ok();
    const auto bytes = sector(address);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return ok();
    // Another stage than the default is the user's pick since the activation: it stays.
    if (*now && (**bytes).size() > 2 && **now != (**bytes)[2]) return ok();
    const auto parsed = OnboardProfile::make(**bytes);
    if (!parsed || **remembered >= parsed->stages().size()) return ok();
    const Status selected = select(**remembered);
    if (selected || selected.error() != PeripheralError::unverified) return selected;
    // A press between the stage's write and its read-back moved it on to the next of the
    // profile's stages or back to the previous one: that stage is the user's.
    const auto pressed = activeStage();
    if (!pressed) return fail(pressed.error());
    const auto count = static_cast<int>(parsed->stages().size());
    const int moved = *pressed ? (**pressed - **remembered + count) % count : 0;
    return moved == 1 || moved == count - 1 ? ok() : selected;
}

Result<std::optional<std::vector<LogitechMouse::Change>>> LogitechMouse::changed() {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    const PersistentStore store(std::move(*unit));
    std::vector<Change> list;
    bool isKept = false;
    for (const Bytes& place : places()) {
        const auto original = store.original(part(place));
        // An original that is not usable (a sector that held no profile) is never written back.
        if (!original || !isUsable(place, *original)) continue;
        isKept = true;
        const auto found = sector(place);
        if (!found) return fail(found.error());
        if (!*found) return fail(PeripheralError::notSupported);
        if (**found != *original) list.push_back(Change{place, *original, std::move(**found)});
    }
    if (!isKept) return std::optional<std::vector<Change>>();
    return std::optional(std::move(list));
}

Result<bool> LogitechMouse::canRestore() {
    const auto active = activeSector();
    if (!active) return fail(active.error());
    if (userProfiles_.value_or(0) < 1) return false;
    const auto onboard = isOnboard();
    if (!onboard) return fail(onboard.error());
    if (!*onboard) return false;
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    // Judged at every ask: another program, or the unit's other link, may have moved a sector
    // away from its original or put it back since. Within a reading the sectors it read already
    // are not read again.
    const auto list = changed();
    if (!list) return fail(list.error());
    return *list && !(*list)->empty();
}

Status LogitechMouse::rewrite(const Change& change) {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    PersistentStore store(std::move(*unit));
    const Step sectorStep = step(change.place, change.original);
    const auto door = store.kept(sectorStep.region);
    if (!door) return fail(door.error());
    return door->write<Bytes>(change.original, change.found, sectorStep.region, sectorStep.write,
                              sectorStep.read);
}

Result<std::optional<Bytes>> LogitechMouse::reloadedOnboard() {
    profile_.reset();
    enabled_.reset();
    spare_.reset();
    return activeSector();
}

Status LogitechMouse::restoreOriginal() {
    const auto loaded = reloadedOnboard();
    if (!loaded) return fail(loaded.error());
    if (userProfiles_.value_or(0) < 1) return fail(PeripheralError::notSupported);
    const auto onboard = isOnboard();
    if (!onboard) return fail(onboard.error());
    if (!*onboard) return fail(PeripheralError::notSupported);
    const auto list = changed();
    if (!list) return fail(list.error());
    if (!*list) return fail(PeripheralError::notSupported);
    const auto active = activeSector();
    if (!active) return fail(active.error());

    std::vector<Step> steps;
    std::vector<Bytes> rewritten;
    for (const Change& change : **list) {
        // Found bytes that are not usable (a write cut off halfway) cannot enter the journal,
        // whose recovery would have to write them back: the original goes back on its own.
        if (!isUsable(change.place, change.found)) {
            const Status written = rewrite(change);
            if (!written) return written;
            rewritten.push_back(change.place);
        } else if (*active) {
            steps.push_back(step(change.place, change.original));
        }
    }
    if (!*active && rewritten.empty()) return fail(PeripheralError::notSupported);
    if (!steps.empty()) {
        auto unit = copies();
        if (!unit) return fail(unit.error());
        PersistentStore store(std::move(*unit));
        // Steps are journaled only while a user profile runs, and the whole restore leaves it
        // running: the journal keeps it for a recovery that finds the mouse fallen back.
        const Status written = store.transaction(steps, PersistentStore::Bound::bounded,
                                                 RunningNote{(**active)[1]}.bytes());
        if (!written) return written;
    }
    profile_.reset();

    if (!*active) return reactivate(std::nullopt, rewritten);
    std::vector<Bytes> changedPlaces;
    for (const Change& change : **list)
        changedPlaces.push_back(change.place);
    return reactivate(*active, changedPlaces);
}

Status LogitechMouse::reactivate(const std::optional<Bytes>& active,
                                 const std::vector<Bytes>& rewritten,
                                 const std::optional<Bytes>& leftRunning) {
    if (active)
        return std::ranges::find(rewritten, *active) != rewritten.end() ? reload(*active) : ok();
    if (leftRunning) {
        const auto bytes = sector(*leftRunning);
        if (!bytes) return fail(bytes.error());
        if (*bytes && isUsable(*leftRunning, **bytes)) return reload(*leftRunning);
    }
    const auto enabled = enabledProfiles();
    if (!enabled) return fail(enabled.error());
    for (const Bytes& place : rewritten)
        if (place != directory && std::ranges::find(*enabled, place[1]) != enabled->end())
            return reload(place);
    return ok();
}

Result<Journal::State> LogitechMouse::journalState() {
    // Whatever the device runs now (a factory profile after a cut): a pending journal must show.
    auto unit = copies();
    if (!unit) {
        if (unit.error() == PeripheralError::failure) return Journal::State{Journal::None{}};
        return fail(unit.error());
    }
    return PersistentStore(std::move(*unit)).state();
}

Result<Recovery> LogitechMouse::recoverJournal() {
    const auto loaded = reloadedOnboard();
    if (!loaded) return fail(loaded.error());
    auto unit = copies();
    if (!unit) return fail(unit.error());
    PersistentStore store(std::move(*unit));
    const auto placeOf = [this](const Journal::Entry& entry) -> std::optional<Bytes> {
        for (const Bytes& place : places())
            if (part(place) == entry.region) return place;
        return std::nullopt;
    };
    std::vector<Bytes> recovered;
    // The profile the whole write leaves running, where its journal names one (a restore's
    // does; a journal of an older version of this driver does not). A note that does not read
    // strictly as one of this mouse's profiles is not ours: nothing is written.
    std::optional<Bytes> leftRunning;
    const Journal::State state = store.state();
    if (const auto* pending = std::get_if<Journal::Pending>(&state)) {
        for (const Journal::Entry& entry : pending->entries)
            if (const auto place = placeOf(entry)) recovered.push_back(*place);
        if (const auto note = Journal::note(pending->entries)) {
            const auto running = RunningNote::make(*note, userProfiles_.value_or(0));
            if (!running) return fail(PeripheralError::damaged);
            leftRunning = userSector(running->running);
        }
    }
    // The user profile the mouse runs as this recovery begins is the one to leave running: the
    // one it ran before the write, or one the user picked on it since. The store keeps it beside
    // the journal, so that where a cut of this recovery makes the mouse fall back to a factory
    // profile, the next recovery brings back that profile, not the one the write began on.
    std::optional<Bytes> record;
    if (*loaded) {
        record = RunningNote{(**loaded)[1]}.bytes();
    } else {
        const auto kept = store.recoveryRecord();
        if (!kept) return fail(kept.error());
        if (*kept) {
            const auto running = RunningNote::make(**kept, userProfiles_.value_or(0));
            if (!running) return fail(PeripheralError::damaged);
            leftRunning = userSector(running->running);
        }
    }
    const Result<Recovery> outcome = store.recover(
        [&](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            const auto place = placeOf(entry);
            if (!place) return std::optional<Step>();
            return std::optional(step(*place, entry.wanted));
        },
        PersistentStore::Note::read, PersistentStore::Ending::byDriver, std::move(record));
    if (!outcome) return outcome;
    // The journal goes after the last device write: a cut before it leaves the journal, and the
    // side the store's recovery took, for the next recovery to finish.
    const auto ended = [&store, &outcome]() -> Result<Recovery> {
        if (const Status deleted = store.endRecovery(); !deleted) return fail(deleted.error());
        return outcome;
    };
    if (*outcome == Recovery::untouched) return ended();

    // The device loads a profile only when it is activated or powered up, and a cut may have
    // made it fall back to a factory profile: like the restore, the recovery makes it run the
    // sectors it rewrote, or the new side a completed write left, on the profile the whole
    // write leaves running.
    profile_.reset();
    enabled_.reset();
    const auto onboard = isOnboard();
    if (!onboard) return fail(onboard.error());
    if (!*onboard) return ended();
    // A user profile picked on the mouse during this recovery is the one to leave running.
    std::optional<Bytes> running = *loaded;
    if (running) {
        const auto now = activeSector();
        if (!now) return fail(now.error());
        if (*now) running = *now;
    }
    const Status reactivated = reactivate(running, recovered, leftRunning);
    if (!reactivated) return fail(reactivated.error());
    return ended();
}

Status LogitechMouse::setJournalAside() {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    return PersistentStore(std::move(*unit)).setAside();
}

}  // namespace cobaltine::logitech
