#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <thread>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/policies/Probing.h"
#include "tests/peripherals/StateFixtures.h"
#include "tests/support/FakeDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;
using O = Probe::Outcome;
using Calls = std::vector<std::string>;

namespace {

using Prober = FakeDevice<ProbingDevice, PointerDevice, RateDevice, HostDevice, InputMapDevice>;
const Stored rate = Stored::rate;

std::shared_ptr<FakeScript> readable() {
    auto script = std::make_shared<FakeScript>();
    script->pointer = fullState().pointer.value();
    script->rate = fullState().rate;
    return script;
}

}  // namespace

TEST(Probing, ADeviceThatCannotRewriteIsNotProbed) {
    auto script = readable();
    FakeDevice<PointerDevice, RateDevice> device(script);
    EXPECT_EQ(probe(device, rate), O::unprobed);
    EXPECT_TRUE(script->calls.empty());
}

TEST(Probing, RewriteOutcomesWhenNothingChanged) {
    const std::vector<std::pair<std::optional<E>, O>> table{
        {std::nullopt, O::editable},
        {E::failure, O::rejected},
        {E::unverified, O::rejected},
        {E::notSupported, O::unprobed},
        {E::invalidValue, O::unprobed},
        {E::damaged, O::damaged},
        {E::timeout, O::silent},
        {E::transport, O::unknown},
        {E::invalidResponse, O::unknown},
        {E::stale, O::unknown},
        {E::busy, O::unknown},
        {E::cancelled, O::unknown},
        {E::hostControlled, O::unknown},
        {E::asleep, O::unknown},
    };
    for (const auto& [error, outcome] : table) {
        auto script = readable();
        if (error) script->failures["rewrite"] = {*error};
        Prober device(script);
        EXPECT_EQ(probe(device, rate), outcome) << (error ? toText(*error) : "success");
        // The state is read before and after the write, whatever the write gave.
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"), 2);
    }
}

TEST(Probing, ATimeoutIsSilentOnlyWhileTheDeviceStillAnswers) {
    auto script = readable();
    script->failures["rewrite"] = {E::timeout};
    script->identity = fail(E::timeout);
    Prober device(script);
    EXPECT_EQ(probe(device, rate), O::unknown);
    EXPECT_EQ(script->calls, (Calls{"pointerSettings", "rateState", "inputLayout", "hostState",
                                    "rewrite(rate)", "identify"}));
}

TEST(Probing, AnUnreadableStateFallsBack) {
    auto script = readable();
    script->rate = fail(E::timeout);
    Prober device(script);
    EXPECT_EQ(probe(device, rate), O::unknown);  // nothing written
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rewrite(rate)"), 0);

    for (const auto& [error, outcome] : std::vector<std::pair<std::optional<E>, O>>{
             {E::damaged, O::damaged}, {std::nullopt, O::unknown}, {E::failure, O::unknown}}) {
        auto after = readable();
        if (error) after->failures["rewrite"] = {*error};
        after->afterWrite = [s = after.get()](const std::string&) { s->rate = fail(E::asleep); };
        Prober failing(after);
        EXPECT_EQ(probe(failing, rate), outcome);
    }
}

TEST(Probing, AChangedStageColourIsSettled) {
    for (bool sticks : {true, false}) {
        auto script = readable();
        FakeScript* s = script.get();
        script->afterWrite = [s, sticks](const std::string& call) {
            if (call == "rewrite(rate)") s->pointer->stages->stages[1].color = RGB{7, 7, 7};
            // Restoring the stage set puts the colour back, unless the device keeps it.
            if (call.starts_with("setDPIStages") && sticks)
                s->pointer = fullState().pointer.value();
        };
        Prober device(script);
        EXPECT_EQ(probe(device, rate), sticks ? O::sideEffect : O::unrestored);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(),
                             "setDPIStages(active:2,stages:2,profile:1)"),
                  1);
        // A write that changed other settings is never editable, whatever it reported.
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"), 3);
    }
}

TEST(Probing, ChangesOutsideEverySettingAreSideEffectsWithoutRestore) {
    auto script = readable();
    FakeScript* s = script.get();
    script->inputLayout = std::optional<InputLayout>{InputLayout(InputLayout::Fields{
        .sets = {InputSet{1, InputSet::Kind::profile, 1, std::nullopt, std::nullopt}},
        .activeSet = 1,
        .slots = {1, 2},
        .editable = {InputAction::Kind::mouse}})};
    script->afterWrite = [s](const std::string&) {
        s->inputLayout = std::optional<InputLayout>{InputLayout(InputLayout::Fields{
            .sets = {InputSet{1, InputSet::Kind::profile, 1, std::nullopt, std::nullopt}},
            .activeSet = 1,
            .slots = {1},
            .editable = {InputAction::Kind::mouse}})};
    };
    Prober device(script);
    EXPECT_EQ(probe(device, rate), O::sideEffect);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"), 2);

    // Host slots are no content: the write's own outcome stands.
    auto hosts = readable();
    FakeScript* h = hosts.get();
    hosts->afterWrite = [h](const std::string&) {
        h->hosts = std::optional<HostState>{HostState{{Host{HostID("phone"), std::nullopt, std::nullopt, false, false}}, 3, {}}};
    };
    Prober hosting(hosts);
    EXPECT_EQ(probe(hosting, rate), O::editable);
}

// A probe whose job is asked to stop (the program quits) ends without writing as long as it has
// not written; once it wrote, a state read after the write that ends settles what its write
// changed.
TEST(Probing, AProbeAskedToStopEndsBeforeItWritesElseRunsToItsEnd) {
    // Asked before it began: the device is not touched.
    {
        auto script = readable();
        Prober device(script);
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(probe(device, rate), O::unknown);
        EXPECT_TRUE(script->calls.empty());
    }
    // Asked while it read the state before its write: nothing is written.
    {
        auto script = readable();
        Prober device(script);
        std::stop_source stop;
        script->hang("rateState");
        std::optional<O> outcome;
        std::thread worker([&] {
            const JobCancellation job(stop.get_token());
            outcome = probe(device, rate);
        });
        ASSERT_TRUE(script->waitUntilHanging("rateState"));
        stop.request_stop();
        script->release("rateState");
        worker.join();
        EXPECT_EQ(outcome, O::unknown);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rewrite(rate)"), 0);
    }
    // Asked as it wrote, the write changing a stage colour: the colour is put back all the same.
    {
        auto script = readable();
        FakeScript* s = script.get();
        std::stop_source stop;
        script->afterWrite = [s, &stop](const std::string& call) {
            if (call == "rewrite(rate)") {
                stop.request_stop();
                s->pointer->stages->stages[1].color = RGB{7, 7, 7};
            }
            if (call.starts_with("setDPIStages")) s->pointer = fullState().pointer.value();
        };
        Prober device(script);
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(probe(device, rate), O::sideEffect);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(),
                             "setDPIStages(active:2,stages:2,profile:1)"),
                  1);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"), 3);
    }
}

TEST(Probing, SettleRestoresInOrderAndAlwaysReadsTheState) {
    auto script = readable();
    FakeDevice<PointerDevice, RateDevice, ProfileDevice> device(script);
    DeviceState target = fullState();
    EXPECT_EQ(settle(device, {}, target)->rate, fullState().rate);
    EXPECT_EQ(script->calls, (Calls{"pointerSettings", "rateState", "profileState"}));

    script->calls.clear();
    script->failures["setPollingRate"] = {E::busy};
    script->failures["activateProfile"] = {E::busy};
    const auto settled =
        settle(device, {rate, Stored::activeProfile, Stored::pointer(PointerSetting::stageColors)},
               target);
    EXPECT_TRUE(settled.has_value());
    EXPECT_EQ(script->calls,
              (Calls{"activateProfile(1)", "setDPIStages(active:2,stages:2,profile:1)",
                     "setPollingRate(1000)", "pointerSettings", "rateState", "profileState"}));

    script->rate = fail(E::timeout);
    EXPECT_FALSE(settle(device, {rate}, target).has_value());
}

// Asked to stop as it wrote, on a device whose state read stops when asked: the probe ends
// without learning anything, and writes the setting back from the state before unless its write
// verified it. It used to read the whole state again however long that took.
TEST(Probing, AProbeWhoseReadAfterTheWriteStopsPutsTheSettingBack) {
    const struct {
        const char* name;
        std::vector<E> rewrite;
        Calls writes;
    } cases[] = {
        {"verified", {}, {"rewrite(rate)"}},
        {"not verified", {E::unverified}, {"rewrite(rate)", "setPollingRate(1000)"}},
        {"unanswered", {E::timeout}, {"rewrite(rate)", "setPollingRate(1000)"}},
        {"not sent", {E::notSupported}, {"rewrite(rate)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = readable();
        script->failures["rewrite"] = c.rewrite;
        // The second reading, after the write, stops.
        script->readFailures["rateState"] = {std::nullopt, E::cancelled};
        std::stop_source stop;
        script->afterWrite = [&stop](const std::string& call) {
            if (call == "rewrite(rate)") stop.request_stop();
        };
        Prober device(script);
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(probeUnlessStopped(device, rate), std::nullopt);
        Calls writes;
        for (const std::string& call : script->calls)
            if (call.starts_with("rewrite") || call.starts_with("set")) writes.push_back(call);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "identify"), 0);
    }
}
