// Around the devices rather than their settings: leaving temporary modes at quit, asking the
// Bluetooth sources for access, and what the diagnostic report reads of the selected device.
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

// The devices still to answer; the last one to answer calls `onDone`. Shared with the jobs,
// which may outlive the wait.
class Countdown {
  public:
    Countdown(std::vector<std::string> devices, std::function<void()> onDone)
        : devices_(std::move(devices)),
          answered_(devices_.size(), false),
          left_(devices_.size()),
          onDone_(std::move(onDone)) {}

    // The device at `index` answered. Any thread.
    void answered(std::size_t index) {
        bool isLast = false;
        {
            const std::lock_guard guard(lock_);
            answered_[index] = true;
            isLast = --left_ == 0;
        }
        changed_.notify_all();
        if (isLast && onDone_) onDone_();
    }
    [[nodiscard]] bool isDone() const {
        const std::lock_guard guard(lock_);
        return left_ == 0;
    }
    // Waits on the calling thread, at most `seconds` of real time, for every answer; true when
    // they all came.
    [[nodiscard]] bool awaitAll(double seconds) const {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::duration<double>(seconds),
                                 [&] { return left_ == 0; });
    }
    // Those that have not answered yet, in the order they were asked.
    [[nodiscard]] std::vector<QuitOutcome::Open> notAnswered() const {
        std::vector<QuitOutcome::Open> open;
        const std::lock_guard guard(lock_);
        for (std::size_t index = 0; index < devices_.size(); ++index)
            if (!answered_[index])
                open.push_back({QuitOutcome::Open::Kind::leaving, devices_[index], {}});
        return open;
    }

  private:
    const std::vector<std::string> devices_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<bool> answered_;
    std::size_t left_;
    const std::function<void()> onDone_;  // on the thread of the last answer
};

// Asks every device of `links` to leave its temporary mode, all at once, each on its own worker.
std::shared_ptr<Countdown> askToLeave(const std::vector<DeviceStore::Link>& links,
                                      std::function<void()> onDone) {
    std::vector<std::string> devices;
    for (const DeviceStore::Link& link : links)
        devices.push_back(link.device.id);
    auto countdown = std::make_shared<Countdown>(std::move(devices), std::move(onDone));
    for (std::size_t index = 0; index < links.size(); ++index) {
        auto job = [device = links[index].peripheral, countdown, index] {
            (void)capability<TemporaryModeDevice>(*device)->leaveTemporaryMode();
            countdown->answered(index);
        };
        if (!links[index].worker->post(std::move(job))) countdown->answered(index);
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

Task<QuitOutcome> DeviceStore::quit(double seconds) {
    const std::stop_token token = tasks_.get_token();
    const auto deadline = MonotonicClock::deadline(now(), Seconds{seconds});
    isQuitting_ = true;
    stopProbeUnderWay();
    // The probes not begun yet: the findings they would teach serve no later run that could not
    // probe again, and each would hold the quit for a write and two reads of its device.
    for (const auto& dropped : queued.dropKeys(probeKeyPrefix))
        if (const auto it = probing.find(dropped.device); it != probing.end())
            std::erase_if(it->second,
                          [&](const Stored& setting) { return probeKey(setting) == dropped.key; });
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
    // What is open when the time passed: the devices not left, then the writes not made.
    const auto leftOpen = [&] {
        QuitOutcome outcome;
        if (countdown) outcome.open = countdown->notAnswered();
        if (token.stop_requested()) return outcome;  // the store is gone
        if (writing_)
            outcome.open.push_back(
                {QuitOutcome::Open::Kind::writing, writing_->device, writing_->key});
        for (const auto& entry : queued.named())
            outcome.open.push_back({QuitOutcome::Open::Kind::queued, entry.device, entry.key});
        return outcome;
    };
    // The devices leave their modes and the drain writes at the same time: the two waits share
    // one time limit.
    while (countdown && !countdown->isDone()) {
        const bool woken = co_await left->wait(token, deadline);
        if (!woken) co_return leftOpen();  // the time passed, or the store is gone
    }
    while (!session.beginReading()) {
        const bool woken = co_await writesEnded_.wait(token, deadline);
        if (!woken) co_return leftOpen();
    }
    co_return QuitOutcome{};
}

QuitOutcome DeviceStore::leaveTemporaryModes(double seconds) {
    const std::vector<Link> leaving = temporaryModeLinks();
    if (leaving.empty()) return {};
    // The jobs hold the countdown, and may answer after this wait gave up.
    const auto countdown = askToLeave(leaving, nullptr);
    if (countdown->awaitAll(seconds)) return {};
    return QuitOutcome{countdown->notAnswered()};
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
