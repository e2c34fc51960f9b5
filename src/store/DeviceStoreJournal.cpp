// Journal recovery and the restore of originals: queued as ordinary writes, with the failure of
// the last recovery kept per device and, through the user defaults, per physical unit.
#include <algorithm>

#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// Runs journal recovery, the setting aside of a journal and the restore of originals through
// change(), with an edit that alters nothing, so the shown state stays as it is while the request
// waits. A recovery's failure sits in two places: the unrecovered map under the device id, and the
// user defaults under the unit. journalExits reads the map first and falls back to the defaults,
// while setJournalFailure and forgetResolvedJournal write to both. The three requests end with
// beginAction, which must come after change() because it looks for the entry change() queued.
constexpr std::string_view journalPrefix = "journal.";

std::string journalKey(const UnitKey& unit) {
    return std::string(journalPrefix) + unit.text();
}

// How a recovery ended: the key of the user's notice and the words of the store's log.
struct RecoveryTold {
    std::string_view notice;
    std::string_view logged;
};

// rolledBack leaves the switch for the final return, which also gives the function a result for a
// value outside the enumerators.
RecoveryTold recoveryTold(Recovery recovery) {
    switch (recovery) {
        case Recovery::completed:
            return {"journal.completed", "completado"};
        case Recovery::untouched:
            return {"journal.untouched", "sin empezar, queda como estaba"};
        case Recovery::rolledBack:
            break;
    }
    return {"journal.undone", "deshecho"};
}

// Recovers the journal on the device's worker and records how it went before the drain sees it;
// records nothing once the store is gone (`token` stopped).
Task<WriteOutcome> recovered(DeviceStore* store, std::stop_token token, std::string id,
                             std::shared_ptr<Peripheral> device,
                             std::shared_ptr<DeviceWorker> worker) {
    // The job shares ownership of the device, so the object outlives its wait in the worker's
    // queue. The outer nullopt means the device keeps no journal, which is different from a
    // recovery that failed.
    auto job = [device]() -> std::optional<Result<Recovery>> {
        auto* journaled = capability<JournaledDevice>(*device);
        if (!journaled) return std::nullopt;
        return journaled->recoverJournal();
    };
    const auto status = co_await onDevice(*worker, std::move(job));
    // `store` is a raw pointer and may dangle after the await, so the token has to be tested
    // before it is used below.
    if (token.stop_requested()) co_return WriteOutcome::silenced();
    // No failure is recorded here, so one noted earlier stays.
    if (!status) co_return WriteOutcome::failed(PeripheralError::notSupported);
    if (*status) {
        // Any of the three endings clears the failure, a change rolled back or never begun
        // included.
        store->setJournalFailure(std::nullopt, id);
        // The user is told whether the interrupted change now stands, was taken back, or never
        // reached the device.
        const RecoveryTold told = recoveryTold(**status);
        // Looked up only now, after the await; it stays empty if the device has left the list
        // meanwhile.
        std::string name;
        for (const Device& listed : store->devices())
            if (listed.id == id) name = listed.name;
        DeviceStore::trace().notice("{}: cambio interrumpido {}", Log::privately(name),
                                    told.logged);
        co_return WriteOutcome::written(std::string(told.notice));
    }
    store->setJournalFailure(journalFailure(status->error()), id);
    co_return WriteOutcome::failed(status->error());
}

}  // namespace

// An entry in the map hides the saved text, which is read only when the map has none. Text that
// fromText cannot read counts as no failure.
JournalExits DeviceStore::journalExits(const Device& device) const {
    std::optional<std::string> text;
    if (const auto it = unrecovered.get().find(device.id); it != unrecovered.get().end())
        text = it->second;
    else if (device.unit)
        text = services_.defaults.string(journalKey(*device.unit));
    const auto failure = text ? fromText<JournalFailure>(*text) : std::nullopt;
    return device.state.journalExits(failure);
}

std::optional<std::string> DeviceStore::journalFailure() const {
    const auto device = selected();
    if (!device) return std::nullopt;
    const auto failure = journalExits(*device).failure;
    if (!failure) return std::nullopt;
    return std::string(journalPrefix) + std::string(toText(*failure));
}

// Passing nullopt forgets the failure. The map is always updated; the defaults follow only if the
// device is still linked and has a unit, so without a unit the failure lasts no longer than the
// store.
void DeviceStore::setJournalFailure(std::optional<JournalFailure> failure, const std::string& id) {
    unrecovered.change([&](std::map<std::string, std::string>& entries) {
        if (failure)
            entries[id] = std::string(toText(*failure));
        else
            entries.erase(id);
    });
    const auto& all = links.get();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Link& l) { return l.device.id == id; });
    if (it == all.end() || !it->device.unit) return;
    if (failure)
        services_.defaults.setString(journalKey(*it->device.unit), std::string(toText(*failure)));
    else
        services_.defaults.remove(journalKey(*it->device.unit));
}

// Both places are tested before they are touched, so a device with nothing recorded causes no
// change.
void DeviceStore::forgetResolvedJournal(const Device& device) {
    if (!journalExits(device).forgetsFailure) return;
    if (unrecovered.get().contains(device.id))
        unrecovered.change([&](auto& entries) { entries.erase(device.id); });
    if (device.unit && services_.defaults.data(journalKey(*device.unit)))
        services_.defaults.remove(journalKey(*device.unit));
}

void DeviceStore::recoverJournal() {
    const auto device = selected();
    if (!device) return;
    const std::string id = device->id;
    change(
        std::string(journalAction), [](Device&) {}, {},
        [this, token = tasks_.get_token(), id](std::shared_ptr<Peripheral> peripheral,
                                               std::shared_ptr<DeviceWorker> worker) {
            return recovered(this, token, id, std::move(peripheral), std::move(worker));
        });
    beginAction(id, journalAction);
}

void DeviceStore::setJournalAside() {
    const auto device = selected();
    // Needs the exits to allow it, whereas recoverJournal asks only for a selected device.
    if (!device || !journalExits(*device).canSetAside) return;
    const std::string id = device->id;
    change(
        std::string(journalAction), [](Device&) {}, {},
        writing(on<JournaledDevice>([](JournaledDevice& j) { return j.setJournalAside(); })),
        [this, id] { setJournalFailure(std::nullopt, id); });
    beginAction(id, journalAction);
}

void DeviceStore::restoreOriginal() {
    const auto device = selected();
    if (!device) return;
    // A count rather than a flag, so a second restore of the same device still changes the value.
    change(
        std::string(restoreAction), [](Device&) {}, {},
        writing(on<RestorableDevice>([](RestorableDevice& r) { return r.restoreOriginal(); })),
        [this, id = device->id] { restored.change([&](auto& counts) { ++counts[id]; }); });
    beginAction(device->id, restoreAction);
}

// Marks the action as under way only if its entry is in the queue; otherwise the mark would stand
// with no write behind it.
void DeviceStore::beginAction(const std::string& id, std::string_view key) {
    const auto entries = queued.named();
    if (std::ranges::find(entries, WriteQueue<QueueItem>::Named{id, std::string(key)}) ==
        entries.end())
        return;  // the change path queued nothing
    actions.change([&](auto& underWay) { underWay[id].insert(std::string(key)); });
}

}  // namespace cobaltine
