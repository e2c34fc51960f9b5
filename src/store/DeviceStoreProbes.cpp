// Setting probes: which settings of a linked device are probed, the probe items in the write
// queue, holding probing back after failures, and throwing a model's findings away.
#include <algorithm>
#include <chrono>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/DeviceNote.h"
#include "peripherals/policies/Probing.h"
#include "runtime/JobAwaiter.h"
#include "runtime/Sleep.h"
#include "store/DeviceStore.h"
#include "store/WallClock.h"

namespace cobaltine {
namespace {

// What one probe came to on the device's worker: none when it stopped before it learnt anything;
// whether a journal of the device refused its write.
struct ProbeRun {
    std::optional<Probe::Outcome> outcome;
    bool isJournalOpen = false;
    // Whether it was asked to stop (the store quits, or something the user asked waits).
    bool isAsked = false;
};

// The probe of one setting: asks whether it may run, probes on the device's worker and
// records the outcome, all but the probe itself on the main executor; records nothing once the
// store is gone (`token` stopped). The probe stops at its next step when asked (the store quits,
// or something the user asked waits); once it wrote, only after putting back what its write
// changed. Stopped so, it learnt nothing unless the device was left changed or failed.
Task<WriteOutcome> probed(DeviceStore* store, std::stop_token token, std::string id, Stored setting,
                          std::shared_ptr<Peripheral> device,
                          std::shared_ptr<DeviceWorker> worker) {
    if (!store->mayProbe(setting, id)) co_return WriteOutcome::written();
    auto job = [device, setting, stop = store->beginProbe()] {
        const JobCancellation stopping(stop);
        ProbeRun run{probeUnlessStopped(*device, setting)};
        run.isAsked = stop.stop_requested();
        if (run.outcome == Probe::Outcome::damaged)
            run.isJournalOpen = DeviceStore::isJournalOpen(*device);
        return run;
    };
    const ProbeRun run = co_await onDevice(*worker, std::move(job));
    if (token.stop_requested()) co_return WriteOutcome::silenced();
    store->endProbe();
    if (!run.outcome) {
        // Stopped for the user or the quit, it runs again as it would have; otherwise the device
        // moved under it (its own buttons), and it waits its turn again.
        if (run.isAsked)
            store->probeStopped(setting, id);
        else
            store->probeLearntNothing(setting, id);
        co_return WriteOutcome::silenced();
    }
    // Refused for a journal, which the device's own notice names: nothing learnt of the setting.
    if (run.isJournalOpen) {
        store->probeHeldBack(setting, id);
        co_return WriteOutcome::silenced();
    }
    store->record(*run.outcome, setting, id);
    if (run.outcome == Probe::Outcome::damaged)
        co_return WriteOutcome::failed(PeripheralError::damaged);
    if (run.outcome == Probe::Outcome::unrestored)
        co_return WriteOutcome::failed(SideEffect{false});
    co_return WriteOutcome::written();
}

bool isFailure(Probe::Outcome outcome) {
    return outcome == Probe::Outcome::silent || outcome == Probe::Outcome::unknown ||
           outcome == Probe::Outcome::damaged || outcome == Probe::Outcome::unrestored;
}

}  // namespace

void DeviceStore::discover(const std::string& id, bool isArrival) {
    if (isQuitting_) return;
    if (isArrival) {
        probing.erase(id);
        deferred.erase(id);
    }
    const auto& all = links.get();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Link& l) {
        return l.device.id == id && !l.absence && !l.isPartial;
    });
    if (it == all.end() || !it->device.findings) return;
    // A journal refuses every write of the device's settings: its probes wait until it is
    // recovered or set aside.
    if (isJournalNoted(it->device)) return;
    const auto index = static_cast<std::size_t>(it - all.begin());
    if (const auto deferral = deferred.find(id);
        deferral != deferred.end() && deferral->second.until > now())
        return;
    if (const auto model = it->device.model)
        (void)note(index, [&](Findings& findings, const auto&) {
            return findings.expire(*model, wallNow());
        });
    // The settings whose wait after learning nothing has ended are to be probed again.
    markWaiting(id);

    const Device& device = links.get()[index].device;
    std::set<Stored> candidates;
    for (const auto& [setting, lock] : device.state.locks(device.findings, version()))
        if (lock == Lock::checking && !probing[id].contains(setting)) candidates.insert(setting);
    if (candidates.empty()) return;
    probing[id].insert(candidates.begin(), candidates.end());
    for (const Stored& setting : device.state.probingOrder(candidates))
        queued.add(probeItem(id, setting), id, probeKey(setting),
                   WriteQueue<QueueItem>::Priority::background);
    drain();
}

DeviceStore::QueueItem DeviceStore::probeItem(const std::string& id, const Stored& setting) {
    QueueItem item;
    item.write = [this, token = tasks_.get_token(), id, setting](
                     std::shared_ptr<Peripheral> peripheral, std::shared_ptr<DeviceWorker> worker) {
        return probed(this, token, id, setting, std::move(peripheral), std::move(worker));
    };
    item.confirm = [] {};
    return item;
}

std::stop_token DeviceStore::beginProbe() {
    probeUnderWay_.emplace();
    if (isQuitting_) probeUnderWay_->request_stop();
    return probeUnderWay_->get_token();
}

void DeviceStore::stopProbeUnderWay() {
    if (probeUnderWay_) probeUnderWay_->request_stop();
}

void DeviceStore::probeStopped(const Stored& setting, const std::string& id) {
    if (isQuitting_) {
        if (const auto it = probing.find(id); it != probing.end()) it->second.erase(setting);
        return;
    }
    queued.putBack(probeItem(id, setting), id, probeKey(setting));
}

void DeviceStore::probeLearntNothing(const Stored& setting, const std::string& id) {
    if (const auto it = probing.find(id); it != probing.end()) it->second.erase(setting);
    if (isQuitting_) return;
    Deferral& wait = unlearnt[id][setting];
    ++wait.failures;
    if (wait.failures >= Probe::unlearntTries) {
        // Rests until the next start.
        wait.until = MonotonicClock::TimePoint::max();
    } else {
        const auto seconds = Probe::wait(wait.failures);
        wait.until = MonotonicClock::deadline(now(), Seconds{seconds});
        spawn(services_.executor, probeAgainAfter(id, seconds, tasks_.get_token()),
              tasks_.get_token());
    }
    markWaiting(id);
}

Task<void> DeviceStore::probeAgainAfter(std::string id, double seconds, std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    const bool passed = co_await sleep(services_.executor, Seconds{seconds}, token);
    if (!passed) co_return;
    discover(id, false);
}

bool DeviceStore::endProbeWaits(const std::vector<Stored>& settings, const std::string& id) {
    const auto it = unlearnt.find(id);
    if (it == unlearnt.end()) return false;
    bool isEnded = false;
    for (const Stored& setting : settings)
        isEnded = it->second.erase(setting) > 0 || isEnded;
    if (!isEnded) return false;
    if (it->second.empty()) unlearnt.erase(it);
    markWaiting(id);
    return true;
}

void DeviceStore::markWaiting(const std::string& id) {
    // While a write the user asked for waits or runs on the device, the waits go on past their
    // end: a setting locked again under a queued write of it would have the write dropped. The
    // drain looks again once the user's write ends.
    const bool isUsersWriteDue =
        queued.hasOrdinary(id) ||
        (writing_ && writing_->device == id && !writing_->key.starts_with(probeKeyPrefix));
    std::set<std::string> names;
    if (const auto it = unlearnt.find(id); it != unlearnt.end())
        for (const auto& [setting, wait] : it->second)
            if (wait.until > now() || isUsersWriteDue) names.insert(setting.name());
    const auto& all = links.get();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Device& device = all[index].device;
        if (device.id != id || !device.findings || device.findings->waiting == names) continue;
        // Published, never saved: the marks last for this run only.
        links.change(
            [&](std::vector<Link>& entries) { entries[index].device.findings->waiting = names; });
    }
}

void DeviceStore::probeHeldBack(const Stored& setting, const std::string& id) {
    const auto it = probing.find(id);
    if (it == probing.end()) return;
    it->second.erase(setting);
    for (const auto& dropped : queued.dropKeys(probeKeyPrefix, id))
        std::erase_if(it->second,
                      [&](const Stored& other) { return probeKey(other) == dropped.key; });
}

bool DeviceStore::mayProbe(const Stored& setting, const std::string& id) {
    const auto deferral = deferred.find(id);
    if (deferral == deferred.end() || deferral->second.until <= now()) return true;
    if (const auto it = probing.find(id); it != probing.end()) it->second.erase(setting);
    return false;
}

void DeviceStore::record(Probe::Outcome outcome, const Stored& setting, const std::string& id) {
    if (const auto it = probing.find(id); it != probing.end()) it->second.erase(setting);
    (void)endProbeWaits({setting}, id);
    const auto& all = links.get();
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Link& l) { return l.device.id == id; });
    if (it == all.end()) return;
    if (isFailure(outcome)) {
        const int failures = (deferred.contains(id) ? deferred[id].failures : 0) + 1;
        deferred[id] =
            Deferral{failures, MonotonicClock::deadline(now(), Seconds{Probe::wait(failures)})};
    }
    (void)note(
        static_cast<std::size_t>(it - all.begin()), [&](Findings& findings, const auto& hasMeans) {
            return findings.record(outcome, setting, version(), wallNow(), hasMeans(setting));
        });
}

bool DeviceStore::isJournalNoted(const Device& device) {
    return std::ranges::any_of(device.state.notes, device_note::isAboutJournal);
}

void DeviceStore::probeAfterJournal(const std::string& id) {
    // The failures counted while the journal refused every write say nothing of the settings.
    deferred.erase(id);
    discover(id, false);
}

bool DeviceStore::canRediscover() const {
    const auto device = selected();
    return device && device->model && device->findings;
}

void DeviceStore::rediscover() {
    const auto device = selected();
    if (!device) return;
    const auto& all = links.get();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const Link& l) { return l.device.id == device->id; });
    if (it == all.end() || !it->device.findings || !it->device.model) return;
    if (!verdicts->forget(*it->device.model)) return;
    unlearnt.erase(device->id);
    const auto index = static_cast<std::size_t>(it - all.begin());
    // Published at once, saved by the first outcome that changes them.
    links.change([&](std::vector<Link>& entries) { entries[index].device.findings = Findings{}; });
    discover(device->id, true);
}

}  // namespace cobaltine
