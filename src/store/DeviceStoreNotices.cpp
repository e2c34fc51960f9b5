// Change notices: listening to devices that announce their own changes, gathering a burst of
// notices, reading again only what they name, rousing asleep devices, and re-examining missing
// permissions.
#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/device/NotifyingDevice.h"
#include "peripherals/policies/DeviceReading.h"
#include "runtime/JobAwaiter.h"
#include "runtime/NextAwaiter.h"
#include "runtime/Sleep.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// The gathering window: one attendance serves every notice of a burst.
constexpr Seconds window{0.15};

// The flag under this key outlives the run. It is set by the first notice gathered from a linked
// device on that connection.
std::string heardKey(const DeviceStore::Link& link) {
    return "notices.heard." + link.device.connectionKey.text;
}

}  // namespace

// Starts at most one listener per candidate and may be called again at no cost: recheckPermissions
// calls it for every link and relies on the first test to skip those already heard.
void DeviceStore::listen(const Link& link) {
    if (listeners.contains(link.candidate)) return;
    const auto& notes = link.device.state.notes;
    const bool isAsleep = std::find(notes.begin(), notes.end(), DeviceNote::asleep) != notes.end();
    // A partial link is worth hearing only when it is asleep, because its first notice is what
    // makes gather() rouse it.
    if (link.isPartial && !isAsleep) return;
    if (!isListed(link) || link.absence) return;
    if (!adopts<NotifyingDevice>(*link.peripheral)) return;
    std::stop_source listener;
    // Stored before the task is spawned, so a repeated call finds it. Copies of a stop_source
    // share one state, so the stored copy stops this very task.
    listeners.insert_or_assign(link.candidate, listener);
    spawn(services_.executor, listenTo(link, listener.get_token()), listener.get_token());
}

// Clears the tables at once instead of waiting for the task to end. A gathering task still asleep
// then finds no entry in `heard` and does nothing.
void DeviceStore::deafen(const DeviceCandidate& candidate) {
    if (const auto found = listeners.find(candidate); found != listeners.end())
        found->second.request_stop();
    listeners.erase(candidate);
    heard.erase(candidate);
    announced.erase(candidate);
}

Task<void> DeviceStore::listenTo(Link link, std::stop_token token) {
    // Cancelled, or the store is gone: whoever cancelled has cleared the tables.
    if (token.stop_requested()) co_return;
    const DeviceCandidate candidate = link.candidate;
    const std::shared_ptr<DeviceWorker> worker = workers_->of(link.peripheral);
    // The pointer needs no test here, since listen() lets through only devices that adopt
    // NotifyingDevice.
    auto askMeans = [device = link.peripheral] {
        return capability<NotifyingDevice>(*device)->noticeMeans();
    };
    const Means means = co_await onDevice(*worker, std::move(askMeans));
    if (token.stop_requested()) co_return;
    if (!means.isAvailable()) {
        // A permission is missing: tried again when the application becomes active.
        listeners.erase(candidate);
        announced.erase(candidate);
        pace();
        co_return;
    }
    // Both calls share one job, notices() first, so announces() is asked with the stream already
    // obtained.
    auto open = [device = link.peripheral] {
        auto* notifying = capability<NotifyingDevice>(*device);
        auto stream = notifying->notices();
        return std::pair{std::move(stream), notifying->announces()};
    };
    auto [stream, announcement] = co_await onDevice(*worker, std::move(open));
    if (token.stop_requested()) co_return;
    // pace() runs after `announced` is up to date, here as on the two exits that erase the entry.
    announced.insert_or_assign(candidate, announcement);
    pace();
    for (;;) {
        std::optional<ChangeNotice> notice = co_await next(stream, token);
        if (!notice) break;
        gather(*notice, candidate);
    }
    // An empty notice can also mean cancellation. In that case deafen() has already erased the
    // entries, and a newer listener may stand under the same candidate, which the erasing below
    // would remove.
    if (token.stop_requested()) co_return;
    // The device ended its stream by itself.
    listeners.erase(candidate);
    announced.erase(candidate);
    pace();
}

// The first notice opens a window and later ones merge into it without extending it. With notices
// at 0 s and 0.1 s, attend() runs once at about 0.15 s with both; one that comes after attend()
// has taken the entry opens a new window.
void DeviceStore::gather(const ChangeNotice& notice, const DeviceCandidate& candidate) {
    const auto& all = links.get();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const Link& link) { return link.candidate == candidate; });
    if (found != all.end() && found->isPartial) {
        // An asleep device that speaks has woken.
        roused.insert(candidate);
        // The notice itself is not gathered: rouse() ends in connect(), which opens partial links
        // again.
        rouse(candidate);
        return;
    }
    // Must be worked out before the insertion below, after which the candidate is always present.
    const bool isNewWindow = !heard.contains(candidate);
    const ChangeNotice merged = isNewWindow ? notice : heard.at(candidate).merging(notice);
    heard.insert_or_assign(candidate, merged);
    if (found != all.end()) {
        const std::string key = heardKey(*found);
        // A missing flag counts as not heard, so the write and the new pace happen once, not at
        // every notice.
        if (!services_.defaults.boolean(key).value_or(false)) {
            services_.defaults.setBoolean(key, true);
            pace();
        }
    }
    if (isNewWindow)
        spawn(services_.executor, gathering(candidate, tasks_.get_token()), tasks_.get_token());
}

Task<void> DeviceStore::gathering(DeviceCandidate candidate, std::stop_token token) {
    if (token.stop_requested()) co_return;
    const bool passed = co_await sleep(services_.executor, window, token);
    if (!passed) co_return;  // only the store's end cuts the window short
    co_await attend(candidate);
}

// Reads the battery first and the named capabilities second. The links can change during every
// await, so the link is looked up again by candidate before a result is shown.
Task<void> DeviceStore::attend(DeviceCandidate candidate) {
    const std::stop_token token = tasks_.get_token();
    const auto entry = heard.find(candidate);
    if (entry == heard.end()) co_return;
    // A copy, because the entry is erased before the notice is used.
    const ChangeNotice notice = entry->second;
    const auto isLive = [&](const Link& link) {
        return link.candidate == candidate && !link.absence;
    };
    const auto& all = links.get();
    const auto found = std::find_if(
        all.begin(), all.end(), [&](const Link& link) { return isLive(link) && !link.isPartial; });
    // Erased before the first await, so a notice that arrives during the reading opens its own
    // window instead of being lost.
    heard.erase(candidate);
    if (found == all.end()) co_return;
    const Link link = *found;
    // Writes run: the whole notice waits for the next window.
    const std::optional<Session::Reading> reading = session.beginReading();
    // The entry is already gone, so gather() opens a fresh window: the next try comes about 0.15 s
    // later, together with whatever was announced meanwhile.
    if (!reading) {
        gather(notice, candidate);
        co_return;
    }
    const std::shared_ptr<DeviceWorker> worker = workers_->of(link.peripheral);

    auto readBattery = [device = link.peripheral, wants = notice.battery] {
        return wants ? std::optional(device->battery()) : std::nullopt;
    };
    const auto battery = co_await onDevice(*worker, std::move(readBattery));
    if (token.stop_requested()) co_return;
    // Three layers: the battery was wanted, the reading succeeded, and it gave a level. If one is
    // missing the shown level stays, and the capabilities are still read.
    if (battery && *battery && **battery) {
        const BatteryStatus level = ***battery;
        const auto& latest = links.get();
        const auto live = std::find_if(latest.begin(), latest.end(), isLive);
        if (live != latest.end())
            update(live->device.id, [level](Device& device) { device.battery = level; });
    }
    if (notice.capabilities.empty()) co_return;

    // Serves twice: as the base that refreshed() starts from, and as the mark by which a state
    // shown meanwhile is recognised.
    const DeviceState known = link.device.state;
    auto readNoticed = [device = link.peripheral, known, capabilities = notice.capabilities] {
        return refreshed(*device, known, capabilities);
    };
    const Result<DeviceState> read = co_await onDevice(*worker, std::move(readNoticed));
    if (token.stop_requested() || !read) co_return;
    // A write, or another read that was shown meanwhile, knows better: read again later.
    const ChangeNotice again{notice.capabilities, false};
    if (!session.accepts(*reading)) {
        // `again` names the capabilities only, as the battery has been dealt with above.
        gather(again, candidate);
        co_return;
    }
    const auto& latest = links.get();
    const auto current = std::find_if(latest.begin(), latest.end(), isLive);
    if (current == latest.end() || current->device.state != known) {
        gather(again, candidate);
        co_return;
    }
    std::vector<std::string> names;
    for (const Capability capability : notice.capabilities)
        names.emplace_back(toText(capability));
    // Sorted so that the same set of capabilities gives the same log line.
    std::sort(names.begin(), names.end());
    trace().info("aviso atendido de {}: {}", Log::privately(current->device.name),
                 fmt::join(names, " "));
    if (*read != known) {
        DeviceState state = *read;
        update(current->device.id, [&state](Device& device) { device.state = std::move(state); });
    }
}

// Clears what holds the candidate back and starts the retry delay over, stopping a wait already
// running, before connect() chooses what to open.
void DeviceStore::rouse(const DeviceCandidate& candidate) {
    dozing.erase(candidate);
    drowsy.erase(candidate);
    retry.seconds = 5;
    if (retry.wait) retry.wait->request_stop();
    connect();
}

Task<void> DeviceStore::recheckPermissions() {
    // A snapshot, so the loops do not depend on the links staying unchanged while listen() spawns
    // tasks.
    const std::vector<Link> present = links.get();
    // Listeners that ended for want of a permission left no entry behind, so this starts them
    // again.
    for (const Link& link : present)
        listen(link);
    bool isLacking = false;
    // One unavailable means is enough to mark a device, and a single refresh at the end serves all
    // the marked ones.
    for (const Link& link : present) {
        const auto& means = link.device.state.means;
        const bool lacks = std::any_of(means.begin(), means.end(), [](const auto& entry) {
            return !entry.second.isAvailable();
        });
        if (!lacks) continue;
        // Its next refresh reads the whole state, with what the permission now allows.
        checked.erase(link.device.id);
        isLacking = true;
    }
    if (!isLacking) co_return;
    co_await refresh(Pace::everything);
}

}  // namespace cobaltine
