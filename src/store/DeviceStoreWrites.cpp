// The write road of the store: the change path that shows and queues a change, and the drain
// that writes the queued items one at a time, reads each device back once its last item is done,
// and publishes the state it read with the device's notice.
#include <algorithm>
#include <utility>

#include "peripherals/policies/DeviceReading.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// The ordinary write: the operation on the device's worker.
Task<WriteOutcome> performed(std::shared_ptr<Peripheral> device,
                             std::shared_ptr<DeviceWorker> worker,
                             DeviceStore::Operation operation) {
    auto job = [device, operation = std::move(operation)] { return operation(*device); };
    const cobaltine::Status status = co_await onDevice(*worker, std::move(job));
    co_return WriteOutcome::of(status);
}

bool contains(const std::vector<Stored>& settings, const Stored& key) {
    return std::find(settings.begin(), settings.end(), key) != settings.end();
}

}  // namespace

DeviceStore::Write DeviceStore::writing(Operation operation) {
    return [operation = std::move(operation)](std::shared_ptr<Peripheral> device,
                                              std::shared_ptr<DeviceWorker> worker) {
        return performed(std::move(device), std::move(worker), operation);
    };
}

void DeviceStore::change(const std::string& key, const std::function<void(Device&)>& apply,
                         const std::vector<Stored>& locking, Write write,
                         std::function<void()> then) {
    const auto link = selectedLink();
    if (!link) return;
    const Device device = link->device;
    const auto locks = device.state.locks(device.findings, version());
    for (const Stored& setting : locking)
        if (locks.contains(setting)) return;

    update(device.id, apply);
    const auto& all = links.get();
    const auto shown = std::find_if(all.begin(), all.end(),
                                    [&](const Link& l) { return l.device.id == device.id; });
    const DeviceState& state = shown != all.end() ? shown->device.state : device.state;
    // Values of settings the device does not keep are remembered once their write succeeded.
    std::vector<std::pair<Stored, Chosen>> values;
    for (const Stored& setting : locking)
        if (state.transient.contains(setting))
            if (auto value = state.chosen(setting)) values.emplace_back(setting, std::move(*value));

    QueueItem item;
    item.write = std::move(write);
    item.confirm = [this, then = std::move(then), values = std::move(values),
                    connection = device.connectionKey.text] {
        if (then) then();
        remember(values, connection);
    };
    item.settings = locking;
    queued.add(std::move(item), device.id, key);
    // What the user asked goes before every probe not begun, and the one under way stops.
    stopProbeUnderWay();
    drain();
}

void DeviceStore::endActions(const std::string& id) {
    if (actions.get().contains(id)) actions.change([&](auto& entries) { entries.erase(id); });
}

bool DeviceStore::isUnderWay(const std::string& id, std::string_view key) const {
    const auto it = actions.get().find(id);
    return it != actions.get().end() && it->second.contains(std::string(key));
}

void DeviceStore::drain() {
    if (session.beginWriting())
        spawn(services_.executor, draining(tasks_.get_token()), tasks_.get_token());
}

void DeviceStore::endWriting() {
    session.endWriting();
    writesEnded_.notify();
}

std::shared_ptr<DeviceWorker> DeviceStore::workerOf(const std::string& id) {
    const auto& all = links.get();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Link& link = all[index];
        if (link.device.id != id || link.absence) continue;
        if (link.worker) return link.worker;
        auto worker = std::make_shared<DeviceWorker>(link.peripheral->workerSuffix());
        links.change([&](std::vector<Link>& entries) { entries[index].worker = worker; });
        return worker;
    }
    return nullptr;
}

Task<void> DeviceStore::draining(std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    // The notices published with each device's read-back.
    std::map<std::string, std::string>& table = unpublished_;
    // Whether the last item handled was written.
    bool isWritten = false;
    for (;;) {
        // A direct write the user asked for goes before the probes.
        if (directWaiting_ > 0 && !queued.hasOrdinary() && !queued.isEmpty()) {
            endWriting();
            co_return;
        }
        // Among the probes, those of the device on screen first.
        const auto shown = selected();
        auto next = queued.next(shown ? std::optional(shown->id) : std::nullopt);
        if (!next) {
            table.clear();
            if (!actions.get().empty()) actions.set({});
            endWriting();
            co_return;
        }
        const std::string id = next->device;
        const std::string key = next->key;
        QueueItem item = std::move(next->item);
        const bool isProbe = key.starts_with(probeKeyPrefix);

        const auto& all = links.get();
        const auto live = std::find_if(
            all.begin(), all.end(), [&](const Link& l) { return l.device.id == id && !l.absence; });
        if (live == all.end()) {
            if (switching.get().contains(id))
                switching.change([&](std::set<std::string>& ids) { ids.erase(id); });
            if (!queued.hasPending(id)) endActions(id);
            continue;
        }
        const auto worker = workerOf(id);
        // The link as the item found it: its device object serves the write and the read-back.
        const Link link = *std::find_if(
            all.begin(), all.end(), [&](const Link& l) { return l.device.id == id && !l.absence; });
        const std::shared_ptr<Peripheral> device = link.peripheral;
        writing_ = WriteQueue<QueueItem>::Named{id, key};

        const auto locks = link.device.state.locks(link.device.findings, version());
        std::vector<Stored> unproven;
        if (link.device.findings)
            for (const Stored& setting : item.settings)
                if (!(*link.device.findings)[setting]) unproven.push_back(setting);
        // Settings without a verdict are tested for side effects, except around a profile
        // switch, which changes everything.
        const bool isTested = !unproven.empty() && !contains(item.settings, Stored::activeProfile);
        std::optional<DeviceState> before;
        if (isTested) {
            auto job = [device] { return state(*device); };
            auto read = co_await onDevice(*worker, std::move(job));
            if (token.stop_requested()) co_return;  // the store is gone
            if (read) before = std::move(*read);
        }

        const bool isLocked = std::any_of(item.settings.begin(), item.settings.end(),
                                          [&](const Stored& s) { return locks.contains(s); });
        if (isLocked || (isTested && !before)) {
            isWritten = false;
        } else {
            const WriteOutcome outcome = co_await item.write(device, worker);
            if (token.stop_requested()) co_return;
            if (outcome.isWritten()) {
                item.confirm();
                if (auto written = outcome.writtenNotice()) table[id] = std::move(*written);
                if (!isTested) {
                    record(std::nullopt, item.settings, id);
                } else {
                    auto job = [device, settings = item.settings, before = *before] {
                        return sideEffect(settings, *device, before);
                    };
                    const auto effect = co_await onDevice(*worker, std::move(job));
                    if (token.stop_requested()) co_return;
                    // A state after the write that could not be read proves nothing: the
                    // setting gets no verdict from it.
                    if (effect && !*effect) {
                        record(std::nullopt, item.settings, id);
                    } else if (effect) {
                        table[id] = notice(**effect);
                        recordSideEffect(unproven, id);
                    }
                }
                isWritten = true;
            } else if (outcome.isSilenced()) {
                isWritten = false;
            } else {
                if (const auto error = outcome.error()) {
                    std::string key = notice(*error);
                    // A probe changed nothing the user asked for: its notice tells what the
                    // device showed, not that a change was refused.
                    if (*error == PeripheralError::damaged && !isProbe) {
                        auto job = [device] { return journalNotice(*device); };
                        auto elsewhere = co_await onDevice(*worker, std::move(job));
                        if (token.stop_requested()) co_return;
                        if (elsewhere) key = std::move(*elsewhere);
                    }
                    table[id] = std::move(key);
                    record(*error, item.settings, id);
                } else if (const auto effect = outcome.sideEffect()) {
                    table[id] = isProbe ? std::string(probeUnrestoredNotice) : notice(*effect);
                }
                isWritten = false;
            }
        }

        writing_.reset();
        // What the user wrote, whatever it came to, is no longer waited for by a probe: one
        // still without a verdict is probed again behind it, as is one whose wait ended while
        // the user's write was due.
        if (!isProbe && (endProbeWaits(item.settings, id) || unlearnt.contains(id)))
            discover(id, false);
        // The read-back waits for the device's last queued item; after what the user asked, only
        // for the last one the user asked, as the probes behind it may take long. Once the store
        // quits nobody is left to see what it would publish, and the quit waits for the drain.
        const auto isFollowed = [&] {
            return isProbe ? queued.hasPending(id) : queued.hasOrdinary(id);
        };
        if (isFollowed() || isQuitting_) continue;
        auto job = [device] { return state(*device); };
        auto read = co_await onDevice(*worker, std::move(job));
        if (token.stop_requested()) co_return;
        if (switching.get().contains(id))
            switching.change([&](std::set<std::string>& ids) { ids.erase(id); });
        const auto& now = links.get();
        if (std::none_of(now.begin(), now.end(),
                         [&](const Link& l) { return l.candidate == link.candidate; }))
            continue;
        if (!read) {
            queued.drop(id);
            endActions(id);
            leave(link, isWritten);
            continue;
        }
        // An item queued during the read: its own read-back publishes.
        if (isFollowed()) continue;
        generation.set(generation.get() + 1);
        update(id, [&](Device& d) { d.state = std::move(*read); });
        auto published = notices.get();
        if (const auto entry = table.find(id); entry != table.end()) {
            published[id] = entry->second;
            table.erase(entry);
        } else if (!isProbe) {
            // What the user asked went well. A probe's read-back keeps the notice the user's
            // last write left: that write had a read-back of its own.
            published.erase(id);
        }
        notices.set(std::move(published));
        endActions(id);
        reapply(id);
    }
}

}  // namespace cobaltine
