// The store's probes of a first start against emulated mice (the Razer ones on their cable), with
// the user pressing the mouse's own buttons while they run (each press as the request it is made
// at is held): what the presses pick stays, the rest is as found, and no setting is locked that
// the probes leave free unpressed.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "emulators/razer/RazerEmulator.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweepJudgement.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptTurtleBeachFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {
namespace pressed {

// The hand of the Naga V3 Pro, in the order its buttons are listed.
constexpr std::size_t dpiUp = 0;
constexpr std::size_t dpiDown = 1;
constexpr std::size_t profileButton = 2;

// A Naga V3 Pro on its cable running 1200 DPI off its 1600 stage.
SweptUnit offStageNagaUnit(std::shared_ptr<RequestGate> gate) {
    auto model = razer::RazerEmulator::Model::nagaV3ProWired();
    model.dpi = 1200;
    model.verticalDPI = 1200;
    return razerUnit(model, std::move(gate));
}

// The Naga holding two profiles, profile 2 running 900 DPI off its 400 stage as profile 1 runs
// 1200 off its 1600 one.
SweptUnit bothOffStageNagaUnit(std::shared_ptr<RequestGate> gate) {
    return twoProfileNagaUnit(std::move(gate), 900);
}

const SweptFamily offStageNaga{
    "a Razer Naga V3 Pro on its cable running 1200 DPI off its 1600 stage", offStageNagaUnit};
const SweptFamily twoProfileFamily{
    "a Razer Naga V3 Pro on its cable holding two profiles",
    [](std::shared_ptr<RequestGate> gate) { return twoProfileNagaUnit(std::move(gate)); }};
const SweptFamily bothOffStageNaga{
    "a Razer Naga V3 Pro on its cable holding two profiles, each "
    "running a DPI off its stages",
    bothOffStageNagaUnit};

const SweptFamily secondAt800Naga{
    "a Razer Naga V3 Pro on its cable holding two profiles, the second running 900 DPI off its "
    "800 stage",
    secondOffStageNagaUnit};

// A press of the hand's button `button` while request `at` of the first start's probes is held.
struct Press {
    std::size_t at;
    std::size_t button;
};

// Runs the first start's probes with each press made as its request is held, in request order;
// none where a request pressed at never went out.
std::optional<SweepRun::End> runPressed(SweepRun& run, const std::vector<Press>& presses) {
    run.gate->start(presses.front().at);
    run.f->store->discover(run.f->id, true);
    for (const Press& press : presses) {
        while (!run.gate->isHolding() || run.gate->count() < press.at + 1) {
            if (run.gate->isHolding()) run.gate->step();
            if (!run.runUntilHeld()) return std::nullopt;
        }
        run.unit.hand.at(press.button)();
    }
    run.f->executor.runUntilIdle();
    run.gate->release();
    EXPECT_TRUE(run.f->drained());
    SweepRun::End end;
    end.memory = run.unit.memory();
    const auto& notices = run.f->store->notices.get();
    if (const auto notice = notices.find(run.f->id); notice != notices.end())
        end.notice = notice->second;
    end.locks = run.f->shown().locks(run.f->link().device.findings, DeviceStore::version());
    return end;
}

// What the presses alone leave: the device as found, each button pressed in turn.
SweptMemory pressedAlone(const SweptFamily& family, const std::vector<Press>& presses) {
    const SweptUnit unit = family.make(std::make_shared<RequestGate>());
    for (const Press& press : presses)
        unit.hand.at(press.button)();
    return unit.memory();
}

std::string describe(const std::vector<Press>& presses) {
    std::string text;
    for (const Press& press : presses)
        text += fmt::format("{}button {} at request {}", text.empty() ? "" : ", ", press.button,
                            press.at);
    return text;
}

// The unpressed first start: how it ends and what it learns.
struct Unpressed {
    SweepRun::End end;
    Findings learnt;
};

// Whether the probes pressed so end as the presses alone leave the device, with no notice, no
// setting locked that the unpressed probes leave free and nothing recorded that they do not record
// (a refusal kept, a side effect); the failure's description otherwise.
// Without `judgesMemory`, the memory is left out (a press inside a stated limit).
std::optional<std::string> pressFault(const SweptFamily& family, const Unpressed& unpressed,
                                      const std::vector<Press>& presses, bool judgesMemory = true) {
    const SweepRun::End& reference = unpressed.end;
    SweepRun run(family);
    const auto end = runPressed(run, presses);
    if (!end) return std::nullopt;
    std::string fault;
    const SweptMemory expected = pressedAlone(family, presses);
    if (judgesMemory && end->memory != expected)
        fault += "\n not as the presses alone leave it:" + sweptDifference(expected, end->memory);
    if (end->notice) fault += "\n a notice: " + *end->notice;
    for (const auto& [key, lock] : end->locks) {
        const auto found = reference.locks.find(key);
        if (found == reference.locks.end() || found->second != lock)
            fault += fmt::format("\n {} locked ({})", key.name(), lock.name());
    }
    if (const auto& found = run.f->link().device.findings)
        for (const std::string& recorded : findingFaults(unpressed.learnt, *found, false))
            fault += "\n " + recorded;
    if (fault.empty()) return std::nullopt;
    return describe(presses) + fault;
}

Unpressed unpressed(const SweptFamily& family) {
    SweepRun run(family);
    auto end = run.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    EXPECT_TRUE(end.has_value());
    return {*end, run.f->link().device.findings.value_or(Findings())};
}

// A case: the family, and the presses in request order.
struct PressCase {
    const SweptFamily* family;
    std::vector<Press> presses;
};

// Each case's presses leave no fault (pressFault), against its family's unpressed first start.
void expectNoFault(const std::vector<PressCase>& cases) {
    std::map<const SweptFamily*, Unpressed> references;
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.family->name);
        if (!references.contains(c.family)) references.emplace(c.family, unpressed(*c.family));
        const auto fault = pressFault(*c.family, references.at(c.family), c.presses);
        EXPECT_FALSE(fault.has_value()) << *fault;
    }
}

// Presses the driver's own reads see: the DPI moved away and back (up, then down) before the
// stages write, between the probe's first read and the driver's reads or between those; the
// profile picked during the probe's first read of a mouse whose profiles both run a DPI off their
// stages. The probe used to take the DPI the moves left for its write's doing and put the first
// read's back over the user's, or leave the profile picked with the DPI its stages write moved;
// now it learns nothing, and the DPI the presses left stays. The stage picked up and down between
// the activation probe's last read and its write, or after the write, which the profile's own DPI
// shows (an activation never changes it), was taken for the activation's side effect and put back.
// The stage picked up just before the put-back's read of the settings in effect and down just
// after it, which the stage's read then shows as before, had the put-back write the DPI as found
// over the user's pick in the profile and in the settings in effect; the other profile picked away
// and back around the same read, which then shows that profile's DPI, is no stage pick, and the
// DPI as found is put back.
TEST(DeviceStoreProbePresses, WhatTheDriversReadsSeeTheUserMoveIsNeverPutBackNorJudged) {
    const std::vector<PressCase> cases{
        {&bothOffStageNaga, {{659, dpiUp}, {660, dpiDown}}},
        {&bothOffStageNaga, {{662, dpiUp}, {663, dpiDown}}},
        {&bothOffStageNaga, {{53, dpiUp}, {54, dpiDown}}},
        {&twoProfileFamily, {{52, profileButton}, {54, profileButton}}},
        {&offStageNaga, {{4, dpiUp}, {5, dpiDown}}},
        {&offStageNaga, {{12, dpiUp}, {19, dpiDown}}},
        {&offStageNaga, {{20, dpiUp}, {21, dpiDown}}},
        {&offStageNaga, {{21, dpiUp}, {22, dpiDown}}},
        {&offStageNaga, {{21, dpiUp}, {23, dpiDown}}},
        {&offStageNaga, {{22, dpiUp}, {23, dpiDown}}},
        {&offStageNaga, {{182, dpiUp}, {183, dpiDown}}},
        {&offStageNaga, {{183, dpiUp}, {184, dpiDown}}},
        {&twoProfileFamily, {{21, dpiUp}, {22, dpiDown}}},
        {&bothOffStageNaga, {{1, profileButton}}},
        {&bothOffStageNaga, {{9, profileButton}}},
        {&bothOffStageNaga, {{19, profileButton}}},
    };
    expectNoFault(cases);
}

// The DPI picked away and back (up, then down) where only the probe's own reads or the put-back's
// read-backs see it: after a write, during the put-back's reads and its check, and around the
// put-back's DPI write. The probe used to take the DPI the moves left for its write's side effect
// and lock the setting, or write the DPI it read first over the user's, or report the device
// unrestored and leave settings checking; a stages write's DPI, read as the write left it after
// the user's stage picked away and back, was written back over the user's pick. A stage picked
// while the put-back's failed read-back was looked into, between its stages and DPI reads, was
// taken for the firmware's refusal. A stage picked and picked back around the stages write's
// read-back (it showed the picked stage, the read just after it the written one) was forgotten,
// and the DPI the stages ran was put back to the one read first. A profile picked away and back
// around the put-back's DPI write (refused, as it would have gone into the other profile) left the
// DPI the stages write moved in the probed profile.
TEST(DeviceStoreProbePresses, WhatTheProbesOwnReadsSeeTheUserMoveIsNeitherPutBackNorJudged) {
    const std::vector<PressCase> cases{
        {&bothOffStageNaga, {{26, dpiUp}, {27, dpiDown}}},
        {&bothOffStageNaga, {{48, profileButton}, {52, profileButton}}},
        {&twoProfileFamily, {{48, profileButton}, {52, profileButton}}},
        {&offStageNaga, {{31, dpiUp}, {50, dpiDown}}},
        {&offStageNaga, {{98, dpiUp}, {100, dpiDown}}},
        {&twoProfileFamily, {{28, dpiUp}, {30, dpiDown}}},
        {&twoProfileFamily, {{28, dpiUp}, {42, dpiDown}}},
        {&twoProfileFamily, {{55, dpiUp}, {56, dpiDown}}},
        {&twoProfileFamily, {{56, dpiUp}, {58, dpiDown}}},
        {&twoProfileFamily, {{123, dpiUp}, {124, dpiDown}}},
    };
    expectNoFault(cases);
}

// The DPI picked up on the put-back's own DPI write (which writes over it) and down again just
// after that write was verified: the profile then reads its stage's DPI, which only the user's
// buttons can have set once the put-back's last DPI write was taken. It was taken for the
// put-back's failure: `probe.unrestored`, and every setting left locked. The memory is a stated
// limit here (the first press is on the very write of what it moves).
TEST(DeviceStoreProbePresses, ADPIMovedAfterItsPutBackWasTakenIsTheUsersMove) {
    const Unpressed reference = unpressed(bothOffStageNaga);
    const auto fault = pressFault(bothOffStageNaga, reference, {{55, dpiUp}, {57, dpiDown}}, false);
    EXPECT_FALSE(fault.has_value()) << *fault;
}

// The other profile picked on the put-back's read of the probed profile's DPI (after its check of
// the profile), and a stage picked up on its read of the settings in effect, where the other
// profile's new stage runs the DPI the probed profile's stages write had left: the put-back took
// the settings in effect for the probed profile's, activated by hand, and wrote the DPI as found
// there over the user's stage. Now the running profile is read just before that write.
TEST(DeviceStoreProbePresses, AProfilePickedDuringAPutBackKeepsItsOwnSettingsInEffect) {
    expectNoFault({{&secondAt800Naga, {{52, profileButton}, {53, dpiUp}}}});
}

// The DPI picked away and back between a rewrite's typed read and its raw read of the same value
// (the DPI, the stages), or away before the raw read and back just after it: the raw reply then no
// longer reproduces the write made from the typed one, which was taken for the firmware's refusal
// and kept for good (`unprobed`). Now the value is read once more, typed and raw: moved, or a raw
// reply the next does not repeat, the probe learns nothing and runs again.
TEST(DeviceStoreProbePresses, AValueMovedBetweenARewritesTwoReadsIsNoRefusal) {
    const SweptFamily& litMouse = sweptFamilies().at(1);
    ASSERT_EQ(litMouse.name,
              std::string("a lit Razer mouse whose wheel zone answers its writes as an unknown "
                          "command"));
    // The lit mouse's hand, as the Naga's, lists DPI up and DPI down first.
    const std::vector<PressCase> cases{
        {&litMouse, {{168, dpiUp}, {189, dpiDown}}},
        {&litMouse, {{288, dpiUp}, {289, dpiDown}}},
        {&litMouse, {{138, dpiUp}, {139, dpiDown}}},
        {&litMouse, {{189, dpiUp}, {190, dpiDown}}},
        {&litMouse, {{289, dpiUp}, {290, dpiDown}}},
    };
    expectNoFault(cases);
}

// The Kone Pro Air's stage picked on, and back round its four stages on after the write's check,
// while its brightness probe's write prepared: between the plan's read of the profile and the
// write's own read (its stage then no longer the plan's), or between the two reads that keep the
// profile's original (they then differ). Nothing went out, and the probe's reads before and after
// show the same stage: the refusal was taken for the device's failure, and every setting stayed
// locked (`checking`) through the wait after it. Now the probe learns nothing and runs again.
TEST(DeviceStoreProbePresses, AMoveThatRefusesAWriteBeforeItWentOutIsNoFailure) {
    const SweptFamily koneAir{"a ROCCAT Kone Pro Air behind its receiver",
                              [](std::shared_ptr<RequestGate> gate) {
                                  return koneAirUnit(std::move(gate));
                              }};
    // Its one button, the DPI button; three more presses take the stage round to where it was.
    const auto pickedAt = [](std::size_t at, std::size_t back) {
        std::vector<Press> presses{{at, 0}};
        for (int more = 0; more < 3; ++more)
            presses.push_back({back, 0});
        return presses;
    };
    expectNoFault({{&koneAir, pickedAt(56, 63)}, {&koneAir, pickedAt(70, 77)}});
}

// A request's command class and id (a write where the id's high bit is clear) and its first
// arguments.
std::string requestName(const Bytes& request) {
    if (request.size() < 11) return sweptHex(request);
    return fmt::format("{:02x}{:02x} {}", request[6], request[7],
                       sweptHex(Bytes(request.begin() + 8, request.begin() + 11)));
}

// Two presses over a whole first start, run by hand (it takes minutes): pairs of the hand's
// buttons at every request k and at each of the next 20, in eight parts
// (--gtest_also_run_disabled_tests --gtest_filter='*EveryPairOfPresses*/N'). It prints each
// failing pair with the requests pressed at, named so that a press on the very write of the bytes
// it moves (a DPI or stages write, which no read can see) is told apart, and a count per family;
// the failures found are kept in the tables above.

class DeviceStoreProbePressPairs : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DeviceStoreProbePressPairs, EveryPairOfPresses) {
    constexpr std::size_t parts = 8;
    constexpr std::size_t reach = 20;
    // The pairs of buttons pressed: the DPI moved and the profile picked after it, and the DPI
    // moved away and back.
    const std::vector<
        std::pair<const SweptFamily*, std::vector<std::pair<std::size_t, std::size_t>>>>
        swept{{&twoProfileFamily, {{dpiUp, profileButton}, {dpiUp, dpiDown}}},
              {&offStageNaga, {{dpiUp, dpiDown}, {dpiDown, dpiUp}}}};
    for (const auto& [family, pairs] : swept) {
        SweepRun counted(*family);
        const auto reference = counted.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        ASSERT_TRUE(reference.has_value());
        const Unpressed unpressedStart{*reference,
                                       counted.f->link().device.findings.value_or(Findings())};
        const std::size_t requests = counted.gate->count();
        const std::vector<Bytes> sent = counted.gate->sent();
        std::size_t points = 0;
        std::size_t failures = 0;
        for (std::size_t k = requests * GetParam() / parts; k < requests * (GetParam() + 1) / parts;
             ++k)
            for (std::size_t next = k + 1; next <= k + reach && next < requests; ++next)
                for (const auto& [first, second] : pairs) {
                    ++points;
                    const auto fault =
                        pressFault(*family, unpressedStart, {{k, first}, {next, second}});
                    if (!fault) continue;
                    ++failures;
                    fmt::print("FAIL {}: {} [{} / {}]\n", family->name, *fault,
                               requestName(sent.at(k)), requestName(sent.at(next)));
                }
        fmt::print("{}: {} requests, {} points, {} failures\n", family->name, requests, points,
                   failures);
    }
}

INSTANTIATE_TEST_SUITE_P(DISABLED_Parts, DeviceStoreProbePressPairs,
                         ::testing::Range<std::size_t>(0, 8));

// The unpressed first start's findings per family, printed to compare across changes by hand.
TEST(DeviceStoreProbePresses, DISABLED_PrintUnpressedFindings) {
    const auto modelUnit = [](razer::RazerEmulator::Model (*model)()) {
        return [model](std::shared_ptr<RequestGate> gate) {
            return razerUnit(model(), std::move(gate));
        };
    };
    const SweptFamily wired{"a Razer Naga V3 Pro on its cable",
                            modelUnit(razer::RazerEmulator::Model::nagaV3ProWired)};
    const SweptFamily receiver{"a Razer Naga V3 Pro behind its receiver",
                               modelUnit(razer::RazerEmulator::Model::nagaV3ProReceiver)};
    const SweptFamily lit{"a lit Razer mouse", modelUnit(razer::RazerEmulator::Model::litMouse)};
    for (const SweptFamily* family :
         {&wired, &receiver, &lit, &offStageNaga, &twoProfileFamily, &bothOffStageNaga}) {
        SweepRun run(*family);
        ASSERT_TRUE(run.run(std::nullopt, SweepStopper::none, std::nullopt, true));
        fmt::print("{} | {}\n", family->name, run.f->link().device.findings->json());
    }
}

}  // namespace pressed
}  // namespace
