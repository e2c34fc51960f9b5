// What a write's outcome teaches the model's findings, the notice a failed write shows, the
// notices of findings files that cannot be read or saved, and the side-effect test of settings
// whose behaviour the model has not proven yet.
#include <algorithm>
#include <chrono>

#include "peripherals/device/JournaledDevice.h"
#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/Probing.h"
#include "store/DeviceStore.h"
#include "store/WallClock.h"

namespace cobaltine {

// Feeds the results of writes into the findings of a device's model and words the notices that
// follow. record and recordSideEffect find the link by device id and hand note() an edit; note()
// applies it to a copy, and only if the edit reports a change puts the copy into the links and
// saves it when there is a model. The result of the save goes to mended or tell, which keep
// findingFaults. The index must be valid in the current links. The journal notices and sideEffect
// question the device itself and leave the findings alone.
bool DeviceStore::note(std::size_t index, const FindingsChange& change) {
    const Link& link = links.get()[index];
    if (!link.device.findings) return false;
    Findings findings = *link.device.findings;
    // Copied, because `link` refers into the links, which are changed below before the model is
    // used.
    const auto means = link.device.state.means;
    const auto model = link.device.model;
    // A setting without an entry counts as lacking its means.
    const auto hasMeans = [&](const Stored& setting) {
        const auto it = means.find(setting);
        return it != means.end() && it->second.isAvailable();
    };
    if (!change(findings, hasMeans)) return false;
    links.change([&](std::vector<Link>& entries) { entries[index].device.findings = findings; });
    // A failed save leaves the findings changed in memory for the run; the next change saves
    // again.
    if (model) {
        // The waits after learning nothing last for this run only.
        Findings kept = findings;
        kept.waiting.clear();
        const auto saved = verdicts->save(kept, *model);
        if (saved)
            mended(model->text());
        else
            tell(model->text(), FileNotice{saved.error(), links.get()[index].device.name});
    }
    // Tells that the findings changed, whether or not the save succeeded.
    return true;
}

// Keeps at most one read notice and one save notice per model, the newest of each kind. With a
// save notice listed, a read fault is appended as [save, read] and sorted to [read, save]; a
// further save fault then replaces only the second.
void DeviceStore::tell(const std::string& model, const FileNotice& notice) {
    const FileFault& fault = notice.fault;
    const std::string file = fault.file.filename().string();
    if (fault.isSave()) {
        trace().notice("{} of {} could not be saved; the findings are kept for this run", file,
                       Log::privately(notice.device.value_or("")));
    } else {
        const std::string kept =
            fault.keptAs ? "kept as " + *fault.keptAs : std::string("not kept aside");
        trace().notice("{} of {} does not read ({}): its findings start empty, the file is {}",
                       file, Log::privately(notice.device.value_or("")), toText(fault.error), kept);
    }
    auto all = findingFaults.get();
    auto& notices = all[model];
    std::erase_if(notices, [&](const FileNotice& n) { return n.fault.isSave() == fault.isSave(); });
    notices.push_back(notice);
    // A read's comes first.
    std::stable_sort(notices.begin(), notices.end(), [](const FileNotice& a, const FileNotice& b) {
        return !a.fault.isSave() && b.fault.isSave();
    });
    findingFaults.set(std::move(all));
}

// Called after every successful save, so it returns without a log line or a change unless a save
// notice is standing. A read notice stays, since saving does not undo that the file could not be
// read.
void DeviceStore::mended(const std::string& model) {
    const auto& all = findingFaults.get();
    const auto found = all.find(model);
    if (found == all.end()) return;
    const auto& notices = found->second;
    const auto unsaved = std::find_if(notices.begin(), notices.end(),
                                      [](const FileNotice& n) { return n.fault.isSave(); });
    if (unsaved == notices.end()) return;
    // Logged before the change, because `unsaved` points into the list that is about to be edited.
    trace().notice("{} is saved again", unsaved->fault.file.filename().string());
    findingFaults.change([&](auto& faults) {
        auto& kept = faults[model];
        std::erase_if(kept, [](const FileNotice& n) { return n.fault.isSave(); });
        // A model without notices leaves the map, so no empty list remains under its name.
        if (kept.empty()) faults.erase(model);
    });
}

// `write` holds the error of the write and is empty when there was none. A device that has gone,
// or that has no findings, teaches nothing.
void DeviceStore::record(std::optional<PeripheralError> write, const std::vector<Stored>& settings,
                         const std::string& id) {
    const auto& all = links.get();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Link& l) { return l.device.id == id; });
    if (it == all.end() || !it->device.findings) return;
    const bool changed = note(
        static_cast<std::size_t>(it - all.begin()), [&](Findings& findings, const auto& hasMeans) {
            bool any = false;
            // The call stands to the left of `|| any` so that it runs for every setting. The other
            // way round, a change at the first of three settings would leave the other two
            // unrecorded.
            for (const Stored& setting : settings)
                any = findings.record(write, setting, wallNow(), hasMeans(setting)) || any;
            return any;
        });
    // Settings that lost their verdict are probed again.
    if (changed) discover(id, false);
}

// Works as record() does but starts no new probing, which is why the result of note() is dropped.
void DeviceStore::recordSideEffect(const std::vector<Stored>& settings, const std::string& id) {
    const auto& all = links.get();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Link& l) { return l.device.id == id; });
    if (it == all.end()) return;
    (void)note(
        static_cast<std::size_t>(it - all.begin()), [&](Findings& findings, const auto& hasMeans) {
            bool any = false;
            for (const Stored& setting : settings)
                any = findings.recordSideEffect(setting, version(), wallNow(), hasMeans(setting)) ||
                      any;
            return any;
        });
}

std::string DeviceStore::notice(SideEffect effect) {
    return effect.isRestored ? "change.sideEffect" : "change.unrestored";
}

// Errors without words of their own share the notice of a rejected change.
std::string DeviceStore::notice(PeripheralError error) {
    switch (error) {
        case PeripheralError::stale:
            return "change.stale";
        case PeripheralError::invalidValue:
            return "change.invalid";
        case PeripheralError::damaged:
            return "change.damaged";
        case PeripheralError::hostControlled:
            return "change.hostControlled";
        case PeripheralError::asleep:
            return "device.asleep";
        default:
            return "change.rejected";
    }
}

std::optional<std::string> DeviceStore::elsewhereNotice(Peripheral& device) {
    JournaledDevice* journaled = capability<JournaledDevice>(device);
    if (!journaled) return std::nullopt;
    const auto own = journaled->journalState();
    // Speaks only when the device's own journal was read and is empty. An own journal that is
    // pending or unreadable, or whose state cannot be had, gives no notice from here.
    if (!own || !std::holds_alternative<Journal::None>(*own)) return std::nullopt;
    const auto elsewhere = journaled->journalElsewhere();
    if (!elsewhere || !*elsewhere) return std::nullopt;
    return **elsewhere == Connection::wired ? "change.elsewhere.wired"
                                            : "change.elsewhere.wireless";
}

// The device's own journal comes before one on the other connection. If its state cannot be read,
// elsewhereNotice asks for it once more and stays silent if that fails too.
std::optional<std::string> DeviceStore::journalNotice(Peripheral& device) {
    JournaledDevice* journaled = capability<JournaledDevice>(device);
    if (!journaled) return std::nullopt;
    const auto own = journaled->journalState();
    if (own && std::holds_alternative<Journal::Pending>(*own)) return "change.journalPending";
    if (own && std::holds_alternative<Journal::Unreadable>(*own)) return "change.journalUnreadable";
    return elsewhereNotice(device);
}

// Unlike elsewhereNotice, this still asks about the other connection when the own state cannot be
// read. If neither can be read, the journal counts as not open.
bool DeviceStore::isJournalOpen(Peripheral& device) {
    JournaledDevice* journaled = capability<JournaledDevice>(device);
    if (!journaled) return false;
    const auto own = journaled->journalState();
    if (own && !std::holds_alternative<Journal::None>(*own)) return true;
    const auto elsewhere = journaled->journalElsewhere();
    return elsewhere && *elsewhere;
}

// Has three kinds of answer: an error when the test proves nothing, an empty optional when nothing
// else moved, and a SideEffect when something did, telling whether it could be put back.
Result<std::optional<SideEffect>> DeviceStore::sideEffect(const std::vector<Stored>& settings,
                                                          Peripheral& device,
                                                          const DeviceState& before) {
    const auto after = state(device);
    if (!after) return fail(after.error());
    // A profile, stage or DPI picked on the device's own buttons meanwhile, by a write that moves
    // none of them, is the user's: never put back, and the write's own effect cannot be told
    // from it. It proves nothing.
    const bool isPicking = std::ranges::any_of(settings, [](const Stored& key) {
        return key == Stored::pointer(PointerSetting::dpi) || key == Stored::inputs ||
               movesDPI(key);
    });
    if (!isPicking && isMovedByUser(before, *after, false)) return fail(PeripheralError::stale);
    // Compares with the state before the write, leaving out the settings just written. If a
    // brightness write also moved the idle lighting, only the latter would count as disturbed and
    // be put back.
    const auto disturbed = after->unexpected(before, settings);
    if (disturbed.empty()) return std::optional<SideEffect>{};
    // The free function: the store's own settle() settles opened links.
    const auto settled = cobaltine::settle(device, disturbed, before);
    // The settled state is compared again, so only a full return counts as restored. A failed
    // settle gives isRestored false, which notice() words as "change.unrestored", and not an
    // error.
    return std::optional(SideEffect{settled && settled->unexpected(before, settings).empty()});
}

}  // namespace cobaltine
