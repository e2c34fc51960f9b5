// Discovery: starting the sources, the background loop, and the candidate update that runs on
// every report of a source.
#include <algorithm>
#include <utility>

#include "runtime/Sleep.h"
#include "store/DeviceStore.h"

namespace cobaltine {

DeviceStore::~DeviceStore() {
    // A report still on its way finds no store; the sources go first, so none reports again.
    alive_->store = nullptr;
    sources.clear();
    // Every task ends at its next wait without touching the store.
    tasks_.request_stop();
    stopProbeUnderWay();
    if (retry.wait) retry.wait->request_stop();
    if (watcher) watcher->request_stop();
    for (auto& [candidate, listener] : listeners)
        listener.request_stop();
}

void DeviceStore::start() {
    startedAt = now();
    std::map<std::string, std::shared_ptr<DeviceSource>> table;
    // Two sources with one id: the first keeps it, the later one is never started.
    for (std::shared_ptr<DeviceSource>& source : services_.sources())
        if (source) table.emplace(source->id(), std::move(source));
    sources = table;
    for (const auto& [id, source] : table) {
        // Sources report on their own threads: the list is handed to the main executor, where it
        // reaches the store only while the store lives.
        source->start([executor = services_.executor.weak(), alive = alive_,
                       id](std::vector<DeviceCandidate> reported) {
            executor.post([alive, id, reported = std::move(reported)]() mutable {
                DeviceStore* store = alive->store;
                if (!store) return;
                store->discovered.insert_or_assign(id, std::move(reported));
                store->update();
            });
        });
    }
    spawn(services_.executor, backgroundLoop(tasks_.get_token()), tasks_.get_token());
}

Task<void> DeviceStore::backgroundLoop(std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    for (;;) {
        // The period counts from the end of the previous tick.
        const bool passed = co_await sleep(services_.executor, Seconds{180}, token);
        if (!passed) co_return;
        co_await refresh(Pace::planned);
        if (token.stop_requested()) co_return;
        if (onTick) {
            Task<void> tick = onTick();
            co_await std::move(tick);
            if (token.stop_requested()) co_return;
        }
    }
}

Task<void> DeviceStore::refreshSoon(std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    const bool passed = co_await sleep(services_.executor, Seconds{2}, token);
    if (!passed) co_return;
    co_await refresh(Pace::everything);
}

void DeviceStore::update() {
    std::vector<DeviceCandidate> merged;
    for (const auto& [id, reported] : discovered)
        merged.insert(merged.end(), reported.begin(), reported.end());
    std::stable_sort(
        merged.begin(), merged.end(),
        [](const DeviceCandidate& a, const DeviceCandidate& b) { return a.id < b.id; });

    // Every report starts the backoff again; a pending retry is cancelled and stays in the field
    // as no wait.
    retry.seconds = 5;
    if (retry.wait) retry.wait->request_stop();

    const bool changed = merged != candidates;
    if (changed && !links.get().empty())
        spawn(services_.executor, refreshSoon(tasks_.get_token()), tasks_.get_token());
    if (changed) {
        dozing.clear();
        drowsy.clear();
    }
    candidates = merged;
    // A keyboard whose candidate is gone took its nodes along: nothing more is written for it.
    keyboards->detachUnlisted(merged);
    opening.change([&](Opening& opening) { opening.keep(merged); });
    const auto isPresent = [&](const DeviceCandidate& candidate) {
        return std::find(merged.begin(), merged.end(), candidate) != merged.end();
    };
    std::vector<DeviceCandidate> gone;
    for (const auto& [candidate, device] : answered.get())
        if (!isPresent(candidate)) gone.push_back(candidate);
    for (const DeviceCandidate& candidate : gone)
        answered.change([&](auto& entries) { entries.erase(candidate); });

    // A vanished candidate's link is only marked absent; the grace period decides the rest.
    const std::vector<Link> present = links.get();
    for (const Link& link : present)
        if (!isPresent(link.candidate)) leave(link, false);

    if (merged.empty() && links.get().empty()) idle.set(Status::noDevice());
    connect();
}

}  // namespace cobaltine
