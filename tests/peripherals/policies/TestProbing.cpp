#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <thread>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UserMoves.h"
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

// The calls of a script that may change the device: rewrites and setters, in order.
Calls writesOf(const FakeScript& script) {
    Calls writes;
    for (const std::string& call : script.calls)
        if (call.starts_with("rewrite") || call.starts_with("set")) writes.push_back(call);
    return writes;
}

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

// A probe's readings before and after its write are only compared: they ask no restore offer,
// which a device judges from what it holds at each ask (many requests where a whole key table is
// read). Settling reads the state with its offer once.
TEST(Probing, AProbesOwnReadingsAskNoRestoreOffer) {
    auto script = readable();
    script->canRestore = true;
    FakeDevice<ProbingDevice, PointerDevice, RateDevice, RestorableDevice> device(script);
    EXPECT_EQ(probe(device, rate), O::editable);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"), 2);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "canRestore"), 0);

    script->calls.clear();
    EXPECT_EQ(settle(device, {}, fullState())->canRestore, true);
    EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "canRestore"), 1);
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

// The user turns the DPI on the device while the probe's rewrite runs. A driver that refused
// with nothing sent (refusedUnsent) changed nothing: the probe puts nothing back, so the user's
// DPI stays; a refusal that tells nothing of the setting (`stale`) learns nothing, and neither
// does one the probe would keep for good (`unprobed`) while the device reads otherwise than as the
// probe found it (the refusal may be the pick's). A refusal that may follow a part of the write is
// judged as before: the DPI is put back and counts as the write's side effect. The refusal with
// nothing sent used to put the user's DPI back and lock the setting as a side effect.
TEST(Probing, ARefusalWithNothingSentPutsNothingBack) {
    const struct {
        const char* name;
        E error;
        bool isUnsent;
        std::optional<O> outcome;
        bool isMoved = true;  // the user turns the DPI during the rewrite
        long stateReads = 1;
    } cases[] = {
        {"refused with nothing sent", E::notSupported, true, std::nullopt, true, 2},
        {"refused with nothing sent, nothing moved", E::notSupported, true, O::unprobed, false, 2},
        {"refused as stale with nothing sent", E::stale, true, std::nullopt},
        {"refused after a part went out", E::notSupported, false, O::sideEffect, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = readable();
        FakeScript* s = script.get();
        script->failures["rewrite"] = {c.error};
        script->afterWrite = [s, &c](const std::string& call) {
            if (call.starts_with("setDPI(800")) s->pointer->dpi = 800;
            if (!call.starts_with("rewrite(")) return;
            if (c.isMoved) s->pointer->dpi = 1600;
            // The driver's refusal, as it answers it.
            if (c.isUnsent) (void)refusedUnsent(c.error);
        };
        Prober device(script);
        EXPECT_EQ(probeUnlessStopped(device, rate), c.outcome);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "setDPI(800,none)"),
                  c.isUnsent ? 0 : 1);
        EXPECT_EQ(std::count(script->calls.begin(), script->calls.end(), "rateState"),
                  c.stateReads);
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
        h->hosts = std::optional<HostState>{
            HostState{{Host{HostID("phone"), std::nullopt, std::nullopt, false, false}}, 3, {}}};
    };
    Prober hosting(hosts);
    EXPECT_EQ(probe(hosting, rate), O::editable);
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

// A probe asked to stop learns nothing, and leaves the device as the same probe leaves it when
// nothing stops it. The device's rewrite of the lift-off also sets the DPI to 1600, and its state
// reads stop when asked. Before the write, or inside it where the device stops with nothing sent,
// the probe ends at once; once its write may have reached the device (any answer but `cancelled`,
// a refusal included) it reads the state once more, whatever the stop, and puts the DPI back. Only
// a failed put-back is reported, and a side effect that nothing puts back (a rewrite that drops an
// input slot instead): the device is then left changed, and a run again would find nothing. The
// probe used to put back only the lift-off, and only where its write did not verify; it went on
// after a write that answered `cancelled`; it dropped the side effect of a rewrite that dropped a
// slot; it ended at once after a refusal that followed a part of the write, leaving the DPI at
// 1600.
TEST(Probing, AStoppedProbeLeavesTheDeviceAsTheSameProbeUnstopped) {
    // Where the stop is asked: inside the write as it is sent, or as the write returns.
    enum class Stop { never, atOnce, readingBefore, insideWrite, asWritten, readingAfter };
    const Calls none;
    const Calls rewritten{"rewrite(pointer.liftOff)"};
    const Calls putBack{"rewrite(pointer.liftOff)", "setDPI(800,none)"};
    const struct {
        const char* name;
        Stop stop;
        std::vector<E> rewrite;
        bool isSent;  // the rewrite, when it goes out, reaches the device and sets the DPI
        bool isPutBackRefused;
        std::optional<O> outcome;
        Calls writes;
        // Reads of the pointer settings: the state before the write, after it, the put-back's own
        // just before its write and its check.
        long stateReads;
        bool dropsSlot = false;  // the rewrite, when sent, drops input slot 2 and leaves the DPI
    } cases[] = {
        {"asked before it began", Stop::atOnce, {}, true, false, std::nullopt, none, 0},
        {"asked while it read the state before",
         Stop::readingBefore,
         {},
         true,
         false,
         std::nullopt,
         none,
         1},
        {"asked inside its write, which stops",
         Stop::insideWrite,
         {},
         true,
         false,
         std::nullopt,
         rewritten,
         1},
        // A refusal may follow a part of the write that went out: only `cancelled` says that
        // nothing did.
        {"asked as its write was refused, nothing changed",
         Stop::asWritten,
         {E::notSupported},
         false,
         false,
         std::nullopt,
         rewritten,
         2},
        {"asked as its write was refused after a part went out",
         Stop::asWritten,
         {E::notSupported},
         true,
         false,
         std::nullopt,
         putBack,
         4},
        {"asked as its write answered an invalid value after a part went out",
         Stop::asWritten,
         {E::invalidValue},
         true,
         false,
         std::nullopt,
         putBack,
         4},
        {"asked as its write went unanswered",
         Stop::asWritten,
         {E::timeout},
         true,
         false,
         std::nullopt,
         putBack,
         4},
        {"asked as its write did not verify",
         Stop::asWritten,
         {E::unverified},
         true,
         false,
         std::nullopt,
         putBack,
         4},
        {"asked while it read the state after a verified write",
         Stop::readingAfter,
         {},
         true,
         false,
         std::nullopt,
         putBack,
         4},
        {"asked while it read the state after, the put-back refused",
         Stop::readingAfter,
         {},
         true,
         true,
         O::unrestored,
         putBack,
         4},
        {"asked as its write that dropped a slot went unanswered",
         Stop::asWritten,
         {E::timeout},
         true,
         false,
         O::sideEffect,
         rewritten,
         2,
         true},
        {"asked while it read the state after a write that dropped a slot",
         Stop::readingAfter,
         {},
         true,
         false,
         O::sideEffect,
         rewritten,
         2,
         true},
    };
    const auto run = [](const auto& c, Stop when) {
        auto script = readable();
        FakeScript* s = script.get();
        script->readsStop = true;
        script->writesStop = true;
        // The rewrite answers as the case says; the put-back of the DPI takes unless refused.
        script->failures["rewrite"] = c.rewrite;
        if (c.isPutBackRefused) script->failures["setDPI"] = {E::failure};
        script->inputLayout = std::optional(InputLayout(InputLayout::Fields{.slots = {1, 2}}));
        std::stop_source stop;
        script->afterWrite = [s, &c, &stop, when](const std::string& call) {
            if (call.starts_with("rewrite(") && when == Stop::asWritten) stop.request_stop();
            if (call.starts_with("rewrite(") && c.isSent && c.dropsSlot)
                s->inputLayout = std::optional(InputLayout(InputLayout::Fields{.slots = {1}}));
            else if (call.starts_with("rewrite(") && c.isSent)
                s->pointer->dpi = 1600;
            if (call.starts_with("setDPI(800") && !c.isPutBackRefused) s->pointer->dpi = 800;
        };
        Prober device(script);
        if (when == Stop::atOnce) stop.request_stop();
        // The operation that blocks while the stop is asked.
        const std::string blocked = when == Stop::insideWrite ? "rewrite" : "pointerSettings";
        const bool isBlocking =
            when == Stop::readingBefore || when == Stop::insideWrite || when == Stop::readingAfter;
        if (when == Stop::readingAfter) {
            script->hang("rewrite");
        } else if (isBlocking) {
            script->hang(blocked);
        }
        std::optional<O> outcome;
        std::thread worker([&] {
            const JobCancellation job(stop.get_token());
            outcome = probeUnlessStopped(device, Stored::pointer(PointerSetting::liftOff));
        });
        if (when == Stop::readingAfter) {
            EXPECT_TRUE(script->waitUntilHanging("rewrite"));
            script->hang("pointerSettings");
            script->release("rewrite");
        }
        if (isBlocking) {
            EXPECT_TRUE(script->waitUntilHanging(blocked));
            stop.request_stop();
            script->release(blocked);
        }
        worker.join();
        const Calls writes = writesOf(*script);
        const long reads =
            std::count(script->calls.begin(), script->calls.end(), "pointerSettings");
        return std::tuple(outcome, writes, script->pointer->dpi, reads);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [outcome, writes, dpi, reads] = run(c, c.stop);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(reads, c.stateReads);
        // The device ends as the same probe leaves it unstopped; one left changed is reported as
        // that probe reports it.
        const auto unstopped = run(c, Stop::never);
        EXPECT_EQ(dpi, std::get<2>(unstopped));
        if (c.dropsSlot) {
            EXPECT_EQ(outcome, std::get<0>(unstopped));
        }
    }
    // The probe that knows no stop calls a stopped one `unknown`.
    auto script = readable();
    Prober device(script);
    std::stop_source stop;
    stop.request_stop();
    const JobCancellation job(stop.get_token());
    EXPECT_EQ(probe(device, rate), O::unknown);
    EXPECT_TRUE(script->calls.empty());
}

// What the user picks with the device's own buttons while a probe runs is theirs: a stage picked
// so is neither put back nor the probe's side effect, while the probe's own change around it is
// put back, and the probe learns nothing (to run again), as what it read after its write is no
// longer what its write alone left; a profile picked so leaves the probe with nothing learnt (to
// run again) and nothing put back, as every value read after it is that profile's. So does a
// profile picked while the second read is under way, once it has read the running profile: that
// read names the first profile and shows the other's assignments. A probe used to put the first
// read's stage and profile back and record a side effect the device never had; picked during the
// second read, it recorded the other profile's assignments as its side effect, or wrote the first
// profile's stages into the other. A probe used to judge its write across a stage picked meanwhile.
TEST(Probing, WhatTheUserPicksOnTheDeviceMeanwhileIsTheirs) {
    using Profiled =
        FakeDevice<ProbingDevice, PointerDevice, RateDevice, ProfileDevice, InputMapDevice>;
    struct Case {
        const char* name;
        bool picksStage;
        bool picksProfile;
        bool changesColour;  // the rewrite's own side effect
        std::optional<O> outcome;
        Calls writes;
        // The profile is picked inside the second read, right after its running profile.
        bool isPickedInRead = false;
    };
    const std::vector<Case> cases{
        {"a stage picked", true, false, false, std::nullopt, {"rewrite(rate)"}},
        {"a stage picked beside the rewrite's own change",
         true,
         false,
         true,
         std::nullopt,
         {"rewrite(rate)", "setDPIStages(active:1,stages:2,profile:1)"}},
        {"a profile picked", false, true, false, std::nullopt, {"rewrite(rate)"}},
        {"a profile picked beside the rewrite's own change",
         false,
         true,
         true,
         std::nullopt,
         {"rewrite(rate)"}},
        {"a profile picked inside the second read",
         false,
         true,
         false,
         std::nullopt,
         {"rewrite(rate)"},
         true},
        {"a profile picked inside the second read beside the rewrite's own change",
         false,
         true,
         true,
         std::nullopt,
         {"rewrite(rate)"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = readable();
        script->profiles = fullState().profiles;
        // The assignments of each profile, the running one's set active.
        const auto inputs = [](int active) {
            return std::optional(InputLayout(InputLayout::Fields{
                .sets = {InputSet{1, InputSet::Kind::profile, 1, std::nullopt, std::nullopt},
                         InputSet{2, InputSet::Kind::profile, 2, std::nullopt, std::nullopt}},
                .activeSet = active,
                .slots = {1, 2},
                .editable = {InputAction::Kind::mouse}}));
        };
        script->inputLayout = inputs(1);
        FakeScript* s = script.get();
        const auto pickProfile = [s, &inputs] {
            s->profiles = ProfileState::derive(2, {1, 2}, std::vector<int>{1, 2, 3}, false, false,
                                               true, std::nullopt);
            s->inputLayout = inputs(2);
        };
        bool isRewritten = false;
        script->afterRead = [&](const std::string& call) {
            if (c.isPickedInRead && isRewritten && call == "profileState" &&
                s->profiles.value()->active == 1)
                pickProfile();
        };
        script->afterWrite = [s, &c, &isRewritten, &pickProfile](const std::string& call) {
            if (call != "rewrite(rate)") {
                // The put-back of the stages takes what it writes.
                if (call.starts_with("setDPIStages"))
                    s->pointer->stages->stages[1].color = RGB{1, 2, 3};
                return;
            }
            if (c.changesColour) s->pointer->stages->stages[1].color = RGB{7, 7, 7};
            if (c.picksStage) {
                s->pointer->stages->activeID = 1;
                s->pointer->dpi = 400;
            }
            isRewritten = true;
            if (c.picksProfile && !c.isPickedInRead) pickProfile();
        };
        Profiled device(script);
        EXPECT_EQ(probeUnlessStopped(device, rate), c.outcome);
        const Calls writes = writesOf(*script);
        EXPECT_EQ(writes, c.writes);
        if (c.picksStage) {
            EXPECT_EQ(s->pointer->stages->activeID, 1);
            EXPECT_EQ(s->pointer->dpi, 400);
        }
    }
}

// A stage picked on the device after the probe's second read, while its change is put back, is
// the user's as much: the put-back writes only what still reads as the probe's write left it,
// read again just before, and its check compares with the state before the probe with the pick
// applied. The probe learnt nothing (to run again) and leaves the device as the pick does. It
// used to write the DPI read before the probe under the picked stage and report it unrestored;
// picked during the check, the device was as the pick leaves it and still reported unrestored.
TEST(Probing, AStagePickedWhileTheProbesChangeIsPutBackIsTheirs) {
    struct Case {
        const char* name;
        // Where the pick lands: after the second read's pointer read, or with the put-back's
        // write (seen by the check read).
        bool isPickedWithThePutBack;
        Calls writes;
    };
    const std::vector<Case> cases{
        {"picked before the put-back", false, {"rewrite(rate)"}},
        {"picked during the put-back's check", true, {"rewrite(rate)", "setDPI(800,none)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = readable();
        FakeScript* s = script.get();
        const auto pick = [s] {
            s->pointer->stages->activeID = 1;
            s->pointer->dpi = 400;
        };
        int pointerReads = 0;
        script->afterRead = [&](const std::string& call) {
            if (call == "pointerSettings" && ++pointerReads == 2 && !c.isPickedWithThePutBack)
                pick();
        };
        script->afterWrite = [&](const std::string& call) {
            // The rewrite's own change: the DPI it runs.
            if (call == "rewrite(rate)") s->pointer->dpi = 1000;
            if (call.starts_with("setDPI(")) {
                s->pointer->dpi = 800;
                if (c.isPickedWithThePutBack) pick();
            }
        };
        Prober device(script);
        EXPECT_EQ(probeUnlessStopped(device, rate), std::nullopt);
        const Calls writes = writesOf(*script);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(s->pointer->stages->activeID, 1);
        EXPECT_EQ(s->pointer->dpi, 400);
    }
}

// What the device's buttons move, read by the probe's own reads otherwise than its first read and
// its own write leave it, is the user's, whether or not the driver saw it: the DPI picked away and
// back to the stage's own (from a DPI off it) before the read after the write, or during the
// put-back's check, where the put-back wrote no DPI; or a move the driver saw after its write
// (UserMoves). The probe learns nothing and leaves the DPI as the user left it, but still puts
// back its own write's change (the stage's colour) by compare and write. It used to write the
// first read's DPI over the user's and record a side effect, report the check unrestored, and,
// after a move the driver saw, put back nothing of its own write but the driver's own record.
TEST(Probing, AMoveOfWhatTheButtonsPickIsTheUsersWhicheverReadSeesIt) {
    enum class Seen { afterTheWrite, duringTheCheck, byTheDriver };
    struct Case {
        const char* name;
        Seen seen;
        bool changesColour;  // the rewrite's own side effect
        Calls writes;
    };
    const Calls putBackColour{"rewrite(rate)", "setDPIStages(active:2,stages:2,profile:1)"};
    const std::vector<Case> cases{
        {"the DPI back on its stage after the write",
         Seen::afterTheWrite,
         false,
         {"rewrite(rate)"}},
        {"the same beside the write's own change", Seen::afterTheWrite, true, putBackColour},
        {"the DPI back on its stage during the check", Seen::duringTheCheck, true, putBackColour},
        {"a move the driver saw after its write", Seen::byTheDriver, true, putBackColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = readable();
        FakeScript* s = script.get();
        // A DPI off the active stage's 800.
        s->pointer->dpi = 1000;
        const std::optional<RGB> colour = s->pointer->stages->stages[1].color;
        script->afterWrite = [s, &c, colour](const std::string& call) {
            if (call.starts_with("setDPIStages")) {
                s->pointer->stages->stages[1].color = colour;
                if (c.seen == Seen::duringTheCheck) s->pointer->dpi = 800;
            }
            if (call != "rewrite(rate)") return;
            if (c.changesColour) s->pointer->stages->stages[1].color = RGB{7, 7, 7};
            if (c.seen == Seen::afterTheWrite) s->pointer->dpi = 800;
            if (c.seen == Seen::byTheDriver) UserMoves::note();
        };
        Prober device(script);
        EXPECT_EQ(probeUnlessStopped(device, rate), std::nullopt);
        const Calls writes = writesOf(*script);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(s->pointer->stages->stages[1].color, colour);
        EXPECT_EQ(s->pointer->dpi, c.seen == Seen::byTheDriver ? 1000 : 800);
    }
}
