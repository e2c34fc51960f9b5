#pragma once
// The store's probes of a first start against one emulated device, stopped at the requests they
// send: the device's whole memory and running state before the probes is compared with the state
// after. Whatever stops the probes (a user's write on another device, the quit, or both), the
// device ends as it was, or as the same probes leave it unstopped, and then the user has the
// notice that says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/RequestGate.h"
#include "tests/store/SweepJudgement.h"
#include "tests/store/SweptMemory.h"
#include "tests/store/SweptPresses.h"
#include "tests/store/WriteFixture.h"
#include "tests/support/CutSweep.h"

namespace cobaltine::testing {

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

// A press of the hand's button numbered `button` while the request numbered `request` is held.
struct SweepPress {
    std::size_t request = 0;
    std::size_t button = 0;
};

// A press's button that presses nothing: its request is held and let through, and the device is
// read just after it (`SweptPresses::afterHeld`), to see what that request alone does.
inline constexpr std::size_t noButton = static_cast<std::size_t>(-1);

// The store with the family's device just arrived on a first start (no findings), and a mouse
// at another location whose settings are known editable, for the user's write.
struct SweepRun {
    std::shared_ptr<RequestGate> gate = std::make_shared<RequestGate>();
    SweptUnit unit;
    std::unique_ptr<WriteFixture> f;
    std::string otherId;
    // The other mouse's own state, which the user may move on it.
    std::shared_ptr<FakeScript> otherScript = std::make_shared<FakeScript>();

    // `findings`: what the store knows of the device's settings as it arrives; none probed on a
    // first start.
    explicit SweepRun(const SweptFamily& family, Findings findings = Findings())
        : unit(family.make(gate)) {
        f = std::make_unique<WriteFixture>(std::move(findings), unit.peripheral,
                                           std::make_shared<FakeScript>());
        gate->onHold([executor = &f->executor] { executor->post([] {}); });
        DeviceStore::Link other = linkOf({.location = 21, .name = "Other"});
        otherScript->pointer = mousePointer();
        other.peripheral = std::make_shared<Mouse>(otherScript);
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
        gate->onHold({});
    }
    SweepRun(const SweepRun&) = delete;
    SweepRun& operator=(const SweepRun&) = delete;

    // How the probed device ended: its memory, its notice and its locks.
    struct End {
        SweptMemory memory;
        std::optional<std::string> notice;
        std::map<Stored, Lock> locks;
        bool isQuitDone = true;
        // Whether the press at the held request changed what the device holds or runs, and the
        // held request did not write it back at once.
        bool isPressTaken = false;
        // Whether the held request, a write, wrote over a part of what the press changed: a press
        // on the very write of the bytes it moves, which no read before the write can see.
        bool isPressOverwritten = false;
        // Each press in turn (`afterHeld`: what its held request alone does).
        SweptPresses pressed;
    };

    // Runs the store until the gate holds its request (true) or the store is idle; the gate wakes
    // the executor as it holds. A probe that learnt nothing and waits its turn runs once its wait
    // is over, where `passesWaits`.
    bool runUntilHeld(bool passesWaits = true) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            if (!f->executor.runUntil([&] { return gate->isHolding() || f->isIdle(); },
                                      Seconds{0.01}))
                continue;
            if (gate->isHolding()) return true;
            const std::optional<Seconds> wait = passesWaits ? f->nextProbeWait() : std::nullopt;
            if (!wait) return false;
            f->executor.advance(*wait);
        }
        return false;
    }

    // Runs the first start's probes, holding the request numbered `held` while the user presses
    // `press` (the button of the hand numbered so), if any, and then the stopper acts; none when
    // no such request went out.
    std::optional<End> run(std::optional<std::size_t> held, SweepStopper stopper,
                           std::optional<std::size_t> press = std::nullopt, bool records = false) {
        std::vector<SweepPress> presses;
        if (held && press) presses.push_back({*held, *press});
        return run(held, stopper, presses, records);
    }

    // As above, the user pressing each of `presses` in turn while its request is held (the first
    // at `held`, the others later); none when one of those requests never went out.
    std::optional<End> run(std::optional<std::size_t> held, SweepStopper stopper,
                           const std::vector<SweepPress>& presses, bool records) {
        gate->start(held, records);
        f->store->discover(f->id, true);
        if (held && !runUntilHeld()) return std::nullopt;
        End end;
        for (std::size_t at = 0; at < presses.size(); ++at) {
            if (at > 0) {
                gate->holdAt(presses[at].request);
                if (!runUntilHeld()) {
                    gate->release();
                    (void)f->drained();
                    return std::nullopt;
                }
            }
            const std::size_t button = presses[at].button;
            end.pressed.press(unit.memory, button == noButton ? nullptr : &unit.hand.at(button),
                              *gate);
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
        end.pressed.settle();
        end.isPressOverwritten = std::ranges::any_of(end.pressed.pressesOverwritten,
                                                     [](bool overwritten) { return overwritten; });
        end.isPressTaken = !end.pressed.pressesTaken.empty() && end.pressed.pressesTaken.front();
        end.memory = unit.memory();
        const auto& notices = f->store->notices.get();
        if (const auto notice = notices.find(f->id); notice != notices.end())
            end.notice = notice->second;
        end.locks = f->shown().locks(f->link().device.findings, DeviceStore::version());
        return end;
    }
};

// How the store's clock goes while the user keeps moving the device: on, each wait of a probe
// that learnt nothing passed as it comes, or standing still, the start ending with the probes
// that still wait and the user quitting then.
enum class MovingClock { running, still };

// A first start whose device the user keeps moving: a press every `period` requests of its
// probes, the buttons of `buttons` in turn, for as long as the probes go on (at most `cap`
// requests). With the clock running, the waits of the probes that learnt nothing pass as they
// come, and whenever the store is idle meanwhile (a probe waits its turn) the user has moved the
// other mouse's DPI on it and a refresh pass runs: the window follows the other mouse. With the
// clock standing still, the user quits once the store is idle and presses on while it runs.
struct MovingEnd {
    // Whether the probes ended before `cap` requests, and how many they sent.
    bool isEnded = false;
    // Whether the probes stood still, neither idle nor sending, while the presses went on.
    bool isStalled = false;
    std::size_t requests = 0;
    std::size_t presses = 0;
    // Each press in turn: its request (the run's own number) and button, and what it and its
    // held request did.
    std::vector<SweepPress> pressedAt;
    SweptPresses pressed;
    // The refresh passes run while the store was idle, and the user's moves of the other mouse's
    // DPI that the window still did not show after three of them.
    std::size_t passes = 0;
    std::size_t stalePasses = 0;
    // Those of the unshown moves after whose passes the store was no longer idle: a write began.
    std::size_t writesByRefresh = 0;
    // Once the presses stopped and the store settled: whether the device is still linked (a
    // refresh that finds it gone lets it go), its locks and findings.
    bool isSettled = false;
    bool isLinked = false;
    std::map<Stored, Lock> locks;
    std::optional<Findings> findings;
    // How the device ended then, and the notice the user has.
    SweptMemory memory;
    std::optional<std::string> notice;
};

inline MovingEnd runMoving(SweepRun& run, std::size_t period,
                           const std::vector<std::size_t>& buttons, std::size_t cap,
                           MovingClock clock = MovingClock::running) {
    MovingEnd end;
    run.gate->start(period - 1, true);
    run.f->store->discover(run.f->id, true);
    // The user presses the pattern's next button while the gate holds a request, and the gate
    // holds the request `period` on.
    const auto pressNext = [&] {
        const std::size_t button = buttons[end.presses % buttons.size()];
        end.pressedAt.push_back({run.gate->count() - 1, button});
        end.pressed.press(run.unit.memory, &run.unit.hand.at(button), *run.gate);
        ++end.presses;
        run.gate->holdAt(run.gate->count() - 1 + period);
    };
    int otherDPI = 800;
    const auto shownOther = [&]() -> std::optional<int> {
        for (const DeviceStore::Link& link : run.f->store->links.get())
            if (link.device.id == run.otherId && link.device.state.pointer)
                return link.device.state.pointer->dpi;
        return std::nullopt;
    };
    // The user moves the other mouse's DPI on it; within three refresh passes the window shows
    // it (a pass between two whole reads reads only enough to see that something changed).
    const auto refresh = [&] {
        otherDPI = otherDPI == 800 ? 1600 : 800;
        run.otherScript->pointer->dpi = otherDPI;
        for (int pass = 0; pass < 3 && shownOther() != otherDPI; ++pass) {
            // A few seconds pass between two passes, as between the refresh's own, short of the
            // end of a probe's wait.
            const std::optional<Seconds> wait = run.f->nextProbeWait();
            if (!wait || *wait > Seconds{5}) run.f->executor.advance(Seconds{5});
            auto done = std::make_shared<bool>(false);
            spawn(run.f->executor,
                  [](DeviceStore* store, std::shared_ptr<bool> ended) -> Task<void> {
                      co_await store->refresh(DeviceStore::Pace::everything);
                      *ended = true;
                  }(run.f->store.get(), done));
            // The user goes on pressing while the pass reads the device: a request of the pass
            // held for a press is let through once pressed, as the probes' are.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!*done && std::chrono::steady_clock::now() < until) {
                (void)run.f->executor.runUntil([&] { return *done || run.gate->isHolding(); },
                                               Seconds{0.01});
                if (!run.gate->isHolding()) continue;
                pressNext();
            }
            ++end.passes;
        }
        if (shownOther() != otherDPI) {
            ++end.stalePasses;
            if (!run.f->isIdle()) ++end.writesByRefresh;
        }
    };
    int waits = 0;
    while (run.gate->count() < cap) {
        if (run.runUntilHeld(false)) {
            pressNext();
            continue;
        }
        // Not idle: the probes stalled. Idle: a probe that learnt nothing waits its turn, and
        // the presses go on once it runs again.
        if (!run.f->isIdle()) {
            end.isStalled = true;
            break;
        }
        // With the clock standing still no wait ends: the start is over.
        if (clock == MovingClock::still) {
            end.isEnded = true;
            break;
        }
        refresh();
        const std::optional<Seconds> wait = run.f->nextProbeWait();
        if (!wait) {
            end.isEnded = true;
            break;
        }
        if (++waits > 64) break;
        run.f->executor.advance(*wait);
    }
    end.requests = run.gate->count();
    if (clock == MovingClock::still) {
        auto quitting = std::make_shared<std::optional<QuitOutcome>>();
        spawn(run.f->executor, into(run.f->store->quit(2.0), quitting));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!quitting->has_value() && run.gate->count() < cap &&
               std::chrono::steady_clock::now() < until) {
            (void)run.f->executor.runUntil(
                [&] { return quitting->has_value() || run.gate->isHolding(); }, Seconds{0.01});
            if (run.gate->isHolding()) pressNext();
        }
        run.gate->release();
        end.isSettled =
            run.f->executor.runUntil([&] { return quitting->has_value(); }, Seconds{20}) &&
            (*quitting)->isDone();
    } else {
        run.gate->release();
        end.isSettled = run.f->drained();
    }
    // What the store shows is what it read last: a refresh pass reads what the last presses left
    // (a profile picked that offers no other rate), as the window's own passes go on.
    if (end.isSettled && clock == MovingClock::running) {
        auto done = std::make_shared<bool>(false);
        spawn(run.f->executor,
              [](DeviceStore* store, std::shared_ptr<bool> ended) -> Task<void> {
                  co_await store->refresh(DeviceStore::Pace::everything);
                  *ended = true;
              }(run.f->store.get(), done));
        end.isSettled = run.f->executor.runUntil([&] { return *done; }, Seconds{20}) &&
                        run.f->drained();
    }
    end.pressed.settle();
    for (const DeviceStore::Link& link : run.f->store->links.get())
        if (link.device.id == run.f->id) {
            end.isLinked = true;
            end.locks = link.device.state.locks(link.device.findings, DeviceStore::version());
            end.findings = link.device.findings;
        }
    end.memory = run.unit.memory();
    const auto& notices = run.f->store->notices.get();
    if (const auto notice = notices.find(run.f->id); notice != notices.end())
        end.notice = notice->second;
    return end;
}

// Where one setting's probes begin in the first start's requests, with the store's findings then
// (what the probes before them learnt).
struct ProbeStart {
    std::size_t request = 0;
    Findings findings;
    // Whether a run that arrives with those findings was found to send the first start's requests
    // from there on; unknown until asked.
    std::optional<bool> isSound;
    // The requests such a run sends before them: a new device object's own lookups.
    std::size_t preamble = 0;
};

// A stop point's run starts from a copy of the state before its setting's probes instead of
// replaying the first start up to them: it arrives with the findings of the probes before, at a
// device as found, and is held at the same request of that setting's probes. Used only where that
// run, unstopped, sends the first start's very requests from there on (after its device object's
// own lookups, which leave the device as found) and ends as the first start does; elsewhere the
// point replays the whole first start.
class ProbeStarts {
  public:
    // Holds each request of one more unstopped first start in turn: a change of the store's
    // findings between two requests begins the next setting's probes. A start where the device is
    // not as found, the user has a notice or a probe went unanswered (the store waits before the
    // next) is left out, as the copy would not hold them.
    // `sent`: the requests of the unstopped first start.
    ProbeStarts(const SweptFamily& family, const SweptMemory& before,
                const SweepRun::End& reference, std::vector<Bytes> sent)
        : family_(family), before_(before), reference_(reference), sent_(std::move(sent)) {
        SweepRun stepped(family);
        stepped.gate->start(0, true);
        stepped.f->store->discover(stepped.f->id, true);
        std::optional<Findings> last;
        while (stepped.runUntilHeld()) {
            const std::size_t at = stepped.gate->count() - 1;
            const std::optional<Findings> now = stepped.f->link().device.findings;
            if (at > 0 && now && now != last && now->silences.empty() &&
                stepped.unit.memory() == before &&
                !stepped.f->store->notices.get().contains(stepped.f->id))
                starts_.push_back(ProbeStart{
                    .request = at, .findings = *now, .isSound = std::nullopt, .preamble = 0});
            last = now;
            stepped.gate->step();
        }
        // Nothing more is held: the device object's own requests as it goes pass.
        stepped.gate->release();
        (void)stepped.f->drained();
        // What differs between two first starts (a clock the driver sets on the device) is left
        // out of the comparison of a run with the first start.
        const std::vector<Bytes> again = stepped.gate->sent();
        if (again.size() != sent_.size()) starts_.clear();
        for (std::size_t at = 0; at < again.size() && at < sent_.size(); ++at)
            if (again[at] != sent_[at]) varies_.insert(at);
    }

    // The start the run held at the first start's request `held` begins from, and the number of
    // that request in the run's own; none where the run replays the whole first start.
    // The latest sound start at or before the request is taken: a start's run is checked against
    // every request of the first start from it to the end.
    std::optional<std::pair<const ProbeStart*, std::size_t>> resume(std::size_t held) {
        for (auto start = starts_.rbegin(); start != starts_.rend(); ++start)
            if (start->request <= held && isSound(*start))
                return std::pair<const ProbeStart*, std::size_t>{
                    &*start, start->preamble + held - start->request};
        return std::nullopt;
    }

  private:
    bool isSound(ProbeStart& start) {
        if (start.isSound) return *start.isSound;
        start.isSound = false;
        const std::size_t tail = sent_.size() - start.request;
        SweepRun whole(family_, start.findings);
        const auto end = whole.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        const std::vector<Bytes> own = whole.gate->sent();
        if (!end || own.size() < tail || end->memory != reference_.memory ||
            end->notice != reference_.notice || end->locks != reference_.locks)
            return false;
        start.preamble = own.size() - tail;
        for (std::size_t at = start.request; at < sent_.size(); ++at)
            if (!varies_.contains(at) && own[start.preamble + at - start.request] != sent_[at])
                return false;
        if (start.preamble > 0) {
            SweepRun held(family_, start.findings);
            held.gate->start(start.preamble);
            held.f->store->discover(held.f->id, true);
            if (!held.runUntilHeld()) return false;
            const bool isAsFound = held.unit.memory() == before_;
            held.gate->release();
            (void)held.f->drained();
            if (!isAsFound) return false;
        }
        start.isSound = true;
        return true;
    }

    const SweptFamily& family_;
    const SweptMemory& before_;
    const SweepRun::End& reference_;
    std::vector<Bytes> sent_;
    std::set<std::size_t> varies_;
    std::vector<ProbeStart> starts_;
};

// How a point's trace tells the start its run began from.
inline std::string startName(const std::optional<std::pair<const ProbeStart*, std::size_t>>& from) {
    if (!from) return "";
    return fmt::format(" (run from its setting's probes at request {}, held at its own {})",
                       from->first->request, from->second);
}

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
// did not take (it ran a temporary mode then), or one that the held request, a write already on
// its way, overwrote at once, leaves it as the probes do without it. A press on the very write of
// a part of the bytes it moves (the held request writes over them) is beyond what a probe can
// see, and its end is not judged. No setting
// is locked that the probes without the press leave free, unless the quit cut the probes short.
// With `isEveryRequest`, the hand also presses at each other request of the part, a button
// in turn by the request's number, and the probes then run on unstopped only: a press between
// two requests of one read, or between a read and the write that follows it, is seen so.
inline void sweepProbePresses(const SweptFamily& family, std::size_t part,
                              const SweptMemory& before, const SweepRun::End& reference,
                              const std::vector<Bytes>& sent, ProbeStarts& starts,
                              bool isEveryRequest) {
    const std::size_t requests = sent.size();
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
    const std::set<std::size_t> spread = cutSweep::cutsOf(requests - 1, pressPoints);
    const auto bound = [requests](std::size_t at) { return requests * at / sweepParts; };
    // Each point with its button and whether a stopper acts too.
    std::vector<std::tuple<std::size_t, std::size_t, bool>> points;
    std::size_t count = 0;
    for (std::size_t held = 0; held < requests; ++held) {
        if (spread.contains(held))
            points.emplace_back(held, count++ % buttons, true);
        else if (isEveryRequest)
            points.emplace_back(held, held % buttons, false);
    }
    for (const auto& [held, button, isStopped] : points) {
        if (held < bound(part) || held >= bound(part + 1)) continue;
        for (const SweepStopper stopper : {stoppers[0], stoppers[1 + held % 3]}) {
            if (stopper != SweepStopper::none && !isStopped) continue;
            const auto from = starts.resume(held);
            SCOPED_TRACE(fmt::format(
                "button {} pressed at request {} of {} ({}...), then {}{}", button, held, requests,
                sweptHex(Bytes(
                    sent[held].begin(),
                    sent[held].begin() + std::min<std::ptrdiff_t>(12, std::ssize(sent[held])))),
                stopperName(stopper), startName(from)));
            SweepRun pressed(family, from ? from->first->findings : Findings());
            const auto end = pressed.run(from ? from->second : held, stopper, button);
            ASSERT_TRUE(end.has_value()) << "the request was never sent";
            EXPECT_TRUE(end->isQuitDone);
            const SweptMemory& expected = end->isPressTaken ? alone[button] : before;
            if (!end->isPressOverwritten)
                for (const std::string& fault : pressedMemoryFaults(
                         expected, before, reference.memory, end->memory, end->notice))
                    ADD_FAILURE() << fault;
            if (stopper == SweepStopper::none || stopper == SweepStopper::userWrite)
                for (const std::string& fault : lockFaults(reference.locks, end->locks))
                    ADD_FAILURE() << fault;
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The first start's probes of the family's device, unstopped, then held at every request they
// send and stopped there: by each stopper in turn from request to request, and by all three at a
// spread of requests. Each point's run starts from its setting's probes where that start is sound
// (ProbeStarts), else from the first request; a family whose stops another family's sweep
// covers may leave them out (`isStopSwept`). Part `part` of `sweepParts` holds an equal share of
// the requests: a run stopped by the user's write makes the rest of the probes again wherever it
// was held. The part's share of the hand's press points follows on the same unstopped run.
inline void sweepProbeStops(const SweptFamily& family, std::size_t part,
                            bool isPressedEveryRequest = false, bool isStopSwept = true) {
    SCOPED_TRACE(fmt::format("{}, part {} of {}", family.name, part + 1, sweepParts));
    SweepRun unstopped(family);
    ASSERT_NE(unstopped.unit.peripheral, nullptr) << "the device was not opened";
    const SweptMemory before = unstopped.unit.memory();
    const auto reference = unstopped.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    ASSERT_TRUE(reference.has_value());
    const std::size_t requests = unstopped.gate->count();
    ASSERT_GT(requests, 0u);
    // Unstopped, a device left changed comes with its notice.
    if (reference->memory != before) {
        EXPECT_TRUE(reference->notice.has_value()) << "changed with no notice";
    }

    ProbeStarts starts(family, before, *reference, unstopped.gate->sent());
    constexpr SweepStopper stoppers[] = {SweepStopper::userWrite, SweepStopper::quit,
                                         SweepStopper::both};
    const std::set<std::size_t> crossed = cutSweep::cutsOf(requests - 1, 6);
    const auto bound = [requests](std::size_t at) { return requests * at / sweepParts; };
    for (std::size_t held = bound(part); isStopSwept && held < bound(part + 1); ++held) {
        for (std::size_t which = 0; which < std::size(stoppers); ++which) {
            if (which != held % std::size(stoppers) && !crossed.contains(held)) continue;
            const SweepStopper stopper = stoppers[which];
            const auto from = starts.resume(held);
            SCOPED_TRACE(fmt::format("held at request {} of {}, stopped by {}{}", held, requests,
                                     stopperName(stopper), startName(from)));
            SweepRun stopped(family, from ? from->first->findings : Findings());
            ASSERT_EQ(stopped.unit.memory(), before);
            const auto end = stopped.run(from ? from->second : held, stopper);
            ASSERT_TRUE(end.has_value()) << "the request was never sent";
            EXPECT_TRUE(end->isQuitDone);
            for (const std::string& fault :
                 stoppedMemoryFaults(before, reference->memory, end->memory, end->notice))
                ADD_FAILURE() << fault;
            // Stopped by the user's write alone, the stopped probe is made again: the
            // probes learn what they learn unstopped.
            if (stopper == SweepStopper::userWrite) {
                EXPECT_EQ(end->locks, reference->locks);
            }
            // One request that fails tells enough: the next ones would mostly repeat it.
            if (::testing::Test::HasFailure()) return;
        }
    }
    sweepProbePresses(family, part, before, *reference, unstopped.gate->sent(), starts,
                      isPressedEveryRequest);
}

}  // namespace cobaltine::testing
