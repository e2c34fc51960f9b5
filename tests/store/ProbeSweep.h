#pragma once
// The store's probes of a first start against one emulated device, stopped at the requests they
// send: the device's whole memory and running state before the probes is compared with the state
// after. Whatever stops the probes (a user's write on another device, the quit, or both), the
// device ends as it was, or as the same probes leave it unstopped, and then the user has the
// notice that says so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/RequestGate.h"
#include "tests/store/WriteFixture.h"
#include "tests/support/CutSweep.h"

namespace cobaltine::testing {

// The device's whole memory and what it runs beside it, by name.
using SweptMemory = std::map<std::string, Bytes>;

// One emulated device of a family behind a gated transport, with its own originals folder.
struct SweptUnit {
    // What the device object needs while it lives (the source that joined it, the threads of a
    // simulated radio), let go after it.
    std::vector<std::shared_ptr<void>> holds;
    std::shared_ptr<Peripheral> peripheral;
    std::function<SweptMemory()> memory;
    std::shared_ptr<TemporaryFolder> originals = std::make_shared<TemporaryFolder>();
};

struct SweptFamily {
    const char* name;
    std::function<SweptUnit(std::shared_ptr<RequestGate>)> make;
};

inline std::string sweptHex(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

// What stops the probes at the held request.
enum class SweepStopper { none, userWrite, quit, both };

inline std::string stopperName(SweepStopper stopper) {
    switch (stopper) {
        case SweepStopper::none:
            return "unstopped";
        case SweepStopper::userWrite:
            return "a user's write on another device";
        case SweepStopper::quit:
            return "the quit";
        case SweepStopper::both:
            return "a user's write on another device, then the quit";
    }
    return "";
}

// The store with the family's device just arrived on a first start (no findings), and a mouse
// at another location whose settings are known editable, for the user's write.
struct SweepRun {
    std::shared_ptr<RequestGate> gate = std::make_shared<RequestGate>();
    SweptUnit unit;
    std::unique_ptr<WriteFixture> f;
    std::string otherId;

    explicit SweepRun(const SweptFamily& family) : unit(family.make(gate)) {
        f = std::make_unique<WriteFixture>(Findings(), unit.peripheral,
                                           std::make_shared<FakeScript>());
        DeviceStore::Link other = linkOf({.location = 21, .name = "Other"});
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        other.peripheral = std::make_shared<Mouse>(script);
        other.device.findings = editable(mouseSettings());
        other.device.state = *state(*other.peripheral);
        otherId = other.device.id;
        f->store->links.change(
            [&](std::vector<DeviceStore::Link>& links) { links.push_back(other); });
    }

    // Every device worker ends before the devices and folders go: none is left detached with a
    // job of its own.
    ~SweepRun() {
        for (const DeviceStore::Link& link : f->store->links.get())
            if (link.worker) (void)link.worker->stop(Seconds{5});
    }
    SweepRun(const SweepRun&) = delete;
    SweepRun& operator=(const SweepRun&) = delete;

    // How the probed device ended: its memory, its notice and its locks.
    struct End {
        SweptMemory memory;
        std::optional<std::string> notice;
        std::map<Stored, Lock> locks;
        bool isQuitDone = true;
    };

    // Runs the store until the gate holds its request (true) or the store is idle; in short
    // slices, as a held request posts nothing that would wake the executor.
    bool runUntilHeld() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (f->executor.runUntil([&] { return gate->isHolding() || f->isIdle(); },
                                     Seconds{0.01}))
                return gate->isHolding();
        return false;
    }

    // Runs the first start's probes, holding the request numbered `held` while the stopper acts;
    // none when no such request went out.
    std::optional<End> run(std::optional<std::size_t> held, SweepStopper stopper) {
        gate->start(held);
        f->store->discover(f->id, true);
        if (held && !runUntilHeld()) return std::nullopt;
        auto quitting = std::make_shared<std::optional<QuitOutcome>>();
        if (stopper == SweepStopper::userWrite || stopper == SweepStopper::both) {
            f->store->setSelection(otherId);
            f->store->setDPI(1200, std::nullopt);
        }
        if (stopper == SweepStopper::quit || stopper == SweepStopper::both)
            spawn(f->executor, into(f->store->quit(2.0), quitting));
        f->executor.runUntilIdle();
        gate->release();
        End end;
        if (stopper == SweepStopper::quit || stopper == SweepStopper::both) {
            end.isQuitDone =
                f->executor.runUntil([&] { return quitting->has_value(); }, Seconds{20}) &&
                (*quitting)->isDone();
        } else {
            EXPECT_TRUE(f->drained());
        }
        end.memory = unit.memory();
        const auto& notices = f->store->notices.get();
        if (const auto notice = notices.find(f->id); notice != notices.end())
            end.notice = notice->second;
        end.locks = f->shown().locks(f->link().device.findings, DeviceStore::version());
        return end;
    }
};

// A family's sweep is run in this many parts, each a test of its own, so that the test shards
// share the long ones: the longest families (the Corsair mouse behind its receiver) take minutes
// under the sanitizers, and no part of them should hold a shard long after the others ended.
inline constexpr std::size_t sweepParts = 8;

// The first start's probes of the family's device, unstopped, then held at every request they
// send and stopped there: by each stopper in turn from request to request, and by all three at a
// spread of requests. Part `part` of `sweepParts` holds an equal share of the requests: a run
// stopped by the user's write makes the whole probes again wherever it was held, so the runs take
// about as long early as late.
inline void sweepProbeStops(const SweptFamily& family, std::size_t part) {
    SCOPED_TRACE(fmt::format("{}, part {} of {}", family.name, part + 1, sweepParts));
    SweepRun unstopped(family);
    ASSERT_NE(unstopped.unit.peripheral, nullptr) << "the device was not opened";
    const SweptMemory before = unstopped.unit.memory();
    const auto reference = unstopped.run(std::nullopt, SweepStopper::none);
    ASSERT_TRUE(reference.has_value());
    const std::size_t requests = unstopped.gate->count();
    ASSERT_GT(requests, 0u);
    // Unstopped, a device left changed comes with its notice.
    if (reference->memory != before) {
        EXPECT_TRUE(reference->notice.has_value()) << "changed with no notice";
    }

    constexpr SweepStopper stoppers[] = {SweepStopper::userWrite, SweepStopper::quit,
                                         SweepStopper::both};
    const std::set<std::size_t> crossed = cutSweep::cutsOf(requests - 1, 6);
    const auto bound = [requests](std::size_t at) { return requests * at / sweepParts; };
    for (std::size_t held = bound(part); held < bound(part + 1); ++held) {
        for (std::size_t which = 0; which < std::size(stoppers); ++which) {
            if (which != held % std::size(stoppers) && !crossed.contains(held)) continue;
            const SweepStopper stopper = stoppers[which];
            SCOPED_TRACE(fmt::format("held at request {} of {}, stopped by {}", held, requests,
                                     stopperName(stopper)));
            SweepRun stopped(family);
            ASSERT_EQ(stopped.unit.memory(), before);
            const auto end = stopped.run(held, stopper);
            ASSERT_TRUE(end.has_value()) << "the request was never sent";
            EXPECT_TRUE(end->isQuitDone);
            if (end->memory != before) {
                EXPECT_EQ(end->memory, reference->memory) << "left otherwise than unstopped";
                EXPECT_TRUE(end->notice.has_value()) << "left changed with no notice";
            }
            // Stopped by the user's write alone, the stopped probe is made again: the
            // probes learn what they learn unstopped.
            if (stopper == SweepStopper::userWrite) {
                EXPECT_EQ(end->locks, reference->locks);
            }
            // One request that fails tells enough: the next ones would mostly repeat it.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace cobaltine::testing
