// The store's probes of a first start with the user's hand on the mouse: its profile button
// pressed once at a request of the probes before another's, or twice (away and back). A Corsair
// mouse keeping its stages in its profiles, and a Logitech mouse with a profile cycle button.
// Whatever the presses meet, the probes learn nothing they do not learn from the device as found,
// and the device ends as the presses alone leave it, or with the notice.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "emulators/corsair/CorsairPresets.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptLogitech.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// A press of the hand's button `button` while the request numbered `request` is held.
struct HandPress {
    std::size_t request = 0;
    std::size_t button = 0;
};

// How the first start's probes ended with the presses made.
struct PressedEnd {
    SweptMemory memory;
    bool hasNotice = false;
    Findings findings;
    // Whether a held request, a write, wrote over a part of what its press changed: a press on
    // the very write of the bytes it moves, which no read before the write can see.
    bool isPressOverwritten = false;
    // The presses the device took: one it does not take (its stage button while the profile's
    // file is being written) changes nothing.
    std::vector<HandPress> taken;
};

// The first start's probes, the hand pressing at each of `presses` (in request order) while its
// request is held; none where a request was never sent.
std::optional<PressedEnd> pressedRun(const SweptFamily& family,
                                     const std::vector<HandPress>& presses) {
    SweepRun run(family);
    run.gate->start(presses.empty() ? std::nullopt : std::optional(presses.front().request));
    run.f->store->discover(run.f->id, true);
    auto isOverwritten = std::make_shared<std::atomic<bool>>(false);
    std::vector<HandPress> taken;
    for (std::size_t at = 0; at < presses.size(); ++at) {
        if (!run.runUntilHeld()) return std::nullopt;
        const SweptMemory was = run.unit.memory();
        run.unit.hand.at(presses[at].button)();
        const SweptMemory pressed = run.unit.memory();
        if (pressed != was) taken.push_back(presses[at]);
        run.gate->setAfterHeld([&unit = run.unit, was, pressed, isOverwritten] {
            const SweptMemory now = unit.memory();
            for (const auto& [name, bytes] : pressed) {
                const auto before = was.find(name);
                const auto after = now.find(name);
                if ((before == was.end() || before->second != bytes) &&
                    (after == now.end() || after->second != bytes))
                    *isOverwritten = true;
            }
        });
        if (at + 1 == presses.size()) break;
        for (std::size_t step = presses[at].request; step < presses[at + 1].request; ++step) {
            run.gate->step();
            if (step + 1 < presses[at + 1].request && !run.runUntilHeld()) return std::nullopt;
        }
    }
    run.gate->release();
    EXPECT_TRUE(run.f->drained());
    PressedEnd end;
    end.isPressOverwritten = *isOverwritten;
    end.taken = std::move(taken);
    end.memory = run.unit.memory();
    end.hasNotice = run.f->store->notices.get().contains(run.f->id);
    if (run.f->link().device.findings) end.findings = *run.f->link().device.findings;
    return end;
}

// The findings of a pressed run hold nothing the unpressed run does not: no verdict it does not
// give, no setting left unprobed or taken for a side effect that it learns otherwise.
void expectLearntAsUnpressed(const Findings& found, const Findings& learnt) {
    for (const auto& [name, verdict] : found.verdicts)
        EXPECT_EQ(
            learnt.verdicts.contains(name) ? std::optional(learnt.verdicts.at(name)) : std::nullopt,
            verdict)
            << name;
    for (const auto& [name, version] : found.unprobed)
        EXPECT_TRUE(learnt.unprobed.contains(name)) << name << " recorded unprobed";
    for (const auto& [name, version] : found.sideEffects)
        EXPECT_TRUE(learnt.sideEffects.contains(name)) << name << " recorded a side effect";
}

// The family's probes pressed at each of the cases: the device ends as the presses alone leave
// it, or with the notice, and the probes learn what they learn unpressed.
void sweepPressedCases(const SweptFamily& family,
                       const std::vector<std::vector<HandPress>>& cases) {
    SCOPED_TRACE(family.name);
    const auto unpressed = pressedRun(family, {});
    ASSERT_TRUE(unpressed.has_value());
    for (const std::vector<HandPress>& presses : cases) {
        std::string trace;
        for (const HandPress& press : presses)
            trace += fmt::format(" button {} at request {}", press.button, press.request);
        SCOPED_TRACE("pressed" + trace);
        const auto end = pressedRun(family, presses);
        ASSERT_TRUE(end.has_value()) << "the request was never sent";
        const SweptUnit alone = family.make(std::make_shared<RequestGate>());
        for (const HandPress& press : end->taken)
            alone.hand.at(press.button)();
        if (end->memory != alone.memory() && !end->isPressOverwritten) {
            EXPECT_TRUE(end->hasNotice)
                << "left changed with no notice:" << sweptDifference(alone.memory(), end->memory);
        }
        expectLearntAsUnpressed(end->findings, unpressed->findings);
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

// The profile picked on the mouse before the hold stage's probe used to make it record the hold
// stage unprobed, as the other profile keeps none; picked away and back within one probe, the
// brightness was taken for a side effect.
TEST(DeviceStoreProbePressedTwice, ACorsairMouseKeepingItsStagesInItsProfiles) {
    const SweptFamily family{"a Corsair mouse keeping its stages in its profiles",
                             [](std::shared_ptr<RequestGate> gate) {
                                 return sweptCorsair(corsair::CorsairPresets::storedStages(),
                                                     std::move(gate));
                             }};
    // Either button pressed at a spread of the requests; the profile picked away and back, and
    // the stage then the profile, at a spread of pairs.
    constexpr std::size_t profileButton = 0;
    constexpr std::size_t stageButton = 1;
    std::vector<std::vector<HandPress>> cases{{{27, profileButton}, {28, profileButton}},
                                              {{27, profileButton}, {47, profileButton}},
                                              {{170, stageButton}},
                                              {{752, stageButton}},
                                              {{1074, stageButton}}};
    for (std::size_t at = 0; at < 1460; at += 13)
        cases.push_back({{at, at % 2 == 0 ? profileButton : stageButton}});
    for (std::size_t at = 0; at < 1300; at += 82)
        for (const std::size_t after : {1, 2, 5, 11, 20}) {
            cases.push_back({{at, profileButton}, {at + after, profileButton}});
            cases.push_back({{at + 41, stageButton}, {at + 41 + after, profileButton}});
        }
    sweepPressedCases(family, cases);
}

// The profile cycled on the mouse and cycled again two requests later, back to the profile the
// probes began with, used to make the running stage's probe take it for a side effect; elsewhere
// a pair of presses locked a setting, and left the rate of the other profile in effect.
TEST(DeviceStoreProbePressedTwice, ALogitechMouseWithAProfileCycleButton) {
    const SweptFamily family{"a Logitech mouse with a profile cycle button",
                             profileCyclingLogitech};
    constexpr std::size_t profileButton = 1;
    // Pairs two requests apart: in the pointer reading, between the readings of two
    // capabilities, and before the rate's resend.
    const std::vector<std::vector<HandPress>> cases{{{4, profileButton}, {6, profileButton}},
                                                    {{10, profileButton}, {12, profileButton}},
                                                    {{798, profileButton}, {800, profileButton}}};
    sweepPressedCases(family, cases);
}
