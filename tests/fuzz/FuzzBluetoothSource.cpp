// Feeds the Bluetooth LE source's event handling what a peripheral sends: battery levels, PnP
// IDs, vendor notifications, empty values, failed discoveries and notification states, late and
// early, cut from the input. Each step is an operation byte, a length byte and that many bytes.
// Nothing may read out of bounds or abort; the source's announcements stay sorted and unique.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "device_hid/BluetoothSource.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;

namespace {

// Aborts instead of using assert, so the check also works in builds with NDEBUG, and the fuzzer
// records the abort as a crash with its input.
void check(bool condition) {
    if (!condition) std::abort();
}

// The source's queue, run by the fuzzer's own thread: posts first, then timers due.
class FuzzQueue final : public Executor {
  public:
    ~FuzzQueue() override { close(); }
    void post(Job job) override { jobs_.push_back(std::move(job)); }
    TimerId setTimer(MonotonicClock::TimePoint at, Job job) override {
        // Keyed by due time and then id, so the map's first entry is the next timer due. Timers
        // for the same moment run in the order they were set, and the unique id keeps them from
        // replacing each other.
        timers_.emplace(std::pair{at, next_}, std::move(job));
        return next_++;
    }
    void cancelTimer(TimerId timer) override {
        // The id is the second half of the key, so finding it takes a full scan. An id that has
        // already fired or never existed removes nothing.
        std::erase_if(timers_, [&](const auto& entry) { return entry.first.second == timer; });
    }
    [[nodiscard]] const MonotonicClock& clock() const override { return clock_; }
    [[nodiscard]] bool isCurrent() const override { return owner_ == std::this_thread::get_id(); }

    void run() {
        // The step limit stops a job that keeps posting itself from hanging the fuzzer. Whatever
        // is left stays queued for the next run.
        for (int steps = 0; steps < 10000; ++steps) {
            if (!jobs_.empty()) {
                // The job is taken out of the queue before it is called, because it may itself
                // post jobs or set and cancel timers.
                Job job = std::move(jobs_.front());
                jobs_.pop_front();
                job();
                continue;
            }
            if (timers_.empty() || timers_.begin()->first.first > clock_.now()) return;
            Job job = std::move(timers_.begin()->second);
            timers_.erase(timers_.begin());
            job();
        }
    }
    // Moves time from one due timer to the next instead of jumping, so each job sees its own due
    // time on the clock. With timers at 1 s and 3 s, advancing from 0 by 2 s runs the first at 1
    // s, stops at 2 s and leaves the second waiting.
    void advance(Seconds span) {
        const auto target = MonotonicClock::deadline(clock_.now(), span);
        run();
        while (!timers_.empty() && timers_.begin()->first.first <= target) {
            clock_.advanceTo(timers_.begin()->first.first);
            run();
        }
        clock_.advanceTo(target);
        run();
    }

  private:
    StepClock clock_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::deque<Job> jobs_;
    std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers_;
    TimerId next_ = 1;
};

const BluetoothService fuzzService{.service = "F000AA00-0451-4000-B000-000000000000",
                                   .write = "F000AA01-0451-4000-B000-000000000000",
                                   .notify = "F000AA02-0451-4000-B000-000000000000"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto queue = std::make_shared<FuzzQueue>();
    auto central = std::make_shared<SimulatedCentral>(queue);
    auto backend = std::make_shared<SimulatedHidBackend>();
    SimulatedPeripheral peripheral;
    peripheral.identifier = "p";
    peripheral.name = "Razer Fuzz";
    peripheral.address = 0x0102030405;
    peripheral.vendorID = 0x1532;
    peripheral.productID = 0x0001;
    peripheral.services = {"1812", "180F", "180A", fuzzService.service};
    peripheral.vendor = fuzzService;
    central->add(peripheral);

    BluetoothProfile profile;
    profile.vendorIDs = {0x1532};
    profile.service = fuzzService;
    auto source = std::make_shared<BluetoothSource>(std::vector<BluetoothProfile>{profile},
                                                    std::nullopt, central, backend);
    std::vector<DeviceCandidate> announced;
    source->start([&](std::vector<DeviceCandidate> list) {
        // Sorting comes first: it brings equal candidates together, so the neighbour comparison
        // below is enough to find duplicates.
        check(std::is_sorted(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.id < b.id; }));
        check(std::adjacent_find(list.begin(), list.end()) == list.end());
        announced = std::move(list);
    });
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, PeripheralKind::mouse));
    // Drains the start and the arrival of the node, so the input acts on a source that has already
    // handled them.
    queue->run();

    const std::string characteristics[] = {"2A19", "2A50", fuzzService.notify, "2A4D"};
    const BluetoothCentral::Failure failure{"CBErrorDomain", 3};
    std::size_t offset = 0;
    while (offset + 2 <= size) {
        const std::uint8_t operation = data[offset];
        // The length is capped by what is left: a length byte of 200 with 5 bytes remaining takes
        // 5. Zero gives an empty value, and a single byte at the end of the input is ignored.
        const std::size_t length = std::min<std::size_t>(data[offset + 1], size - offset - 2);
        const Bytes value(data + offset + 2, data + offset + 2 + length);
        offset += 2 + length;
        // The low two bits pick the characteristic, the next three the action, and the top two
        // serve as flags in some actions. For example, 0x91 picks \"2A50\" and action 4 with bit 7
        // set, a failed notification state.
        const std::string& characteristic = characteristics[operation % 4];
        switch ((operation >> 2) % 8) {
            case 0: source->updatedValue("p", characteristic, value, std::nullopt); break;
            case 1: source->updatedValue("p", characteristic, std::nullopt, failure); break;
            case 2: source->discoveredServices("p", failure); break;
            case 3:
                source->discoveredCharacteristics(
                    "p", operation & 0x80 ? fuzzService.service : "180F",
                    operation & 0x40 ? std::optional(failure) : std::nullopt);
                break;
            case 4:
                source->updatedNotificationState(
                    "p", characteristic, operation & 0x80 ? std::optional(failure) : std::nullopt);
                break;
            // An empty value advances half a second; otherwise the first byte counts in steps of
            // 0.05 s, up to 12.75 s for 255.
            case 5: queue->advance(Seconds{value.empty() ? 0.5 : value.front() * 0.05}); break;
            case 6: central->disconnect("p"); break;
            case 7: central->notify("p", {value}); break;
        }
        queue->run();
    }
    // Gives timers still pending after the last step, such as retries or timeouts, 30 simulated
    // seconds to fire before the source is destroyed.
    queue->advance(Seconds{30});
    return 0;
}
