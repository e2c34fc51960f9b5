// The emulated device through a channel: state per store, power cycles and power cuts, and the
// transaction ids it answers.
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

}  // namespace
}  // namespace cobaltine::razer
