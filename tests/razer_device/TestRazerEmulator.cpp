// The emulated device through a channel: state per store, power cycles and power cuts, the
// transaction ids it answers, the strictness of a device (requests of another data size, stage
// selection, keys a keyboard lacks and stale acknowledgements) and the user's presses on it.
#include <gtest/gtest.h>

#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;

// The status of the device's reply to one request sent as it is.
std::optional<std::uint8_t> statusOf(RazerEmulator& device, const Report& request) {
    if (!device.send(request.bytes())) return std::nullopt;
    const auto bytes = device.receive();
    if (!bytes) return std::nullopt;
    const auto reply = Report::make(*bytes);
    if (!reply) return std::nullopt;
    return reply->status;
}

TEST(RazerEmulator, EachStoreKeepsItsOwnValues) {
    auto model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    EmulatedChannel mouse(model);
    ASSERT_EQ(mouse.channel.write({commands::setButton(0x04, 2, ButtonAction::dpiUp())},
                                  commands::button(0x04, 2), ButtonAction::dpiUp()),
              ok());
    EXPECT_EQ(mouse.device->stored(Setting::buttons, {2, 0x04}),
              (Bytes{0x02, 0x04, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(mouse.channel.send(commands::button(0x04, 1)),
              ButtonAction::mouse(MouseFunction::back));
    EXPECT_EQ(mouse.channel.send(commands::button(0x04, 0)),
              ButtonAction::mouse(MouseFunction::back));
    // A store that holds no profile, and a button the mouse does not have, are refused.
    EXPECT_EQ(mouse.channel.send(commands::button(0x04, 3)).error(), PeripheralError::failure);
    EXPECT_EQ(mouse.channel.send(commands::button(0x07, 1)).error(), PeripheralError::failure);
}

TEST(RazerEmulator, APowerCycleBringsBackWhatIsLostAndKeepsTheRest) {
    EmulatedChannel mouse(Model::nagaV3ProWired());  // loses its DPI, keeps its idle time
    ASSERT_EQ(mouse.channel.write({commands::setDPI(3200, 3200)}, commands::dpi(),
                                  std::vector<int>{3200, 3200}),
              ok());
    ASSERT_EQ(mouse.channel.write({commands::setIdleSeconds(600)}, commands::idleSeconds(), 600),
              ok());
    mouse.device->powerCycle();
    EXPECT_EQ(mouse.channel.send(commands::dpi()), (std::vector<int>{1600, 1600}));
    EXPECT_EQ(mouse.channel.send(commands::idleSeconds()), 600);
}

TEST(RazerEmulator, AProfileCreatedOrDeletedSincePowerOnLosesWhatTheOthersLose) {
    auto model = Model::nagaV3ProWired();  // loses its DPI
    model.storedProfiles = {1, 2};
    EmulatedChannel mouse(model);
    ASSERT_EQ(mouse.channel.send(commands::deleteProfile(2)).has_value(), true);
    ASSERT_EQ(mouse.channel.send(commands::createProfile(3)).has_value(), true);
    ASSERT_EQ(mouse.channel.write({commands::setDPI(3200, 3200)}, commands::dpi(),
                                  std::vector<int>{3200, 3200}),
              ok());
    mouse.device->powerCycle();
    // The new profile's DPI is back at the power-on DPI; the deleted one holds none.
    Bytes powerOn = mouse.device->stored(Setting::dpi, {1}).value();
    powerOn[0] = 3;
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {3}), powerOn);
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {2}), std::nullopt);
}

TEST(RazerEmulator, APowerCutFailsEverySendUntilPowerReturns) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    mouse.device->setFaults({.powerCutAfter = 1});
    // The write lands; the power goes before its read-back.
    EXPECT_EQ(mouse.channel.write({commands::setIdleSeconds(600)}, commands::idleSeconds(), 600),
              fail(PeripheralError::transport));
    EXPECT_FALSE(mouse.device->isPowered());
    EXPECT_EQ(mouse.device->writeCount(), 1);
    EXPECT_EQ(mouse.channel.send(commands::idleSeconds()).error(), PeripheralError::transport);
    mouse.device->powerCycle();
    EXPECT_EQ(mouse.channel.send(commands::idleSeconds()), 600);
}

TEST(RazerEmulator, UnknownCommandsGetTheModelsStatus) {
    auto model = Model::nagaV3ProWired();
    model.unknownStatus = 0x03;
    EmulatedChannel mouse(model);
    EXPECT_EQ(mouse.channel.probe(commands::indicators()).value(), std::nullopt);
    EXPECT_EQ(mouse.channel.send(commands::indicators()).error(), PeripheralError::failure);
    EXPECT_EQ(mouse.requestsOf(0x07, 0x95), 4);  // one probe, three sends
}

TEST(RazerEmulator, OtherTransactionIDsGetATimeoutOrNoReply) {
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "0x04" : "no reply");
        auto model = Model::nagaV3ProReceiver();
        model.transactionIDs = {0x3F};
        model.answersOtherIDs = answers;
        EmulatedChannel receiver(model);
        EXPECT_EQ(receiver.channel.resolveTransactionID(), 0x3F);
        EXPECT_EQ(receiver.channel.send(commands::firmware()), (FirmwareVersion{1, 5}));
    }
}

TEST(RazerEmulator, PollFaultsRunDown) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    ASSERT_TRUE(mouse.channel.resolveTransactionID().has_value());
    mouse.device->setFaults({.busy = 2, .stale = 1, .wrongEcho = 1, .corrupt = 1});
    EXPECT_EQ(mouse.channel.send(commands::liftOff()), 1);
    const auto left = mouse.device->faults();
    EXPECT_EQ(left.busy + left.stale + left.wrongEcho + left.corrupt, 0);
}

TEST(RazerEmulator, ARequestOfAnotherDataSizeIsRefusedAndChangesNothing) {
    struct Case {
        std::string name;
        Model model;
        std::uint8_t commandClass;
        std::uint8_t commandID;
        std::uint8_t dataSize;
        Bytes arguments;
        std::uint8_t status;
    };
    const Model mouse = Model::nagaV3ProWired();
    const Model lit = Model::litMouse();
    const Model slots = Model::highFrequencyKeyboard();
    const Model analog = Model::analogKeyboard();
    const Bytes dpi800{0x01, 0x03, 0x20, 0x03, 0x20};
    const Bytes stages{0x01, 0x01, 0x01, 0x01, 0x03, 0x20, 0x03, 0x20};
    const Bytes spectrum{0x01, 0x04, 0x03};
    const std::vector<Case> cases{
        {"DPI read one byte long", mouse, 0x04, 0x85, 0x08, {0x01}, 0x03},
        {"DPI write without its padding", mouse, 0x04, 0x05, 0x05, dpi800, 0x03},
        {"DPI write", mouse, 0x04, 0x05, 0x07, dpi800, 0x02},
        {"stages write one byte short", mouse, 0x04, 0x06, 0x25, stages, 0x03},
        {"firmware read asking for more", mouse, 0x00, 0x81, 0x16, {}, 0x03},
        {"button read", mouse, 0x02, 0x8C, 0x03, {0x01, 0x01}, 0x03},
        {"profile activation", mouse, 0x05, 0x04, 0x0A, {0x01}, 0x03},
        {"effect write below the shortest", lit, 0x0F, 0x02, 0x05, spectrum, 0x03},
        {"effect write of the shortest", lit, 0x0F, 0x02, 0x06, spectrum, 0x02},
        {"effect write above the longest", lit, 0x0F, 0x02, 0x0D, spectrum, 0x03},
        {"actuation read of no whole record", analog, 0x02, 0x99, 0x06, {0x00, 0x01, 0x1F}, 0x03},
        {"the memory slot's rate alone", slots, 0x00, 0xC0, 0x01, {}, 0x02},
        {"a slot by its id", slots, 0x00, 0xC0, 0x02, {0x01}, 0x02},
        {"a slot by its id and more", slots, 0x00, 0xC0, 0x03, {0x01}, 0x03},
        {"the zone list with a survey's window", analog, 0x0F, 0x80, 0x32, {}, 0x02},
        {"the zone list with another window", analog, 0x0F, 0x80, 0x0B, {}, 0x03},
        {"a command it does not know", mouse, 0x07, 0x95, 0x09, {}, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RazerEmulator device(c.model);
        const auto before = device.contents();
        const Report request(0x00, 0x1F, c.dataSize, c.commandClass, c.commandID, c.arguments);
        EXPECT_EQ(statusOf(device, request), c.status);
        if (c.status != 0x02) {
            EXPECT_EQ(device.contents(), before);
        }
    }
}

TEST(RazerEmulator, SelectingAStageMovesTheDPIOfItsStore) {
    auto model = Model::nagaV3ProWired();  // stages 400, 800, 1600, 3200 with 1600 in use
    model.storedProfiles = {1, 2};
    EmulatedChannel mouse(model);
    ASSERT_EQ(mouse.channel.setDPIStages(DPIStages(2, {{1, 400}, {2, 800}, {3, 1600}})), ok());
    EXPECT_EQ(mouse.channel.send(commands::dpi()), (std::vector<int>{800, 800}));
    // Profile 2's stages move profile 2's DPI only, a stage's vertical DPI with it.
    const DPIStages second(1, {{1, 400, 800}, {2, 1600}});
    EXPECT_EQ(statusOf(*mouse.device, commands::setDPIStages(second).request(0x1F, 2)), 0x02);
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {2}), (Bytes{0x02, 0x01, 0x90, 0x03, 0x20}));
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {1}), (Bytes{0x01, 0x03, 0x20, 0x03, 0x20}));

    // A list the mouse cannot hold (no stage, or an active stage it does not list) is refused.
    for (const Bytes& list : {Bytes{0x01, 0x01, 0x00}, Bytes{0x01, 0x04, 0x01, 0x01, 0x01, 0x90}}) {
        const auto before = mouse.device->contents();
        EXPECT_EQ(statusOf(*mouse.device, Report(0x00, 0x1F, 0x26, 0x04, 0x06, list)), 0x03);
        EXPECT_EQ(mouse.device->contents(), before);
    }
}

// Firmware without the DPI read answers it as an unknown command, and still takes the DPI write
// and runs the active stage's DPI after a stages write.
TEST(RazerEmulator, FirmwareWithoutTheDPIReadStillTakesItsWrites) {
    auto model = Model::nagaV3ProWired();  // stages 400, 800, 1600, 3200 with 1600 in use
    model.commands.erase({0x04, 0x85});
    EmulatedChannel mouse(model);
    EXPECT_EQ(statusOf(*mouse.device, commands::dpi().request(0x1F, 1)), 0x05);
    EXPECT_EQ(statusOf(*mouse.device, commands::setDPI(1200, 1200).request(0x1F, 1)), 0x02);
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {1}),
              (Bytes{0x01, 0x04, 0xB0, 0x04, 0xB0, 0x00, 0x00}));
    const DPIStages stages(3, {{1, 400}, {2, 800}, {3, 1600}, {4, 3200}});
    EXPECT_EQ(statusOf(*mouse.device, commands::setDPIStages(stages).request(0x1F, 1)), 0x02);
    EXPECT_EQ(mouse.device->stored(Setting::dpi, {1}), (Bytes{0x01, 0x06, 0x40, 0x06, 0x40}));
}

// The user's presses on the device: the DPI buttons move the stage of the settings in effect and
// of the active profile, the DPI with it; the profile button goes round the stored profiles,
// whose values become those in effect; any other button changes nothing.
TEST(RazerEmulator, AMousesDPIAndProfileButtonsDoWhatTheirActionsHold) {
    auto model = Model::nagaV3ProWired();  // stages 400, 800, 1600, 3200 with 1600 in use
    model.storedProfiles = {1, 2};
    EmulatedChannel mouse(model);
    constexpr std::uint8_t up = 0x0B, down = 0x0C, profile = 0x0E, back = 0x04;
    ASSERT_EQ(statusOf(*mouse.device,
                       commands::setDPIStages(DPIStages(1, {{1, 400}, {2, 800}})).request(0x1F, 2)),
              0x02);
    const auto stageOf = [&mouse](std::uint8_t store) {
        return mouse.device->stored(Setting::dpiStages, {store}).value().at(1);
    };
    const auto dpiOf = [&mouse](std::uint8_t store) {
        const Bytes dpi = mouse.device->stored(Setting::dpi, {store}).value();
        return (dpi.at(1) << 8) | dpi.at(2);
    };
    const struct {
        std::uint8_t button;
        std::uint8_t profile;  // active afterwards
        std::uint8_t stage;    // in effect and in the active profile afterwards
        int dpi;
    } presses[] = {
        {up, 1, 4, 3200},      // from stage 3
        {up, 1, 4, 3200},      // up stops at the last stage
        {down, 1, 3, 1600},    // and down goes back
        {down, 1, 2, 800},     // one stage a press
        {down, 1, 1, 400},     // the first stage
        {down, 1, 1, 400},     // down stops at the first
        {profile, 2, 1, 400},  // profile 2's own stages come into effect
        {up, 2, 2, 800},       // from profile 2's active stage
        {up, 2, 2, 800},       // profile 2 has two stages
        {profile, 1, 1, 400},  // round to profile 1, as the press left it
        {back, 1, 1, 400},     // a back button moves nothing
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(std::to_string(press.button) + " to stage " + std::to_string(press.stage));
        const std::uint8_t other = press.profile == 1 ? 2 : 1;
        const Bytes otherStages = mouse.device->stored(Setting::dpiStages, {other}).value();
        mouse.device->press(press.button);
        EXPECT_EQ(mouse.device->stored(Setting::activeProfile, {}), Bytes{press.profile});
        EXPECT_EQ(stageOf(0), press.stage);
        EXPECT_EQ(stageOf(press.profile), press.stage);
        EXPECT_EQ(dpiOf(0), press.dpi);
        EXPECT_EQ(dpiOf(press.profile), press.dpi);
        EXPECT_TRUE(mouse.device->runsActiveProfile());
        if (press.button != profile) {
            EXPECT_EQ(mouse.device->stored(Setting::dpiStages, {other}), otherStages)
                << "another profile's stage moved";
        }
    }
    // A button that holds a DPI cycle goes round; without power nothing happens.
    ASSERT_EQ(statusOf(*mouse.device,
                       commands::setButton(back, 0, ButtonAction::dpiCycle()).request(0x1F, 0)),
              0x02);
    for (const std::uint8_t stage : {2, 3, 4, 1}) {
        mouse.device->press(back);
        EXPECT_EQ(stageOf(0), stage);
    }
    mouse.device->setFaults({.powerCutAfter = 0});
    (void)statusOf(*mouse.device, commands::dpi().request(0x1F, 0));
    const auto before = mouse.device->contents();
    mouse.device->press(up);
    mouse.device->press(profile);
    EXPECT_EQ(mouse.device->contents(), before);
}

// A keyboard's key that holds a profile action switches the profile, and the keyboard reloads
// its rate in use from the profile's polling slot.
TEST(RazerEmulator, AKeyboardsProfileKeyReloadsTheRateInUseFromTheProfile) {
    auto model = Model::highFrequencyKeyboard();  // 8000 Hz
    model.storedProfiles = {1, 2};
    model.profileHertz = {{2, 1000}};
    EmulatedChannel keyboard(model);
    const std::uint8_t macroKey = 0xD6;
    for (const auto& [store, action] : {std::pair{std::uint8_t{1}, ButtonAction::profile()},
                                        std::pair{std::uint8_t{2}, ButtonAction::profileSelect(1)}})
        ASSERT_EQ(statusOf(*keyboard.device,
                           commands::setKey(macroKey, store, action).request(0x1F, store)),
                  0x02);
    const auto rateInUse = [&keyboard] {
        return keyboard.device->stored(Setting::pollingSlot, {0}).value().at(1);
    };
    const std::uint8_t eightThousand = rateInUse();
    const std::uint8_t thousand = keyboard.device->stored(Setting::pollingSlot, {2}).value().at(1);
    ASSERT_NE(eightThousand, thousand);
    for (const auto& [profile, rate] :
         {std::pair{std::uint8_t{2}, thousand}, std::pair{std::uint8_t{1}, eightThousand}}) {
        keyboard.device->press(macroKey);
        EXPECT_EQ(keyboard.device->stored(Setting::activeProfile, {}), Bytes{profile});
        EXPECT_EQ(rateInUse(), rate);
        EXPECT_TRUE(keyboard.device->runsActiveProfile());
    }
    // A key without a profile action switches nothing.
    const auto before = keyboard.device->contents();
    keyboard.device->press(0xD7);
    EXPECT_EQ(keyboard.device->contents(), before);
}

TEST(RazerEmulator, AKeyboardRefusesTheKeysItLacks) {
    auto model = Model::highFrequencyKeyboard();
    model.absentKeys = {0xD7, 0xD8};  // one macro key only
    EmulatedChannel keyboard(model);
    const auto before = keyboard.device->contents();
    EXPECT_EQ(keyboard.channel.send(commands::key(0xD7, 1)).error(), PeripheralError::failure);
    EXPECT_EQ(
        keyboard.channel.send(commands::setKey(0xD8, 1, ButtonAction::chord(0, 0x04))).error(),
        PeripheralError::failure);
    EXPECT_EQ(keyboard.device->contents(), before);
    EXPECT_EQ(keyboard.channel.send(commands::key(0xD6, 1)), ButtonAction::macroKey(1));
}

TEST(RazerEmulator, AStaleAcknowledgementOfTheSameWriteIsCaughtByTheReadBack) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    ASSERT_EQ(mouse.channel.write({commands::setIdleSeconds(600)}, commands::idleSeconds(), 600),
              ok());
    // The next idle-time write is answered with the acknowledgement of this one and not taken.
    mouse.device->setFaults({.stale = 1});
    EXPECT_EQ(mouse.channel.write({commands::setIdleSeconds(900)}, commands::idleSeconds(), 900),
              fail(PeripheralError::unverified));
    EXPECT_EQ(mouse.requestsOf(0x07, 0x03), 2);
    EXPECT_EQ(mouse.channel.send(commands::idleSeconds()), 600);
    // Taken once the device answers in time.
    EXPECT_EQ(mouse.channel.write({commands::setIdleSeconds(900)}, commands::idleSeconds(), 900),
              ok());
}

}  // namespace
}  // namespace cobaltine::razer
