#pragma once
// A DeviceStore on a manual executor, with defaults and findings in a temporary folder, a fake
// key mapping and no sources; and small builders of links.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/files/FindingFiles.h"
#include "store/DeviceStore.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/FakeKeyMapping.h"
#include "tests/support/FakeDevice.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::testing {

// Awaits a store task and keeps its value.
template <class T>
Task<void> into(Task<T> task, std::shared_ptr<std::optional<T>> out) {
    T value = co_await std::move(task);
    *out = std::move(value);
}

struct StoreFixture {
    TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>(folder.root() / "config");
    std::shared_ptr<FindingFiles> findings = std::make_shared<FindingFiles>(folder.store());
    FakeKeyMapping keyMapping;
    // What the store's source factory builds when discovery starts.
    std::vector<std::shared_ptr<DeviceSource>> sources;
    std::unique_ptr<DeviceStore> store = makeStore();

    // Runs the main executor until the write drain has ended, waiting in real time for the
    // device workers; false when it did not end within a few seconds.
    bool runDrain() {
        return executor.runUntil([&] { return store->session.beginReading().has_value(); },
                                 Seconds{5});
    }

    // Whether nothing waits in the write queue and no drain runs.
    [[nodiscard]] bool isIdle() {
        return store->queued.isEmpty() && store->session.beginReading().has_value();
    }
    // Runs the store until it is idle, waiting in real time for the device workers; false when
    // it was not idle within 20 s. A probe that learnt nothing as the device moved under it waits
    // before its next try: the clock moves to the end of each such wait in turn, until none is
    // left but the rests until the next start.
    bool drained() {
        for (;;) {
            if (!executor.runUntil([&] { return isIdle(); }, Seconds{20})) return false;
            const std::optional<Seconds> wait = nextProbeWait();
            if (!wait) return true;
            executor.advance(*wait);
        }
    }
    // How long until the first wait of a probe that learnt nothing ends; none when no probe
    // waits so (those resting until the next start do not count).
    [[nodiscard]] std::optional<Seconds> nextProbeWait() {
        const auto now = executor.clock().now();
        std::optional<MonotonicClock::TimePoint> next;
        for (const auto& [id, waits] : store->unlearnt)
            for (const auto& [setting, wait] : waits)
                if (wait.until > now && wait.until != MonotonicClock::TimePoint::max() &&
                    (!next || wait.until < *next))
                    next = wait.until;
        if (!next) return std::nullopt;
        return std::chrono::duration_cast<Seconds>(*next - now);
    }

    // A new store on the same defaults, as after a restart.
    std::unique_ptr<DeviceStore> makeStore() {
        return std::make_unique<DeviceStore>(DeviceStore::Services{
            executor, *defaults, findings, [this] { return sources; }, keyMapping});
    }

    // Runs the executor until no location is being opened; devices open on real threads, so this
    // waits for their answers in real time (a few seconds at most). False when it timed out.
    bool settled() {
        return executor.runUntil([&] { return store->inFlight.empty(); }, Seconds{5});
    }
    // Runs a store task to its end, waiting in real time (at most `within`) for the device's
    // worker; none when it did not end in time.
    template <class T>
    std::optional<T> run(Task<T> task, Seconds within = Seconds{5}) {
        auto out = std::make_shared<std::optional<T>>();
        spawn(executor, into(std::move(task), out));
        executor.runUntil([&] { return out->has_value(); }, within);
        return std::move(*out);
    }
    // Moves the clock one second at a time, letting every opening that starts finish before the
    // clock moves on.
    void step(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            executor.advance(Seconds{1});
            settled();
        }
    }
};

// What a link is made of, with the fields the listing rules look at.
struct LinkShape {
    std::string source = "hid";
    std::int64_t location = 20;
    std::optional<int> slot{};
    std::uint64_t candidate = 0;  // the candidate id; the location when 0
    std::string name = "Mouse";
    int vendor = 0x1532;
    int product = 0x0001;
    std::optional<Connection> connection = Connection::wired;
    std::optional<std::string> serial{};  // the unit's serial; no unit when none
    bool isKnown = true;
    bool isPartial = false;
    bool isAsleep = false;  // the state notes say asleep
};

inline DeviceCandidate candidateOf(const LinkShape& shape) {
    return DeviceCandidate{
        .id = shape.candidate ? shape.candidate : static_cast<std::uint64_t>(shape.location),
        .source = shape.source,
        .location = shape.location,
        .slot = shape.slot,
        .vendorID = shape.vendor,
        .productID = shape.product,
        .name = shape.name};
}

inline DeviceStore::Link linkOf(const LinkShape& shape) {
    DeviceStore::Link link;
    link.candidate = candidateOf(shape);
    link.peripheral = std::make_shared<FakeDevice<>>();
    link.worker = std::make_shared<DeviceWorker>(".device");
    link.isPartial = shape.isPartial;
    DeviceStore::Device& device = link.device;
    device.id = shape.source + "." + link.candidate.address();
    device.name = shape.name;
    device.vendorID = shape.vendor;
    device.productID = shape.product;
    device.connection = shape.connection;
    device.connectionKey = ConnectionKey{fmt::format("{:x}-{:x}", shape.vendor, shape.product)};
    if (shape.serial) device.unit = UnitKey(shape.vendor, shape.product, *shape.serial);
    device.isKnown = shape.isKnown;
    if (shape.isAsleep) device.state.notes = {DeviceNote::asleep};
    return link;
}

inline std::vector<DeviceStore::Link> linksOf(const std::vector<LinkShape>& specs) {
    std::vector<DeviceStore::Link> links;
    for (const LinkShape& shape : specs)
        links.push_back(linkOf(shape));
    return links;
}

inline std::vector<std::string> idsOf(const std::vector<DeviceStore::Device>& devices) {
    std::vector<std::string> ids;
    for (const auto& device : devices)
        ids.push_back(device.id);
    return ids;
}

}  // namespace cobaltine::testing
