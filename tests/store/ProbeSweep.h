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
    // The hand: each presses one of the device's own buttons that pick what it runs (its profile
    // or its stage) once, as the user does; none for a device without such a button.
    std::vector<std::function<void()>> hand;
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

// The entries in which two memories differ, each as "name: first -> second".
inline std::string sweptDifference(const SweptMemory& first, const SweptMemory& second) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : first)
        names.insert(name);
    for (const auto& [name, bytes] : second)
        names.insert(name);
    std::string text;
    for (const std::string& name : names) {
        const auto a = first.find(name);
        const auto b = second.find(name);
        const std::string was = a == first.end() ? "-" : sweptHex(a->second);
        const std::string is = b == second.end() ? "-" : sweptHex(b->second);
        if (was != is) text += fmt::format("\n  {}: {} -> {}", name, was, is);
    }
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
        // Whether the press at the held request changed what the device holds or runs.
        bool isPressTaken = false;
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

    // Runs the first start's probes, holding the request numbered `held` while the user presses
    // `press` (the button of the hand numbered so), if any, and then the stopper acts; none when
    // no such request went out.
    std::optional<End> run(std::optional<std::size_t> held, SweepStopper stopper,
                           std::optional<std::size_t> press = std::nullopt) {
        gate->start(held);
        f->store->discover(f->id, true);
        if (held && !runUntilHeld()) return std::nullopt;
        End end;
        if (press) {
            const SweptMemory at = unit.memory();
            unit.hand.at (*press)();
            end.isPressTaken = unit.memory() != at;
        }
        auto quitting = std::make_shared<std::optional<QuitOutcome>>();
        if (stopper == SweepStopper::userWrite || stopper == SweepStopper::both) {
            f->store->setSelection(otherId);
            f->store->setDPI(1200, std::nullopt);
        }
        if (stopper == SweepStopper::quit || stopper == SweepStopper::both)
            spawn(f->executor, into(f->store->quit(2.0), quitting));
        f->executor.runUntilIdle();
        gate->release();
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

// The most requests of a family's probes at which its hand presses a button, besides the first
// and last few: each press point costs two whole runs of the probes, where the sweep of the stops
// costs about one a request.
inline constexpr std::size_t pressPoints = 16;

// The hand in the first start's probes: at a spread of their requests (pressPoints) within part
// `part`, one of the device's buttons is pressed, in turn, while the request is held; the probes
// then run on unstopped, and once more stopped by each stopper in turn. Whatever the press meets,
// the device ends as the press alone leaves it (what the user picked stays, the rest is as
// found), or, where the probes change the device unstopped, with the notice; a press the device
// did not take (it ran a temporary mode then) leaves it as the probes do without it. No setting
// is locked that the probes without the press leave free, unless the quit cut the probes short.
inline void sweepProbePresses(const SweptFamily& family, std::size_t part,
                              const SweptMemory& before, const SweepRun::End& reference,
                              std::size_t requests) {
    const std::size_t buttons = family.make(std::make_shared<RequestGate>()).hand.size();
    if (buttons == 0) return;
    // What each press alone leaves: the device as found, the button pressed once.
    std::vector<SweptMemory> alone;
    for (std::size_t button = 0; button < buttons; ++button) {
        const SweptUnit unit = family.make(std::make_shared<RequestGate>());
        unit.hand.at(button)();
        alone.push_back(unit.memory());
    }
    constexpr SweepStopper stoppers[] = {SweepStopper::none, SweepStopper::userWrite,
                                         SweepStopper::quit, SweepStopper::both};
    const std::set<std::size_t> points = cutSweep::cutsOf(requests - 1, pressPoints);
    const auto bound = [requests](std::size_t at) { return requests * at / sweepParts; };
    std::size_t count = 0;
    for (const std::size_t held : points) {
        const std::size_t button = count++ % buttons;
        if (held < bound(part) || held >= bound(part + 1)) continue;
        for (const SweepStopper stopper : {stoppers[0], stoppers[1 + held % 3]}) {
            SCOPED_TRACE(fmt::format("button {} pressed at request {} of {}, then {}", button, held,
                                     requests, stopperName(stopper)));
            SweepRun pressed(family);
            const auto end = pressed.run(held, stopper, button);
            ASSERT_TRUE(end.has_value()) << "the request was never sent";
            EXPECT_TRUE(end->isQuitDone);
            const SweptMemory& expected = end->isPressTaken ? alone[button] : before;
            if (end->memory != expected) {
                EXPECT_TRUE(reference.memory != before)
                    << (end->isPressTaken ? "the pick by hand or the rest is not as the press "
                                            "alone leaves it:"
                                          : "left otherwise than as found:")
                    << sweptDifference(expected, end->memory);
                EXPECT_TRUE(end->notice.has_value()) << "left changed with no notice";
            }
            if (stopper == SweepStopper::none || stopper == SweepStopper::userWrite) {
                for (const auto& [key, lock] : end->locks) {
                    const auto found = reference.locks.find(key);
                    EXPECT_TRUE(found != reference.locks.end() && found->second == lock)
                        << key.name() << " is locked (" << lock.name()
                        << "), which the probes leave free unpressed";
                }
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The first start's probes of the family's device, unstopped, then held at every request they
// send and stopped there: by each stopper in turn from request to request, and by all three at a
// spread of requests. Part `part` of `sweepParts` holds an equal share of the requests: a run
// stopped by the user's write makes the whole probes again wherever it was held, so the runs take
// about as long early as late. The part's share of the hand's press points follows on the same
// unstopped run.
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
    sweepProbePresses(family, part, before, *reference, requests);
}

}  // namespace cobaltine::testing
