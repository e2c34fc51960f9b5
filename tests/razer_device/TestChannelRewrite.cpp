// Re-applying one setting for probing: every stored key against an emulated mouse or keyboard,
// and the cases where writing back would change other bytes, does not stick or fails part way.
#include <map>
#include <set>
#include <stop_token>

#include <gtest/gtest.h>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/policies/Probing.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/PressingTransport.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;
// A write request by class and id.
using SlotWrite = std::pair<std::uint8_t, std::uint8_t>;

// A receiver-connected mouse with lights, wheel switches and receiver indicators.
Model fullMouse() {
    Model model = Model::litMouse();
    model.productID = 0x00E8;
    model.connection = Connection::wireless;
    model.commands.insert({{0x07, 0x95}, {0x07, 0x15}});
    model.commands.insert(
        {{0x02, 0x94}, {0x02, 0x14}, {0x02, 0x96}, {0x02, 0x16}, {0x02, 0x97}, {0x02, 0x17}});
    model.wheel = {{0x94, true}, {0x96, false}, {0x97, true}};
    return model;
}

// The write requests the device received from the request numbered `from` on.
std::set<SlotWrite> writesSince(const RazerEmulator& device, std::size_t from) {
    std::set<SlotWrite> writes;
    const auto requests = device.requests();
    for (std::size_t i = from; i < requests.size(); ++i)
        if ((requests[i].commandID & 0x80) == 0)
            writes.insert({requests[i].commandClass, requests[i].commandID});
    return writes;
}

struct Rewritten {
    Status status;
    std::set<SlotWrite> writes;
    std::vector<Report> requests;  // those of the rewrite
};

// The rewrite of a key on a fresh device, after the channel has found its transaction id.
Rewritten rewrite(const Model& model, const Stored& key,
                  const std::function<void(EmulatedUnit&)>& prepare = {}) {
    EmulatedUnit unit(model);
    EXPECT_TRUE(unit.channel->resolveTransactionID().has_value());
    if (prepare) prepare(unit);
    const std::size_t from = unit.device->requests().size();
    Rewritten result{unit.channel->rewrite(key), writesSince(*unit.device, from), {}};
    const auto requests = unit.device->requests();
    result.requests.assign(requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end());
    return result;
}

TEST(ChannelRewrite, EveryStoredKeyIsReappliedOrRefusedAfterTheActiveProfile) {
    struct Row {
        bool onKeyboard = false;
        std::set<SlotWrite> writes;  // the write commands sent; none: notSupported
    };
    // The keys a device re-applies, with the writes that do it; every other key is refused.
    const std::map<std::string, Row> reapplied{
        {"pointer.dpi", {false, {{0x04, 0x05}}}},
        {"pointer.stageValues", {false, {{0x04, 0x06}}}},
        {"pointer.activeStage", {false, {{0x04, 0x06}}}},
        {"pointer.liftOff", {false, {{0x0B, 0x0B}}}},
        {"power.idle", {false, {{0x07, 0x03}}}},
        {"power.lowBattery", {false, {{0x07, 0x01}}}},
        {"wheel.freeSpin", {false, {{0x02, 0x14}}}},
        {"wheel.acceleration", {false, {{0x02, 0x16}}}},
        {"wheel.smartReel", {false, {{0x02, 0x17}}}},
        // A classic mouse resends its rate; the keyboard's rate is in its polling slots.
        {"rate", {true, {{0x00, 0x40}}}},
        {"brightness", {false, {{0x0F, 0x04}}}},
        {"effect", {false, {{0x0F, 0x02}}}},
        {"inputs", {false, {{0x02, 0x0C}}}},
        {"activeProfile", {false, {{0x05, 0x04}}}},
        {"actuation", {true, {{0x02, 0x19}}}},
        {"rapidTrigger", {true, {{0x02, 0x1A}}}},
        {"continuousRapidTrigger", {true, {{0x02, 0x20}}}},
        {"snapTap", {true, {{0x02, 0x21}}}},
        {"indicators", {false, {{0x07, 0x15}}}},
    };
    for (const Stored& key : Stored::all()) {
        SCOPED_TRACE(key.name());
        const auto row = reapplied.find(key.name());
        if (row == reapplied.end()) {
            for (const Model& model : {fullMouse(), Model::analogKeyboard()}) {
                const Rewritten result = rewrite(model, key);
                EXPECT_EQ(result.status, fail(PeripheralError::notSupported));
                // Only the active profile is read.
                ASSERT_EQ(result.requests.size(), 1u);
                EXPECT_EQ(result.requests[0].commandClass, 0x05);
                EXPECT_EQ(result.requests[0].commandID, 0x84);
            }
            continue;
        }
        const Rewritten result =
            rewrite(row->second.onKeyboard ? Model::analogKeyboard() : fullMouse(), key);
        EXPECT_EQ(result.status, ok());
        EXPECT_EQ(result.writes, row->second.writes);
        EXPECT_EQ(result.requests.front().commandID, 0x84);
    }
    // A classic mouse resends its rate.
    EXPECT_EQ(rewrite(fullMouse(), Stored::rate).writes, (std::set<SlotWrite>{{0x00, 0x05}}));
}

TEST(ChannelRewrite, AValueThatDoesNotEncodeBackToItsBytesIsNotWritten) {
    struct Case {
        std::string name;
        Stored key;
        WriteCommand held;  // what the device is given to hold first
        Status status;
    };
    const std::vector<Case> cases{
        // 0x0E reads as 5 %, which encodes as 0x0D.
        {"threshold 0x0E", Stored::power(PowerSetting::lowBattery),
         WriteCommand::write(0x07, 0x01, 0x01, {0x0E}, false), fail(PeripheralError::notSupported)},
        {"threshold 0x0D", Stored::power(PowerSetting::lowBattery),
         WriteCommand::write(0x07, 0x01, 0x01, {0x0D}, false), ok()},
        // A reserved byte of the first stage is set; the stages read do not keep it.
        {"stages with a reserved byte", Stored::pointer(PointerSetting::stageValues),
         WriteCommand::write(0x04, 0x06, 0x26,
                             {0x00, 0x03, 0x04, 0x01, 0x01, 0x90, 0x01, 0x90, 0x05, 0x00, 0x02,
                              0x03, 0x20, 0x03, 0x20, 0x00, 0x00, 0x03, 0x06, 0x40, 0x06, 0x40,
                              0x00, 0x00, 0x04, 0x0C, 0x80, 0x0C, 0x80, 0x00, 0x00},
                             true),
         fail(PeripheralError::notSupported)},
        {"DPI", Stored::pointer(PointerSetting::dpi),
         WriteCommand::write(0x04, 0x05, 0x07, {0x00, 0x06, 0x40, 0x06, 0x40, 0x00, 0x00}, true),
         ok()},
        // The wheel's spectrum holds a speed byte that the effect read does not show and that its
        // write, padded with zeros, would clear.
        {"spectrum with a byte it does not show", Stored::effect,
         WriteCommand::write(0x0F, 0x02, 0x0C, {0x01, 0x01, 0x03, 0x00, 0x05}, true),
         fail(PeripheralError::notSupported)},
        {"spectrum", Stored::effect,
         WriteCommand::write(0x0F, 0x02, 0x0C, {0x01, 0x01, 0x03}, true), ok()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rewritten result = rewrite(fullMouse(), c.key, [&c](EmulatedUnit& unit) {
            ASSERT_TRUE(unit.channel->send(c.held).has_value());
        });
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.writes.empty(), !c.status.has_value());
    }
}

TEST(ChannelRewrite, AWriteThatDoesNotReadBackIsUnverified) {
    // The device holds 60 s but keeps at most 30 s of what is written.
    EmulatedUnit unit(fullMouse());
    ASSERT_TRUE(
        unit.channel->send(WriteCommand::write(0x07, 0x03, 0x02, {0x00, 0x3C}, false)).has_value());
    unit.device->setFaults({.clamps = {{Setting::idleSeconds, 30}}});
    EXPECT_EQ(unit.channel->rewrite(Stored::power(PowerSetting::idle)),
              fail(PeripheralError::unverified));
}

TEST(ChannelRewrite, LightsGoZoneByZoneAndOnlyEffectsTheOptionsCompose) {
    // The first zone's brightness write is refused: the second zone is never written.
    const Rewritten brightness = rewrite(fullMouse(), Stored::brightness, [](EmulatedUnit& unit) {
        unit.device->setFaults({.answers = {{{0x0F, 0x04}, {.status = 0x03}}}});
    });
    EXPECT_EQ(brightness.status, fail(PeripheralError::failure));
    for (const Report& r : brightness.requests)
        if (r.commandClass == 0x0F && r.commandID == 0x04) {
            EXPECT_EQ(r.arguments[1], 0x01);
        }

    // A mouse does not offer the reactive effect of its wheel: only the logo's is written back.
    Model reactive = fullMouse();
    reactive.lights[0].effect = LightingEffect::reactive(RGB{0, 255, 0}, 2).parameters();
    const Rewritten effect = rewrite(reactive, Stored::effect);
    EXPECT_EQ(effect.status, ok());
    std::vector<std::uint8_t> zones;
    for (const Report& r : effect.requests)
        if (r.commandClass == 0x0F && r.commandID == 0x02) zones.push_back(r.arguments[1]);
    EXPECT_EQ(zones, (std::vector<std::uint8_t>{0x04}));

    // No effect kept at all.
    reactive.lights[1].effect = reactive.lights[0].effect;
    EXPECT_EQ(rewrite(reactive, Stored::effect).status, fail(PeripheralError::notSupported));
}

// A zone that answers its writes as an unknown command ends the rewrite as not supported, once the
// zone before it was written: the answer follows a part of the write that went out, which a probe
// must take as sent (only `cancelled` says nothing was).
TEST(ChannelRewrite, AZoneThatAnswersUnknownCommandEndsTheLightsAfterTheZonesBefore) {
    Model model = fullMouse();
    model.lights[1].takesWrites = false;
    for (const Stored& key : {Stored::brightness, Stored::effect}) {
        SCOPED_TRACE(key.name());
        const std::uint8_t writeID = key == Stored::brightness ? 0x04 : 0x02;
        const Rewritten rewritten = rewrite(model, key);
        EXPECT_EQ(rewritten.status, fail(PeripheralError::notSupported));
        std::set<std::uint8_t> zones;
        for (const Report& r : rewritten.requests)
            if (r.commandClass == 0x0F && r.commandID == writeID) zones.insert(r.arguments[1]);
        EXPECT_EQ(zones, (std::set<std::uint8_t>{0x01, 0x04}));
    }
}

// The Naga on its cable running 1200 DPI off its active 1600 stage, with firmware that answers
// the DPI read (0x04/0x85) or one that answers it as an unknown command and still takes its write.
Model runningOffItsStage(bool readsDPI) {
    Model model = Model::nagaV3ProWired();
    model.dpi = 1200;
    model.verticalDPI = 1200;
    if (!readsDPI) model.commands.erase({0x04, 0x85});
    return model;
}

// A stages write makes the mouse run its active stage's DPI, and an activation loads the profile's
// DPI and stages: where the DPI read is not answered, no reading would show what they move, so
// neither the stages, the active stage nor the active profile is written and each is not probed.
// The stages used to be written back, leaving the mouse at 1600 DPI (from 1200) unseen, with both
// stage settings taken as editable.
TEST(ChannelRewrite, AMouseWhoseDPICannotBeReadHasNeitherItsStagesNorItsProfileWritten) {
    for (const Stored& key :
         {Stored::pointer(PointerSetting::stageValues),
          Stored::pointer(PointerSetting::activeStage), Stored::activeProfile}) {
        SCOPED_TRACE(key.name());
        EmulatedUnit unit(runningOffItsStage(false));
        const auto before = unit.device->contents();
        EXPECT_EQ(probe(*unit.channel, key), Probe::Outcome::unprobed);
        EXPECT_EQ(unit.device->writeCount(), 0);
        EXPECT_EQ(unit.device->contents(), before);

        // Asked to stop, the refusal says that nothing was sent.
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(unit.channel->rewrite(key), fail(PeripheralError::cancelled));
        EXPECT_EQ(unit.device->writeCount(), 0);
    }
    // The mouse's other settings are written back as before.
    EXPECT_EQ(rewrite(runningOffItsStage(false), Stored::pointer(PointerSetting::liftOff)).status,
              ok());

    // Where the DPI is read, the stages are written back, the DPI seen to move to the stage's and
    // put back: a side effect. The profile's activation moves nothing.
    for (const Stored& key : {Stored::pointer(PointerSetting::stageValues),
                              Stored::pointer(PointerSetting::activeStage)}) {
        SCOPED_TRACE(key.name());
        EmulatedUnit unit(runningOffItsStage(true));
        EXPECT_EQ(probe(*unit.channel, key), Probe::Outcome::sideEffect);
        EXPECT_EQ(unit.channel->send(commands::dpi()), (std::vector<int>{1200, 1200}));
    }
    EmulatedUnit unit(runningOffItsStage(true));
    EXPECT_EQ(probe(*unit.channel, Stored::activeProfile), Probe::Outcome::editable);
}

// Asked to stop, a rewrite that fails before any write answers cancelled, as a stopped probe then
// has nothing to put back: a value that does not encode back to its bytes, a setting the device
// does not answer, one the channel never rewrites. A failure after a write went out (a zone that
// answers its write as an unknown command, after the zone before it was written) is answered as
// it is, so that the probe reads the state again and puts back what changed.
TEST(ChannelRewrite, AStoppedRewriteSaysWhetherAnythingWentOut) {
    struct Case {
        const char* name;
        Model model;
        Stored key;
        std::optional<WriteCommand> held;  // what the device is given to hold first
        PeripheralError error;
        bool isWritten;
    };
    Model unlit = fullMouse();
    unlit.lights[1].takesWrites = false;
    const Case cases[] = {
        {"a threshold that reads as another", fullMouse(), Stored::power(PowerSetting::lowBattery),
         WriteCommand::write(0x07, 0x01, 0x01, {0x0E}, false), PeripheralError::cancelled, false},
        {"wheel switches the mouse does not answer", Model::nagaV3ProWired(),
         Stored::wheel(WheelSetting::freeSpin), std::nullopt, PeripheralError::cancelled, false},
        {"stage colours", fullMouse(), Stored::pointer(PointerSetting::stageColors), std::nullopt,
         PeripheralError::cancelled, false},
        {"a zone refused after the zone before it", unlit, Stored::brightness, std::nullopt,
         PeripheralError::notSupported, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(c.model);
        if (c.held) {
            ASSERT_TRUE(unit.channel->send(*c.held).has_value());
        }
        const int writes = unit.device->writeCount();
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(unit.channel->rewrite(c.key), fail(c.error));
        EXPECT_EQ(unit.device->writeCount() > writes, c.isWritten);
    }
}

// The Naga with profiles 1 and 2, profile 1 active, and a button switching between them.
constexpr std::uint8_t profileButton = 5;

Model twoProfilesWithButton() {
    Model model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    for (auto& [id, action] : model.buttons)
        if (id == profileButton) action = ButtonAction::profile();
    return model;
}

// Activating a profile copies it over the settings in effect (store 0), which the mouse runs: a
// probe's activation is refused before any write where they hold anything else than the profile
// (another button, another DPI), so the mouse never changes what it runs. It used to check only
// that the DPI could be read: a Naga running the middle click on button 2 while its profile
// holds the right click was left on the right click. That refusal rests on what the mouse holds
// now, not on what its firmware can do: it records no verdict (it was `unprobed` for good), and
// the probe runs again once the settings in effect are the profile's.
TEST(ChannelRewrite, AnActivationThatWouldLoadWhatTheMouseDoesNotRunIsRefusedBeforeAnyWrite) {
    const std::vector<std::pair<const char*, WriteCommand>> cases{
        {"button 2 on the middle click in effect",
         commands::setButton(2, 0, ButtonAction::mouse(MouseFunction::middle))},
        {"2400 DPI in effect", commands::setDPI(2400, 2400)},
    };
    for (const auto& [name, held] : cases) {
        SCOPED_TRACE(name);
        EmulatedUnit unit(twoProfilesWithButton());
        const Report request = held.request(0x1F, 0);
        ASSERT_TRUE(unit.device->send(request.bytes()).has_value());
        ASSERT_TRUE(unit.device->receive().has_value());
        const auto before = unit.device->contents();
        const int writes = unit.device->writeCount();
        EXPECT_EQ(probeUnlessStopped(*unit.channel, Stored::activeProfile), std::nullopt);
        EXPECT_EQ(unit.device->writeCount(), writes);
        EXPECT_EQ(unit.device->contents(), before);

        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(unit.channel->rewrite(Stored::activeProfile), fail(PeripheralError::cancelled));
        EXPECT_EQ(unit.device->writeCount(), writes);
    }
    // Where the settings in effect are the profile's, the activation is written back.
    EmulatedUnit unit(twoProfilesWithButton());
    EXPECT_EQ(probe(*unit.channel, Stored::activeProfile), Probe::Outcome::editable);
}

// A profile or stage picked on the mouse while a probe's activation reads what it would load is
// the user's: the activation refuses with nothing sent and learns nothing (`stale`, the probe
// runs again), where the pick made the settings in effect differ from the profile and where it
// came after the re-check of the running profile, during the read of button 1. The first was
// recorded `unprobed` for good; the second switched the user's pick back to profile 1.
TEST(ChannelRewrite, APickByHandDuringTheActivationsReadsLeavesItUnwritten) {
    constexpr std::uint8_t dpiButton = 4;
    Model model = twoProfilesWithButton();
    for (auto& [id, action] : model.buttons)
        if (id == dpiButton) action = ButtonAction::dpiUp();
    struct Case {
        const char* name;
        testing::PressingTransport::Press press;
    };
    const std::vector<Case> cases{
        // The fourth DPI read: the first reading's, the activation's own, then in its
        // comparison the profile's and the settings in effect's.
        {"the DPI button between the two stores' DPI reads", {0x04, 0x85, 4, dpiButton}},
        {"the profile button at the read of button 1", {0x02, 0x8C, 0, profileButton}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<RazerEmulator>(model);
        testing::PressingTransport::Press press = c.press;
        if (press.occurrence == 0) {
            // The last read of button 1 of profile 1 before the activation: counted on a run
            // without the press.
            auto quiet = std::make_shared<RazerEmulator>(model);
            Channel counted(quiet, model.productID, model.name, nullptr, [](Seconds) {});
            ASSERT_TRUE(counted.pointerSettings().has_value());
            ASSERT_TRUE(counted.rewrite(Stored::activeProfile).has_value());
            for (const Report& request : quiet->requests())
                press.occurrence += request.commandClass == 0x02 && request.commandID == 0x8C;
        }
        Channel channel(std::make_shared<testing::PressingTransport>(device, press),
                        model.productID, model.name, nullptr, [](Seconds) {});
        ASSERT_TRUE(channel.pointerSettings().has_value());
        const int writes = device->writeCount();
        const UnsentRefusals refusals;
        const Status rewritten = channel.rewrite(Stored::activeProfile);
        EXPECT_EQ(rewritten, fail(PeripheralError::stale));
        EXPECT_TRUE(refusals.isRefusal(rewritten));
        EXPECT_EQ(device->writeCount(), writes);
    }
}

// The profile picked away and back on the mouse around the activation's comparison: the settings
// in effect read as the other profile's there, and the running profile, stages and DPI read as
// before on both sides of it. The difference rests on what the mouse runs now: nothing is learnt
// (`stale`, nothing sent). It was refused for good, `unprobed` until the next version.
TEST(ChannelRewrite, AProfilePickedAwayAndBackAroundTheActivationsComparisonLearnsNothing) {
    const Model model = twoProfilesWithButton();
    // Profile 2 runs another DPI, which the settings in effect show while it is picked.
    const auto unitWithOtherDPI = [&] {
        auto device = std::make_shared<RazerEmulator>(model);
        const Report dpi = commands::setDPI(2400, 2400).request(0x1F, 2);
        EXPECT_TRUE(device->send(dpi.bytes()).has_value());
        EXPECT_TRUE(device->receive().has_value());
        return device;
    };
    // The settings in effect's DPI read in the comparison is the fourth DPI read (the first
    // reading's, the activation's own, the profile's); the back press comes just before the
    // stages read that follows the comparison, counted on a run with the first press alone.
    const testing::PressingTransport::Press away{0x04, 0x85, 4, profileButton};
    testing::PressingTransport::Press back{0x04, 0x86, 0, profileButton};
    {
        auto quiet = unitWithOtherDPI();
        Channel counted(std::make_shared<testing::PressingTransport>(quiet, away), model.productID,
                        model.name, nullptr, [](Seconds) {});
        ASSERT_TRUE(counted.pointerSettings().has_value());
        ASSERT_EQ(counted.rewrite(Stored::activeProfile), fail(PeripheralError::stale));
        for (const Report& request : quiet->requests())
            back.occurrence += request.commandClass == 0x04 && request.commandID == 0x86;
    }
    auto device = unitWithOtherDPI();
    Channel channel(std::make_shared<testing::PressingTransport>(
                        device, std::vector<testing::PressingTransport::Press>{away, back}),
                    model.productID, model.name, nullptr, [](Seconds) {});
    ASSERT_TRUE(channel.pointerSettings().has_value());
    const auto contents = device->contents();
    const int writes = device->writeCount();
    const UnsentRefusals refusals;
    const Status rewritten = channel.rewrite(Stored::activeProfile);
    EXPECT_EQ(rewritten, fail(PeripheralError::stale));
    EXPECT_TRUE(refusals.isRefusal(rewritten));
    EXPECT_EQ(device->writeCount(), writes);
    EXPECT_EQ(device->contents(), contents);
}

// The profile picked away and back on the mouse just after a probe's activation of the running
// profile, the first press before the activation's read-back and the second before the probe's
// next read: the read-back shows the other profile and the probe's reads show the device as
// found. The activation had nothing the firmware could refuse; nothing is learnt. It was
// recorded `rejected`, which locked the profile list.
TEST(ChannelRewrite, AProfilePickedAwayAndBackAroundTheActivationsReadBackLearnsNothing) {
    const Model model = twoProfilesWithButton();
    const auto run = [&](const std::vector<testing::PressingTransport::Press>& presses) {
        auto device = std::make_shared<RazerEmulator>(model);
        Channel channel(std::make_shared<testing::PressingTransport>(device, presses),
                        model.productID, model.name, nullptr, [](Seconds) {});
        const std::optional<Probe::Outcome> outcome =
            probeUnlessStopped(channel, Stored::activeProfile);
        return std::pair{outcome, device};
    };
    // The activation's read-back: the running profile's read just after its write, counted on a
    // run without presses.
    std::size_t readBack = 0;
    {
        const auto [outcome, quiet] = run({});
        ASSERT_EQ(outcome, Probe::Outcome::editable);
        for (const Report& request : quiet->requests()) {
            if (request.commandClass == 0x05 && request.commandID == 0x84) ++readBack;
            if (request.commandClass == 0x05 && request.commandID == 0x04) break;
        }
        ++readBack;
    }
    const auto [outcome, device] =
        run({{0x05, 0x84, readBack, profileButton}, {0x05, 0x84, readBack + 1, profileButton}});
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_EQ(device->contents(), RazerEmulator(model).contents());
}

// A profile picked by hand between two readings is read as itself: the DPI and stages come from
// the running profile's store and carry its number. They used to come from the store the last
// reading named, labelled with the new profile, so a put-back wrote profile 1's stages into 2.
TEST(ChannelRewrite, AReadingAfterAProfilePickedByHandReadsTheRunningProfile) {
    EmulatedUnit unit(twoProfilesWithButton());
    const Report dpi = commands::setDPI(2400, 2400).request(0x1F, 2);
    ASSERT_TRUE(unit.device->send(dpi.bytes()).has_value());
    ASSERT_TRUE(unit.device->receive().has_value());
    PointerDevice& pointer = *unit.channel;
    const auto first = pointer.pointerSettings();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->dpi, 1600);
    ASSERT_TRUE(first->stages.has_value());
    EXPECT_EQ(first->stages->profile, 1);

    unit.device->press(profileButton);
    const auto second = pointer.pointerSettings();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->dpi, 2400);
    ASSERT_TRUE(second->stages.has_value());
    EXPECT_EQ(second->stages->profile, 2);
}

}  // namespace
}  // namespace cobaltine::razer
