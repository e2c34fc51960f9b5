// The store's probes of a first start against an emulated Razer Naga on its cable whose stage the
// user keeps moving away and back (a stuck button, or a player changing stages every few
// seconds), and against Corsair mice picked on all along: a probe that learns nothing waits its
// turn, a setting waiting so is not locked, the device's requests stay bounded, another mouse's
// refresh goes on, and once the moves stop the probes end with the findings of an unpressed start.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "emulators/razer/RazerEmulator.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptConfigurations.h"
#include "tests/store/SweptFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {
namespace moved {

// The hand of the Naga V3 Pro, in the order its buttons are listed.
constexpr std::size_t dpiUp = 0;
constexpr std::size_t dpiDown = 1;

const SweptFamily naga{"a Razer Naga V3 Pro on its cable", [](std::shared_ptr<RequestGate> gate) {
                           return razerUnit(razer::RazerEmulator::Model::nagaV3ProWired(),
                                            std::move(gate));
                       }};

// The first start's probes with the stage moved at every `period`th request, up and down in
// turn, for `moves` moves (none: for as long as the device is asked anything).
class MovingRun {
  public:
    MovingRun(std::size_t period, std::optional<std::size_t> moves)
        : period_(period), moves_(moves) {}

    SweepRun run{naga};

    // Starts the probes, holding the first request moved at.
    void start() {
        run.gate->start(period_ - 1);
        run.f->store->discover(run.f->id, true);
    }

    // Runs the store until `done` answers true, moving the stage at each held request; false when
    // it did not come to that within 20 s.
    bool runUntil(const std::function<bool()>& done) {
        for (;;) {
            if (!run.f->executor.runUntil([&] { return run.gate->isHolding() || done(); },
                                          Seconds{20}))
                return false;
            if (!run.gate->isHolding()) return true;
            run.unit.hand.at(made_ % 2 == 0 ? dpiUp : dpiDown)();
            ++made_;
            if (moves_ && made_ >= *moves_)
                run.gate->release();
            else
                run.gate->holdAt(run.gate->count() - 1 + period_);
        }
    }

    // The end of the earliest wait of a probe that learnt nothing still to pass; none when none
    // is left but the rests until the next start.
    [[nodiscard]] std::optional<MonotonicClock::TimePoint> nextWait() const {
        const auto now = run.f->executor.clock().now();
        std::optional<MonotonicClock::TimePoint> next;
        for (const auto& [id, waits] : run.f->store->unlearnt)
            for (const auto& [setting, wait] : waits)
                if (wait.until > now && wait.until != MonotonicClock::TimePoint::max() &&
                    (!next || wait.until < *next))
                    next = wait.until;
        return next;
    }

    // The settings of the probed device locked now as still to be probed.
    [[nodiscard]] std::string checking() const {
        std::string names;
        for (const auto& [key, lock] :
             run.f->shown().locks(run.f->link().device.findings, DeviceStore::version()))
            if (lock == Lock::checking) names += " " + key.name();
        return names;
    }

    [[nodiscard]] std::size_t made() const { return made_; }

  private:
    std::size_t period_;
    std::optional<std::size_t> moves_;
    std::size_t made_ = 0;
};

// The other mouse's link in the run's store.
const DeviceStore::Link& otherLink(const SweepRun& run) {
    for (const DeviceStore::Link& link : run.f->store->links.get())
        if (link.device.id == run.otherId) return link;
    return run.f->store->links.get().front();
}

struct Unpressed {
    SweptMemory memory;
    std::string findings;
    std::size_t requests = 0;
};

Unpressed unpressed() {
    SweepRun run(naga);
    const auto end = run.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    EXPECT_TRUE(end.has_value());
    return {end ? end->memory : SweptMemory{}, run.f->link().device.findings->json(),
            run.gate->count()};
}

// A stage moved every 3, 10 or 30 requests for as long as the device is asked anything: each
// probe that learns nothing waits, its own count per setting, before it runs again, and rests
// after its last try; whenever the store is idle no setting is locked as still to be probed. The
// probes used to be put back at the head of the queue and run again at once for as long as the
// device moved: thousands of requests, settings locked, no other device's state read.
TEST(DeviceStoreProbeMoves, AStageKeptMovingNeverHoldsSettingsLockedNorStarvesTheOtherMouse) {
    const Unpressed reference = unpressed();
    for (const std::size_t period : {3, 10, 30}) {
        SCOPED_TRACE(fmt::format("the stage moved every {} requests", period));
        MovingRun moving(period, std::nullopt);
        moving.start();
        const auto idle = [&] { return moving.run.f->isIdle(); };
        ASSERT_TRUE(moving.runUntil(idle));
        ASSERT_FALSE(moving.run.f->store->unlearnt.empty());
        EXPECT_EQ(moving.checking(), "");

        // The user moves the other mouse's DPI with its own button: a refresh pass shows it.
        auto& other = dynamic_cast<Mouse&>(*otherLink(moving.run).peripheral);
        other.script().pointer->dpi = 1600;
        auto refreshed = std::make_shared<std::optional<bool>>();
        spawn(moving.run.f->executor,
              [](DeviceStore& store, std::shared_ptr<std::optional<bool>> out) -> Task<void> {
                  co_await store.refresh(DeviceStore::Pace::everything);
                  *out = true;
              }(*moving.run.f->store, refreshed));
        ASSERT_TRUE(moving.runUntil([&] { return refreshed->has_value() && idle(); }));
        ASSERT_TRUE(otherLink(moving.run).device.state.pointer);
        EXPECT_EQ(otherLink(moving.run).device.state.pointer->dpi, 1600);

        while (const auto next = moving.nextWait()) {
            moving.run.f->executor.advance(
                std::chrono::duration_cast<Seconds>(*next - moving.run.f->executor.clock().now()));
            ASSERT_TRUE(moving.runUntil(idle));
            EXPECT_EQ(moving.checking(), "");
        }
        // Every try of every setting at most once a whole first start's worth.
        EXPECT_LE(moving.run.gate->count(), Probe::unlearntTries * reference.requests);
        EXPECT_FALSE(moving.run.f->store->notices.get().contains(moving.run.f->id));
        moving.run.gate->release();
    }
}

// The stage moved every 3, 10 or 30 requests for the first part of the probes, then no more: the
// probes that learnt nothing run again after their waits and end as an unpressed start does, the
// device as found after an even number of moves.
TEST(DeviceStoreProbeMoves, OnceTheMovesStopTheFindingsAreThoseOfAnUnpressedStart) {
    const Unpressed reference = unpressed();
    for (const std::size_t period : {3, 10, 30}) {
        SCOPED_TRACE(fmt::format("the stage moved every {} requests, 20 times", period));
        MovingRun moving(period, 20);
        moving.start();
        const auto idle = [&] { return moving.run.f->isIdle(); };
        ASSERT_TRUE(moving.runUntil(idle));
        while (const auto next = moving.nextWait()) {
            moving.run.f->executor.advance(
                std::chrono::duration_cast<Seconds>(*next - moving.run.f->executor.clock().now()));
            ASSERT_TRUE(moving.runUntil(idle));
        }
        EXPECT_EQ(moving.made(), 20U);
        EXPECT_EQ(moving.run.f->link().device.findings->json(), reference.findings);
        EXPECT_TRUE(moving.run.unit.memory() == reference.memory)
            << sweptDifference(reference.memory, moving.run.unit.memory());
        EXPECT_FALSE(moving.run.f->store->notices.get().contains(moving.run.f->id));
    }
}

const Stored liftOff = Stored::pointer(PointerSetting::liftOff);

// The end of the lift-off's wait after learning nothing, once the probes of a start whose stage
// keeps moving have left the store idle; none where it did not come to that.
std::optional<MonotonicClock::TimePoint> liftOffWaitAfterMoves(MovingRun& moving) {
    moving.start();
    if (!moving.runUntil([&] { return moving.run.f->isIdle(); })) return std::nullopt;
    const auto& waits = moving.run.f->store->unlearnt;
    const auto device = waits.find(moving.run.f->id);
    if (device == waits.end() || !device->second.contains(liftOff)) return std::nullopt;
    return device->second.at(liftOff).until;
}

// A setting waiting after learning nothing takes the user's own write, which ends its wait. The
// stage the user keeps moving meanwhile is theirs: the write learns nothing from it (no side
// effect, nothing put back), and the setting is probed again behind it.
TEST(DeviceStoreProbeMoves, AWaitingSettingTakesTheUsersWrite) {
    MovingRun moving(3, std::nullopt);
    ASSERT_TRUE(liftOffWaitAfterMoves(moving));
    const auto idle = [&] { return moving.run.f->isIdle(); };
    moving.run.f->store->setSelection(moving.run.f->id);
    const auto level = moving.run.f->shown().pointer->liftOff->level;
    moving.run.f->store->setLiftOff(level == 1 ? 2 : 1);
    ASSERT_TRUE(moving.runUntil(idle));
    EXPECT_EQ(moving.run.f->shown().pointer->liftOff->level, level == 1 ? 2 : 1);
    const Findings& findings = *moving.run.f->link().device.findings;
    EXPECT_FALSE(findings.hasSideEffect(liftOff, DeviceStore::version())) << findings.json();
    EXPECT_FALSE(moving.checking().contains(liftOff.name()));
    moving.run.gate->release();
}

// A waiting setting's wait may end while the user's write of it is still queued behind another
// write: the write goes on, as the user asked it while the setting was free, and the probe comes
// after it. The wait's end used to lock the setting again under the queued write, which the drain
// then dropped.
TEST(DeviceStoreProbeMoves, AWaitEndingUnderAQueuedWriteOfItsSettingLeavesTheWrite) {
    MovingRun moving(3, std::nullopt);
    const auto liftOffWait = liftOffWaitAfterMoves(moving);
    ASSERT_TRUE(liftOffWait);
    ASSERT_NE(*liftOffWait, MonotonicClock::TimePoint::max());
    const auto idle = [&] { return moving.run.f->isIdle(); };
    moving.run.gate->release();
    DeviceStore& store = *moving.run.f->store;
    store.setSelection(moving.run.f->id);

    // A write of the DPI holds the drain at its first request; the lift-off's waits behind it.
    moving.run.gate->holdAt(moving.run.gate->count());
    store.setDPI(moving.run.f->shown().pointer->dpi == 800 ? 1600 : 800, std::nullopt);
    const std::optional<int> level = moving.run.f->shown().pointer->liftOff->level;
    store.setLiftOff(level == 1 ? 2 : 1);
    ASSERT_TRUE(
        moving.run.f->executor.runUntil([&] { return moving.run.gate->isHolding(); }, Seconds{20}));
    // Every wait passes meanwhile, the lift-off's too.
    moving.run.f->executor.advance(std::chrono::duration_cast<Seconds>(
        *liftOffWait - moving.run.f->executor.clock().now() + Seconds{1}));
    moving.run.gate->release();
    ASSERT_TRUE(moving.run.f->executor.runUntil(idle, Seconds{20}));
    EXPECT_EQ(moving.run.f->shown().pointer->liftOff->level, level == 1 ? 2 : 1);
}

// Corsair mice picked on all along, their profile or stage every 3, 10 or 30 requests, each
// button alone and both in turn. The mouse read its active profile's files again at every pick,
// several times in one reading: a try of a probe under the presses cost ten of an unpressed one,
// and a start over thirty unpressed starts' requests. A refresh pass whose reading of the pressed
// mouse began its probes again read the other mouse no more (the probes' writes hold back every
// reading), and its DPI, moved on it, stayed unshown for pass after pass. Now a profile is read
// from the files once until the host writes it, and a pass reads every device before it begins
// what its readings call for. The mouse then ends as the picks it took alone leave it, with the
// store's clock running and with it standing still until the quit (the probes that learnt nothing
// still waiting), where no file or list entry of the probes' own is left behind.
TEST(DeviceStoreProbeMoves, ACorsairMousePickedOnAllAlongEndsBoundedAndLeavesTheOtherMouseShown) {
    const std::vector<const SweptFamily*> families{&sweptFamilies().at(3),
                                                   &configuredFamilies().at(1)};
    ASSERT_EQ(families[0]->name, std::string("a Corsair mouse behind its receiver"));
    ASSERT_EQ(families[1]->name,
              std::string("a Corsair mouse keeping its stages in its two profiles, behind its "
                          "receiver"));
    for (const SweptFamily* family : families) {
        SweepRun unpressed(*family);
        const SweptMemory before = unpressed.unit.memory();
        const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        ASSERT_TRUE(reference);
        const std::size_t requests = unpressed.gate->count();
        const std::size_t buttons = unpressed.unit.hand.size();
        std::vector<std::vector<std::size_t>> patterns;
        for (std::size_t button = 0; button < buttons; ++button)
            patterns.push_back({button});
        if (buttons == 2) patterns.push_back({0, 1});
        for (const MovingClock clock : {MovingClock::running, MovingClock::still})
            for (const std::size_t period : {3, 10, 30})
                for (const auto& pattern : patterns) {
                    SCOPED_TRACE(fmt::format("{}: buttons {} every {} requests{}", family->name,
                                             fmt::join(pattern, ", "), period,
                                             clock == MovingClock::still
                                                 ? ", the clock standing still, then the quit"
                                                 : ""));
                    SweepRun run(*family);
                    const MovingEnd end = runMoving(run, period, pattern, 30 * requests, clock);
                    EXPECT_TRUE(end.isEnded);
                    EXPECT_LE(end.requests, 8 * requests);
                    EXPECT_EQ(end.stalePasses, 0U);
                    EXPECT_TRUE(end.isSettled);
                    // The mouse ends as the picks it took alone leave it.
                    const SweptUnit alone = family->make(std::make_shared<RequestGate>());
                    for (std::size_t at = 0; at < end.pressedAt.size(); ++at)
                        if (end.pressed.pressesTaken.at(at))
                            alone.hand.at(end.pressedAt[at].button)();
                    for (const std::string& fault : pressedMemoryFaults(
                             alone.memory(), before, reference->memory, end.memory, end.notice))
                        ADD_FAILURE() << fault;
                }
    }
}

}  // namespace moved
}  // namespace
