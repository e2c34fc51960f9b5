// Around the devices rather than their settings: leaving temporary modes at quit, asking the
// Bluetooth sources for access, and what the diagnostic report reads of the selected device.
#include <atomic>
#include <chrono>
#include <semaphore>

#include "device_hid/BluetoothSource.h"
#include "device_hid/ClassicSource.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// Counts the devices still to answer; the last one to answer lets the waiting thread go. Shared
// with the jobs, which may outlive the wait.
struct Countdown {
    explicit Countdown(int devices) : left(devices) {}
    void answered() {
        if (left.fetch_sub(1) == 1) done.release();
    }
    std::atomic<int> left;
    std::counting_semaphore<1> done{0};
};

Task<std::vector<std::string>> noted(std::shared_ptr<Peripheral> device,
                                     std::shared_ptr<DeviceWorker> worker) {
    auto job = [device] { return notedReport(*device); };
    co_return co_await onDevice(*worker, std::move(job));
}

}  // namespace

void DeviceStore::leaveTemporaryModes(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    std::vector<std::size_t> leaving;
    const auto& all = links.get();
    for (std::size_t index = 0; index < all.size(); ++index)
        if (capability<TemporaryModeDevice>(*all[index].peripheral)) leaving.push_back(index);
    if (leaving.empty()) return;

    auto countdown = std::make_shared<Countdown>(static_cast<int>(leaving.size()));
    for (const std::size_t index : leaving) {
        // Absent and partial links too: each device object has its own worker.
        if (!links.get()[index].worker) {
            auto made =
                std::make_shared<DeviceWorker>(links.get()[index].peripheral->workerSuffix());
            links.change([&](std::vector<Link>& entries) { entries[index].worker = made; });
        }
        const Link& link = links.get()[index];
        auto job = [device = link.peripheral, countdown] {
            (void)capability<TemporaryModeDevice>(*device)->leaveTemporaryMode();
            countdown->answered();
        };
        if (!link.worker->post(std::move(job))) countdown->answered();
    }
    (void)countdown->done.try_acquire_until(deadline);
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

std::optional<DeviceStore::ReportSource> DeviceStore::reportSource() {
    auto device = selected();
    if (!device) return std::nullopt;
    auto link = selectedLink();
    if (!link) return std::nullopt;
    const auto found = sources.find(link->candidate.source);
    if (found == sources.end()) return std::nullopt;
    DeviceSource& source = *found->second;
    ReportSource report{.device = std::move(*device),
                        .interfaces = source.interfaces(link->candidate),
                        .controller = link->candidate.source,
                        .detection = source.detection(link->candidate),
                        .read = {}};
    for (std::string& line : unlisted())
        report.detection.push_back(std::move(line));
    // The device object is read on its own worker, made here when the link has none yet.
    auto worker = workerOf(link->device.id);
    if (!worker) worker = link->worker;
    if (!worker) worker = std::make_shared<DeviceWorker>(link->peripheral->workerSuffix());
    report.read = [device = link->peripheral, worker] { return noted(device, worker); };
    return report;
}

}  // namespace cobaltine
