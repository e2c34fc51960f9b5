/*
 * Derives what the views show from the list of links and keeps the records behind it. devices()
 * filters the links and merges units, selected() chooses among the result, and selectedLink(),
 * isBusy() and notice() build on that choice, so a change to the listing rule reaches them too.
 * The answered map decides whether a sleeping device is still listed; remember() fills and prunes
 * it. update() edits one device's record and also reacts when a journal note disappears. No locks
 * are taken, as the store is confined to the main executor.
 */
#include "store/DeviceStore.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "peripherals/policies/Presence.h"
#include "peripherals/policies/Shown.h"

namespace cobaltine {
namespace {

// What identifies a device across candidates: its unit, its vendor, and its model name when the
// driver knows the model.
Presence::Trace traceOf(const DeviceStore::Device& device) {
    return Presence::Trace{device.unit, device.vendorID,
                           device.isKnown ? std::optional(device.name) : std::nullopt};
}

}  // namespace

// Members are initialised in declaration order: keyboards, startedAt and verdicts read the
// parameter before it is moved into services_, while selection_ and writesEnded_ must read
// services_ after that. Reordering the fields in the header could make one of them read a
// moved-from value.
DeviceStore::DeviceStore(Services services)
    : keyboards(SoftwareKeyboards::make(services.executor, services.defaults, services.keyMapping)),
      startedAt(services.executor.clock().now()),
      verdicts(services.verdicts),
      services_(std::move(services)),
      selection_(registrar, services_.defaults.string(selectionKey)),
      writesEnded_(services_.executor) {}

const std::string& DeviceStore::version() {
    static const std::string version = COBALTINE_VERSION;
    return version;
}

const Log& DeviceStore::trace() {
    static const Log log("deteccion");
    return log;
}

void DeviceStore::setSelection(std::optional<std::string> selection) {
    // Saved on every assignment, changed or not.
    if (selection)
        services_.defaults.setString(selectionKey, *selection);
    else
        services_.defaults.remove(selectionKey);
    // Moved last, since the save above still reads the value. Defaults itself skips the file write
    // when the value is equal and already saved.
    selection_.set(std::move(selection));
}

bool DeviceStore::isAsleep(const Link& link) {
    const auto& notes = link.device.state.notes;
    // The note alone is not enough: a link whose whole state was read does not count as asleep,
    // even when it carries the note.
    return link.isPartial &&
           std::find(notes.begin(), notes.end(), DeviceNote::asleep) != notes.end();
}

bool DeviceStore::isListed(const Link& link) const {
    return answered.get().contains(link.candidate) || !isAsleep(link);
}

std::vector<DeviceStore::Device> DeviceStore::devices() const {
    std::vector<Device> records;
    for (const Link& link : links.get())
        if (isListed(link)) records.push_back(link.device);
    // A unit seen over several connections is listed once, over its best one.
    return UnitKey::entries(
        records, [](const Device& device) { return device.unit; },
        [](const Device& device) { return device.connection; });
}

std::optional<DeviceStore::Device> DeviceStore::selected() const {
    std::vector<Device> listed = devices();
    std::vector<std::string> ids;
    ids.reserve(listed.size());
    for (const Device& device : listed)
        ids.push_back(device.id);
    // Choosing never writes the selection: a saved device that is not listed now is chosen
    // again when it returns.
    const auto id = Shown::choose(ids, selection_.get(), std::string(legacyPrefix));
    if (!id) return std::nullopt;
    const auto it = std::find_if(listed.begin(), listed.end(),
                                 [&](const Device& device) { return device.id == *id; });
    if (it == listed.end()) return std::nullopt;
    return std::move(*it);
}

std::optional<DeviceStore::Link> DeviceStore::selectedLink() const {
    const auto device = selected();
    if (!device) return std::nullopt;
    for (const Link& link : links.get())
        if (link.device.id == device->id) return link;
    return std::nullopt;
}

bool DeviceStore::isBusy() const {
    const auto link = selectedLink();
    if (!link) return false;
    return switching.get().contains(link->device.id) || link->absence.has_value();
}

std::optional<std::string> DeviceStore::notice() const {
    const auto device = selected();
    if (!device) return std::nullopt;
    const auto& pending = notices.get();
    const auto it = pending.find(device->id);
    if (it == pending.end()) return std::nullopt;
    return it->second;
}

std::vector<FileNotice> DeviceStore::fileNotices() const {
    std::vector<FileNotice> all;
    for (const FileFault& fault : services_.defaults.faults())
        all.push_back(FileNotice{fault, std::nullopt});
    for (const auto& [model, notices] : findingFaults.get())
        all.insert(all.end(), notices.begin(), notices.end());
    return all;
}

std::vector<std::string> DeviceStore::unlisted() const {
    std::vector<std::string> lines;
    for (const Link& link : links.get())
        if (!isListed(link))
            lines.push_back(fmt::format("receiver without peripheral: {:X}:{:X} {}",
                                        link.candidate.vendorID, link.candidate.productID,
                                        link.candidate.source));
    return lines;
}

void DeviceStore::publishIdle(const std::optional<std::string>& name) {
    const auto& all = links.get();
    // While any link is listed, idle keeps its old value.
    if (std::any_of(all.begin(), all.end(), [&](const Link& link) { return isListed(link); }))
        return;
    // Every link is unlisted here, so a candidate passes when it has no link at all.
    for (const DeviceCandidate& candidate : candidates) {
        // Example: of two candidates, A has an asleep link and never answered, and B has no link.
        // A is resting and skipped; B makes the status unresponsive, under `name` when given, else
        // under B's own name. When all candidates rest, or there are none, the status is noDevice.
        const bool isResting = std::any_of(all.begin(), all.end(), [&](const Link& link) {
            return link.candidate == candidate && isAsleep(link) &&
                   !answered.get().contains(candidate);
        });
        if (!isResting) {
            idle.set(Status::unresponsive(name.value_or(candidate.name)));
            return;
        }
    }
    idle.set(Status::noDevice());
}

void DeviceStore::remember(const Link& link) {
    answered.change([&](auto& entries) { entries.insert_or_assign(link.candidate, link.device); });
    // The traces are copied out first, so erasing from answered in the loop below does not disturb
    // what superseded() compares.
    std::unordered_map<DeviceCandidate, Presence::Trace> traces;
    for (const auto& [candidate, device] : answered.get())
        traces.emplace(candidate, traceOf(device));
    // The same device answered elsewhere before (its cable, then its receiver): only the newest
    // answer stays.
    for (const DeviceCandidate& other :
         Presence::superseded(traces, traceOf(link.device), link.candidate))
        answered.change([&](auto& entries) { entries.erase(other); });
}

void DeviceStore::update(const std::string& id, const std::function<void(Device&)>& change) {
    const auto& all = links.get();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const Link& link) { return link.device.id == id; });
    if (it == all.end()) return;
    const auto index = static_cast<std::size_t>(it - all.begin());
    // Read before the change runs, as the changed record alone cannot tell whether a journal note
    // has just gone.
    const bool wasJournalNoted = isJournalNoted(it->device);
    Device changed = it->device;
    change(changed);
    // links notifies on every assignment, so this comparison is what keeps an unchanged record
    // from waking the views. That is why the edit is made on a copy; the index then finds the
    // entry in the mutable list.
    if (changed != it->device)
        links.change([&](std::vector<Link>& entries) { entries[index].device = changed; });
    forgetResolvedJournal(changed);
    if (wasJournalNoted && !isJournalNoted(changed)) probeAfterJournal(changed.id);
}

DeviceStore::Absence DeviceStore::absence(bool isAfterWrite) {
    // Incremented before use, so the first absence gets serial 1, and 0 remains the serial of a
    // default Absence.
    return Absence{now(), ++absences_, isAfterWrite};
}

}  // namespace cobaltine
