// Settling: bringing the opened links of one location into the store, counting failures towards
// giving up, letting devices that answer asleep rest, and retrying with a doubling backoff.
#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "peripherals/device/RestorableDevice.h"
#include "peripherals/policies/Refresh.h"
#include "runtime/JobAwaiter.h"
#include "runtime/Sleep.h"
#include "store/DeviceStore.h"

namespace cobaltine {
std::string DeviceStore::wakeKey(const DeviceCandidate& candidate) {
    return fmt::format("notices.woke.{:X}:{:X}", candidate.vendorID, candidate.productID);
}

bool DeviceStore::isLinked(const DeviceCandidate& candidate) const {
    const auto& all = links.get();
    return std::any_of(all.begin(), all.end(), [&](const Link& link) {
        return isSameInterface(link.candidate, candidate) && !link.absence;
    });
}

bool DeviceStore::isPartial(const DeviceCandidate& candidate) const {
    const auto& all = links.get();
    return std::any_of(all.begin(), all.end(), [&](const Link& link) {
        return isSameInterface(link.candidate, candidate) && link.isPartial;
    });
}

bool DeviceStore::isResting(const DeviceCandidate& candidate) const {
    const auto since = dozing.find(candidate);
    if (since == dozing.end()) return false;
    // A model that wakes by itself says so with a change notice: it rests until roused.
    const bool wakes = services_.defaults.boolean(wakeKey(candidate)).value_or(false);
    return secondsBetween(since->second, now()) < Refresh::rest(isWatched.get(), wakes);
}

void DeviceStore::settle(Probed probed) {
    for (const auto& [model, notice] : probed.unreadable)
        tell(model, notice);
    for (const auto& [candidate, isLasting] : probed.failed)
        opening.change([&](Opening& opening) { opening.failed(candidate, isLasting); });

    for (const Link& link : probed.links) {
        const DeviceCandidate& candidate = link.candidate;
        int drowsiness = 0;
        if (isAsleep(link))
            drowsiness = ++drowsy[candidate];
        else
            drowsy.erase(candidate);
        // The second asleep answer in a row lets the candidate rest; each further one moves the
        // start of the rest on.
        if (drowsiness >= 2)
            dozing.insert_or_assign(candidate, now());
        else
            dozing.erase(candidate);
        if (roused.erase(candidate) > 0 && !link.isPartial)
            services_.defaults.setBoolean(wakeKey(candidate), true);
    }

    for (Link& link : probed.links) {
        const DeviceCandidate& candidate = link.candidate;
        // The candidate vanished while it was being opened.
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            continue;
        bool isAdopted = false;
        if (isLinked(candidate)) {
            // Only a full link replaces a live one, and only a partial one.
            if (!isPartial(candidate) || link.isPartial) continue;
            isAdopted = true;
        } else if (!link.isPartial) {
            isAdopted = true;
        } else {
            // A partial link of a device that answered before shows what it answered, without
            // a battery that may be stale, and with what was read now.
            const auto known = answered.get().find(candidate);
            if (known != answered.get().end()) {
                Device record = known->second;
                record.battery.reset();
                record.state = link.device.state;
                link.device = std::move(record);
            }
        }
        if (isAdopted) {
            opening.change([&](Opening& opening) { opening.opened(candidate); });
            remember(link);
        }
        if (!isListed(link))
            trace().notice("{} {}: no se lista, nada ha contestado detrás", candidate.source,
                           Log::privately(candidate.name));
        trace().notice("{}: enlazado a los {:.1f} s del arranque", Log::privately(candidate.name),
                       secondsBetween(startedAt, now()));
        const bool asksRestorable = !link.isPartial && adopts<RestorableDevice>(*link.peripheral);
        const std::shared_ptr<Peripheral> device = link.peripheral;
        const std::string id = link.device.id;
        arrive(std::move(link));
        if (asksRestorable)
            spawn(services_.executor,
                  askRestorable(device, id, generation.get(), tasks_.get_token()),
                  tasks_.get_token());
    }

    std::vector<Link> sorted = links.get();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Link& a, const Link& b) { return a.candidate.id < b.candidate.id; });
    const bool isReordered =
        !std::equal(sorted.begin(), sorted.end(), links.get().begin(), links.get().end(),
                    [](const Link& a, const Link& b) { return a.candidate == b.candidate; });
    if (isReordered) links.set(std::move(sorted));
    publishIdle(std::nullopt);
}

Task<void> DeviceStore::askRestorable(std::shared_ptr<Peripheral> device, std::string id, int noted,
                                      std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    const std::shared_ptr<DeviceWorker> worker = workers_->of(device);
    auto ask = [device] { return capability<RestorableDevice>(*device)->canRestore(); };
    const Result<bool> answer = co_await onDevice(*worker, std::move(ask));
    if (token.stop_requested() || !answer) co_return;
    // A read-back or a queued write knows better than this answer.
    if (generation.get() != noted || queued.hasPending(id)) co_return;
    const bool canRestore = *answer;
    update(id, [canRestore](Device& record) {
        // Whatever the device answers, no restore is offered beside a journal that is pending or
        // unreadable: the restore would refuse to write until it is recovered or set aside.
        const bool isJournalUnsettled = std::ranges::any_of(record.state.notes, [](DeviceNote n) {
            return n == DeviceNote::journalPending || n == DeviceNote::journalUnreadable;
        });
        record.state.canRestore = canRestore && !isJournalUnsettled;
    });
}

void DeviceStore::retryLater() {
    const bool isWaiting = std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) {
        return !(isLinked(c) && !isPartial(c)) && !opening.get().isGivenUp(c) && !isResting(c);
    });
    if (!isWaiting) return;
    // Nobody watches: the chain ends after the 40 s wait.
    if (!isWatched.get() && retry.seconds >= 60) return;
    if (retry.wait && !retry.wait->stop_requested()) return;
    std::stop_source wait;
    spawn(services_.executor, retryAfter(retry.seconds, wait.get_token()), wait.get_token());
    retry.seconds = std::min(retry.seconds * 2, 60);
    retry.wait = std::move(wait);
}

Task<void> DeviceStore::retryAfter(int seconds, std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    const bool passed = co_await sleep(services_.executor, Seconds{seconds}, token);
    if (!passed) co_return;
    retry.wait.reset();
    connect();
}

}  // namespace cobaltine
