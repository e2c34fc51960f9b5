// The input map of the selected device for the input editor: assignment tables, batch writes,
// snapshots and archives. None of it is queued; the caller awaits each call and gets the device's
// answer or error back. A batch write holds the write session like a drain item.
#include "peripherals/input/SoftwareKeyboard.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

bool isSoftware(const DeviceStore::Link& link) {
    return link.device.state.inputs && link.device.state.inputs->isSoftware();
}

}  // namespace

std::shared_ptr<InputMapDevice> DeviceStore::inputDevice() {
    const auto link = selectedLink();
    if (!link) return nullptr;
    if (isSoftware(*link)) {
        auto assignments =
            std::make_shared<Assignments>(keyboards->assignments(link->device.connectionKey.text));
        auto keyboard = SoftwareKeyboard::make(link->peripheral, std::move(assignments));
        if (!keyboard) return nullptr;
        return std::make_shared<SoftwareKeyboard>(std::move(*keyboard));
    }
    auto* map = capability<InputMapDevice>(*link->peripheral);
    if (!map) return nullptr;
    return std::shared_ptr<InputMapDevice>(link->peripheral, map);
}

std::shared_ptr<InputArchiveDevice> DeviceStore::archiveDevice() const {
    const auto link = selectedLink();
    if (!link || isSoftware(*link)) return nullptr;
    auto* archive = capability<InputArchiveDevice>(*link->peripheral);
    if (!archive) return nullptr;
    return std::shared_ptr<InputArchiveDevice>(link->peripheral, archive);
}

Task<std::optional<InputTable>> DeviceStore::inputTable(int set) {
    const auto map = inputDevice();
    const auto link = selectedLink();
    if (!map || !link) co_return std::nullopt;
    const auto worker = workerOf(link->device.id);
    if (!worker) co_return std::nullopt;
    auto job = [map, set] { return map->inputTable(set); };
    Result<InputTable> table = co_await onDevice(*worker, std::move(job));
    if (!table) {
        trace().notice("tabla de entradas {}: {}", set, toText(table.error()));
        co_return std::nullopt;
    }
    co_return std::move(*table);
}

Task<Result<InputResult>> DeviceStore::setInputs(std::vector<InputEntry> entries, int set) {
    const std::stop_token token = tasks_.get_token();
    const auto map = inputDevice();
    const auto link = selectedLink();
    if (!map || !link) co_return fail(PeripheralError::notSupported);
    const std::string id = link->device.id;
    if (isLocked(id, Stored::inputs)) co_return fail(PeripheralError::notSupported);
    std::vector<Stored> settings;
    if (!isSoftware(*link)) settings.push_back(Stored::inputs);

    // A drain's side-effect test would take these assignments for an effect of its own write.
    const bool isWriting = co_await beginDirectWrite(token, id, "inputs");
    if (!isWriting) co_return fail(PeripheralError::cancelled);  // the store is gone
    // A verdict recorded meanwhile (an earlier batch that failed) may lock them now.
    const bool isLockedNow = isLocked(id, Stored::inputs);
    const auto worker = isLockedNow ? nullptr : workerOf(id);
    if (!worker) {
        endDirectWrite();
        co_return fail(PeripheralError::notSupported);
    }
    const std::shared_ptr<Peripheral> device = link->peripheral;
    auto job = [map, device, entries = std::move(entries), set] {
        std::pair<Result<InputResult>, std::optional<std::string>> outcome{
            map->setInputs(entries, set), std::nullopt};
        const Result<InputResult>& written = outcome.first;
        const auto stopped = written ? written->interruption : std::optional(written.error());
        if (stopped == PeripheralError::damaged) outcome.second = journalNotice(*device);
        return outcome;
    };
    auto [result, journal] = co_await onDevice(*worker, std::move(job));
    if (token.stop_requested()) co_return result;
    endDirectWrite();
    // Refused for a journal, the device's own or its other connection's: the notice says what
    // ends it.
    if (journal) {
        auto published = notices.get();
        published[id] = std::move(*journal);
        notices.set(std::move(published));
    }
    record(result ? std::nullopt : std::optional(result.error()), settings, id);
    co_return result;
}

Task<Result<std::optional<std::vector<InputEntry>>>> DeviceStore::inputSnapshot(InputSnapshot which,
                                                                                int set) {
    const std::stop_token token = tasks_.get_token();
    std::optional<std::vector<InputEntry>> snapshot;
    const auto archive = archiveDevice();
    if (archive) {
        const auto link = selectedLink();
        const auto worker = link ? workerOf(link->device.id) : nullptr;
        if (!worker) co_return fail(PeripheralError::notSupported);
        auto job = [archive, which, set] { return archive->inputSnapshot(which, set); };
        auto read = co_await onDevice(*worker, std::move(job));
        if (!read) co_return fail(read.error());
        // The store is gone: the snapshot is the caller's, the layout nobody's.
        if (token.stop_requested()) co_return std::move(*read);
        snapshot = std::move(*read);
    }
    if (which == InputSnapshot::original) {
        // The selected device may have changed meanwhile: its layout is read now.
        const auto link = selectedLink();
        const auto map = inputDevice();
        const auto worker = link ? workerOf(link->device.id) : nullptr;
        if (map && worker) {
            const std::string id = link->device.id;
            auto job = [map] { return map->inputLayout(); };
            auto layout = co_await onDevice(*worker, std::move(job));
            if (token.stop_requested()) co_return snapshot;
            if (layout && *layout)
                update(id, [&](Device& d) { d.state.inputs = std::move(**layout); });
        }
    }
    co_return snapshot;
}

Task<Result<Bytes>> DeviceStore::inputArchive(std::vector<InputEntry> entries, int set) {
    const auto archive = archiveDevice();
    const auto link = selectedLink();
    const auto worker = archive && link ? workerOf(link->device.id) : nullptr;
    if (!worker) co_return fail(PeripheralError::notSupported);
    auto job = [archive, entries = std::move(entries), set] {
        return archive->inputArchive(entries, set);
    };
    co_return co_await onDevice(*worker, std::move(job));
}

Task<Result<std::vector<InputEntry>>> DeviceStore::inputEntries(Bytes archive, int set) {
    const auto device = archiveDevice();
    const auto link = selectedLink();
    const auto worker = device && link ? workerOf(link->device.id) : nullptr;
    if (!worker) co_return fail(PeripheralError::notSupported);
    auto job = [device, archive = std::move(archive), set] {
        return device->inputEntries(archive, set);
    };
    co_return co_await onDevice(*worker, std::move(job));
}

}  // namespace cobaltine
