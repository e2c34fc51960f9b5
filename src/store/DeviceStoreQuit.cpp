// Around the devices rather than their settings: leaving temporary modes at quit, asking the
// Bluetooth sources for access, and what the diagnostic report reads of the selected device.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "device_hid/BluetoothSource.h"
#include "device_hid/ClassicSource.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// Counts the devices still to answer; the last one to answer calls `onDone`. Shared with the
// jobs, which may outlive the wait.
struct Countdown {
    Countdown(int devices, std::function<void()> onDone)
        : left(devices), onDone(std::move(onDone)) {}
    void answered() {
        if (left.fetch_sub(1) == 1 && onDone) onDone();
    }
    [[nodiscard]] bool isDone() const { return left.load() == 0; }

    std::atomic<int> left;
    const std::function<void()> onDone;  // on the thread of the last answer
};

// Asks every device of `links` to leave its temporary mode, all at once, each on its own worker.
std::shared_ptr<Countdown> askToLeave(const std::vector<DeviceStore::Link>& links,
                                      std::function<void()> onDone) {
    auto countdown = std::make_shared<Countdown>(static_cast<int>(links.size()), std::move(onDone));
    for (const DeviceStore::Link& link : links) {
        auto job = [device = link.peripheral, countdown] {
            (void)capability<TemporaryModeDevice>(*device)->leaveTemporaryMode();
            countdown->answered();
        };
        if (!link.worker->post(std::move(job))) countdown->answered();
    }
    return countdown;
}

Task<std::vector<std::string>> noted(std::shared_ptr<Peripheral> device,
                                     std::shared_ptr<DeviceWorker> worker) {
    auto job = [device] { return notedReport(*device); };
    co_return co_await onDevice(*worker, std::move(job));
}

// What the diagnostic report asks the link's source, read off the main executor.
struct Detected {
    std::vector<HIDInterface> interfaces;
    std::vector<std::string> detection;
};

}  // namespace

std::vector<DeviceStore::Link> DeviceStore::temporaryModeLinks() {
    std::vector<Link> leaving;
    for (std::size_t index = 0; index < links.get().size(); ++index) {
        if (!capability<TemporaryModeDevice>(*links.get()[index].peripheral)) continue;
        // Absent and partial links too: each device object has its own worker.
        if (!links.get()[index].worker) {
            auto made =
                std::make_shared<DeviceWorker>(links.get()[index].peripheral->workerSuffix());
            links.change([&](std::vector<Link>& entries) { entries[index].worker = made; });
        }
        leaving.push_back(links.get()[index]);
    }
    return leaving;
}

Task<void> DeviceStore::quit(double seconds) {
    const std::stop_token token = tasks_.get_token();
    const auto deadline = MonotonicClock::deadline(now(), Seconds{seconds});
    // Heard on the main executor when the last device has answered; the jobs hold it weakly, as
    // they may answer after this task ended.
    const auto left = std::make_shared<Signal>(services_.executor);
    const std::vector<Link> leaving = temporaryModeLinks();
    auto onLeft = [executor = services_.executor.weak(), signal = std::weak_ptr<Signal>(left)] {
        executor.post([signal] {
            if (const auto alive = signal.lock()) alive->notify();
        });
    };
    const auto countdown = leaving.empty() ? nullptr : askToLeave(leaving, std::move(onLeft));
    // The devices leave their modes and the drain writes at the same time: the two waits share
    // one time limit.
    while (countdown && !countdown->isDone()) {
        const bool woken = co_await left->wait(token, deadline);
        if (!woken) co_return;  // the time passed, or the store is gone
    }
    while (!session.beginReading()) {
        const bool woken = co_await writesEnded_.wait(token, deadline);
        if (!woken) co_return;
    }
}

bool DeviceStore::leaveTemporaryModes(double seconds) {
    const std::vector<Link> leaving = temporaryModeLinks();
    if (leaving.empty()) return true;
    // Shared with the jobs, which may answer after this wait gave up.
    struct Answered {
        std::mutex lock;
        std::condition_variable changed;
        bool isDone = false;
    };
    const auto answered = std::make_shared<Answered>();
    // The jobs hold the countdown.
    askToLeave(leaving, [answered] {
        {
            const std::lock_guard guard(answered->lock);
            answered->isDone = true;
        }
        answered->changed.notify_all();
    });
    std::unique_lock guard(answered->lock);
    return answered->changed.wait_for(guard, std::chrono::duration<double>(seconds),
                                      [&] { return answered->isDone; });
}

void DeviceStore::requestBluetooth() {
    for (const auto& [id, source] : sources)
        if (auto* bluetooth = dynamic_cast<BluetoothSource*>(source.get())) {
            bluetooth->requestAccess();
            break;
        }
    for (const auto& [id, source] : sources)
        if (auto* classic = dynamic_cast<ClassicSource*>(source.get())) classic->accessRequested();
}

BluetoothSource::Access DeviceStore::bluetoothAccess() const {
    for (const auto& [id, source] : sources)
        if (const auto* bluetooth = dynamic_cast<const BluetoothSource*>(source.get()))
            return bluetooth->access();
    return BluetoothSource::Access::undetermined;
}

Task<std::optional<DeviceStore::ReportSource>> DeviceStore::reportSource() {
    const std::stop_token token = tasks_.get_token();
    auto device = selected();
    if (!device) co_return std::nullopt;
    auto link = selectedLink();
    if (!link) co_return std::nullopt;
    const auto found = sources.find(link->candidate.source);
    if (found == sources.end()) co_return std::nullopt;
    std::vector<std::string> unlistedLines = unlisted();
    // The device object is read on its own worker, made here when the link has none yet.
    auto worker = workerOf(link->device.id);
    if (!worker) worker = link->worker;
    if (!worker) worker = std::make_shared<DeviceWorker>(link->peripheral->workerSuffix());

    auto ask = [source = found->second, candidate = link->candidate] {
        return Detected{source->interfaces(candidate), source->detection(candidate)};
    };
    Detected detected = co_await offMain(std::move(ask));
    if (token.stop_requested()) co_return std::nullopt;  // the store is gone

    ReportSource report{.device = std::move(*device),
                        .interfaces = std::move(detected.interfaces),
                        .controller = link->candidate.source,
                        .detection = std::move(detected.detection),
                        .read = {}};
    for (std::string& line : unlistedLines)
        report.detection.push_back(std::move(line));
    report.read = [device = link->peripheral, worker] { return noted(device, worker); };
    co_return report;
}

}  // namespace cobaltine
