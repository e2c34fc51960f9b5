// Refresh: keeping the batteries and states of linked devices current, at a pace that depends
// on whether the user watches; and waking up after the computer slept.
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "peripherals/policies/DeviceReading.h"
#include "runtime/JobAwaiter.h"
#include "runtime/Sleep.h"
#include "store/DeviceStore.h"

namespace cobaltine {
Task<void> DeviceStore::refresh(Pace pace) {
    const std::stop_token token = tasks_.get_token();
    // Other passes and arrivals may change `links` at every read: the pass walks a copy and
    // finds its link again by candidate.
    const std::vector<Link> copy = links.get();
    // The devices read whole: their probes and kept choices begin once every device of the pass
    // was read, as the writes they start hold back every reading until they end.
    std::vector<std::string> taken;
    for (const Link& link : copy) {
        if (link.absence || link.isPartial) continue;
        const Refresh::Plan planned =
            pace == Pace::everything ? Refresh::Plan::everything() : plan(link, std::nullopt);
        if (planned.isIdle()) continue;
        const std::string id = link.device.id;
        const std::shared_ptr<DeviceWorker> worker = workers_->of(link.peripheral);

        std::optional<std::optional<BatteryStatus>> battery = link.device.battery;
        bool isGone = false;
        if (planned.battery) {
            auto read = [device = link.peripheral] { return device->battery(); };
            const Result<std::optional<BatteryStatus>> reading =
                co_await onDevice(*worker, std::move(read));
            if (token.stop_requested()) co_return;
            if (reading) {
                sampled.insert_or_assign(id, now());
                battery = *reading;
            } else if (isUnreachable(reading.error())) {
                isGone = true;
            } else {
                // The device answered, only not with a battery: it stays, with its last one.
                battery.reset();
            }
        }
        const auto& current = links.get();
        const bool isPresent = std::any_of(current.begin(), current.end(), [&](const Link& other) {
            return other.candidate == link.candidate;
        });
        if (!isPresent) continue;
        if (isGone) {
            leave(link, false);
            continue;
        }
        if (battery) {
            const std::optional<BatteryStatus> level = *battery;
            update(id, [level](Device& device) { device.battery = level; });
        }
        if (!planned.state) continue;

        const auto lastChecked = checked.find(id);
        const auto cost = costs.find(id);
        const Refresh::Step step =
            lastChecked == checked.end()
                ? Refresh::Step::whole
                : Refresh::step(lastChecked->second, now(), cost == costs.end() ? 0 : cost->second);
        const std::optional<Session::Reading> reading = session.beginReading();
        if (!reading) continue;  // no state is read while writes run
        if (step == Refresh::Step::whole) {
            if (co_await readWhole(link, *reading, now(), token)) taken.push_back(id);
            if (token.stop_requested()) co_return;
            continue;
        }
        // Between whole reads only the frequent capabilities are read, to see whether anything
        // changed; that reading is never shown.
        const DeviceState known = link.device.state;
        auto readFrequent = [device = link.peripheral, known, capabilities = planned.capabilities] {
            return refreshed(*device, known, capabilities);
        };
        const Result<DeviceState> frequent = co_await onDevice(*worker, std::move(readFrequent));
        if (token.stop_requested()) co_return;
        if (!frequent) unanswered.insert(id);
        const bool isChanged = frequent && Refresh::needsWhole(known, *frequent);
        const bool isWanted = isChanged || unanswered.contains(id);
        if (!isWanted || !session.accepts(*reading)) continue;
        if (co_await readWhole(link, *reading, now(), token)) taken.push_back(id);
        if (token.stop_requested()) co_return;
    }
    for (const std::string& id : taken) {
        discover(id, false);
        reapply(id);
    }
    connect();
    this->pace();
}

Task<bool> DeviceStore::readWhole(Link link, Session::Reading reading,
                                  MonotonicClock::TimePoint started, std::stop_token token) {
    const std::string id = link.device.id;
    const std::shared_ptr<DeviceWorker> worker = workers_->of(link.peripheral);
    auto read = [device = link.peripheral] { return state(*device); };
    Result<DeviceState> whole = co_await onDevice(*worker, std::move(read));
    if (token.stop_requested()) co_return false;
    if (!whole) {
        unanswered.insert(id);
        co_return false;
    }
    // A write ran or began meanwhile: what was read may be older than what was written.
    if (!session.accepts(reading)) co_return false;
    if (unanswered.erase(id) > 0) silenced.erase(id);
    costs.insert_or_assign(id, secondsBetween(started, now()));
    checked.insert_or_assign(id, now());
    // Published only onto the link of the device that was read: another device may have
    // arrived at the same source and address meanwhile, under the same id.
    const auto& current = links.get();
    const auto found = std::find_if(current.begin(), current.end(), [&](const Link& other) {
        return other.candidate == link.candidate;
    });
    if (found != current.end() && found->device.state != *whole) {
        DeviceState state = std::move(*whole);
        update(id, [&state](Device& device) { device.state = std::move(state); });
    }
    co_return true;
}

std::optional<ChangeNotice> DeviceStore::trusted(const Link& link) const {
    const bool isHeard =
        services_.defaults.boolean("notices.heard." + link.device.connectionKey.text)
            .value_or(false);
    if (!isHeard) return std::nullopt;
    const auto found = announced.find(link.candidate);
    if (found == announced.end()) return std::nullopt;
    return found->second;
}

Refresh::Plan DeviceStore::plan(const Link& link, std::optional<double> batteryAge) const {
    const std::string& id = link.device.id;
    double age = std::numeric_limits<double>::infinity();  // never read: long ago
    if (batteryAge) {
        age = *batteryAge;
    } else if (const auto found = sampled.find(id); found != sampled.end()) {
        age = secondsBetween(found->second, now());
    }
    const bool hasGaps = unanswered.contains(id) || !link.device.state.unreadable.empty();
    return Refresh::plan(isWatched.get(), trusted(link), age, hasGaps);
}

void DeviceStore::pace() {
    if (isWatched.get()) {
        for (const Link& link : links.get()) {
            if (link.absence || link.isPartial) continue;
            // A battery age of 0: what the device needs beyond what it tells by itself.
            if (plan(link, 0).isIdle()) continue;
            if (!watcher) {
                std::stop_source stop;
                spawn(services_.executor, watch(stop.get_token()), stop.get_token());
                watcher = std::move(stop);
            }
            return;
        }
    }
    if (watcher) watcher->request_stop();
    watcher.reset();
}

Task<void> DeviceStore::watch(std::stop_token token) {
    for (;;) {
        // Also the check after a pass: the store may have gone during it.
        if (token.stop_requested()) co_return;
        const bool passed = co_await sleep(services_.executor, Seconds{5}, token);
        if (!passed) co_return;
        co_await refresh(Pace::planned);
    }
}

void DeviceStore::setWatched(bool value) {
    const bool old = isWatched.get();
    isWatched.set(value);
    if (old == value) return;
    if (value) {
        // Listeners start again, so what a device announces is asked afresh.
        const std::vector<Link> present = links.get();
        for (const Link& link : present) {
            const auto listener = listeners.find(link.candidate);
            if (listener == listeners.end()) continue;
            listener->second.request_stop();
            listeners.erase(link.candidate);
            heard.erase(link.candidate);
            announced.erase(link.candidate);
            listen(link);
        }
        spawn(services_.executor, hurried(tasks_.get_token()), tasks_.get_token());
    }
    pace();
}

Task<void> DeviceStore::hurried(std::stop_token token) {
    if (token.stop_requested()) co_return;
    co_await hurry();
}

Task<void> DeviceStore::hurry() {
    dozing.clear();
    drowsy.clear();
    opening.change([](Opening& opening) { opening.reset(); });
    retry.seconds = 5;
    if (retry.wait) retry.wait->request_stop();
    co_await refresh(Pace::everything);
}

}  // namespace cobaltine
