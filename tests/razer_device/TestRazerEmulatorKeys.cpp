// The emulated keyboard's analog keys and lighting through a channel: records per profile and
// key, the model's actuation range, and profiles created from what is in effect.
#include <gtest/gtest.h>

#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/KeyboardCommands.h"
#include "razer_protocol/LightingCommands.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;

// The first actuation batch (keys 0x6E, 0x70 ... 0x7D) with the key 0x71 set to `tenths`.
Bytes firstBatch(const TravelBatch& batch, int tenths) {
    Bytes records;
    for (const KeyTravel::KeyID key : batch.keys) {
        records.push_back(key);
        const Bytes setting = KeyTravel::actuation(key == 0x71 ? tenths : 15);
        records.insert(records.end(), setting.begin(), setting.end());
    }
    return records;
}

TEST(RazerEmulatorKeys, RecordsAreKeptPerProfileAndKey) {
    Model model = Model::analogKeyboard();
    model.storedProfiles = {1, 2};
    EmulatedChannel keyboard(model);
    const TravelBatch batch = TravelBatch::all(TravelBatch::Kind::actuation).front();
    ASSERT_EQ(keyboard.channel.send(batch.write(2, firstBatch(batch, 20))), std::monostate{});
    EXPECT_EQ(keyboard.channel.send(batch.read(2)), firstBatch(batch, 20));
    EXPECT_EQ(keyboard.channel.send(batch.read(1)), firstBatch(batch, 15));
    EXPECT_EQ(keyboard.channel.send(commands::actuation(2, 0x71)), 20);
    EXPECT_EQ(keyboard.device->stored(Setting::actuation, {2, 0x71}),
              (Bytes{0x02, 0x71, 0x79, 0x92, 0x7F, 0xF8}));

    // Outside the model's range (1 to 28), in a profile not stored, or for a key without travel:
    // refused, and nothing is kept.
    EXPECT_EQ(keyboard.channel.send(batch.write(1, firstBatch(batch, 29))).error(),
              PeripheralError::failure);
    EXPECT_EQ(keyboard.channel.send(batch.write(3, firstBatch(batch, 20))).error(),
              PeripheralError::failure);
    EXPECT_EQ(keyboard.channel.send(commands::actuation(1, 0x5A)).error(),
              PeripheralError::failure);
    EXPECT_EQ(keyboard.channel.send(batch.read(1)), firstBatch(batch, 15));
}

TEST(RazerEmulatorKeys, ACreatedProfileTakesTheLightingAndKeysInEffect) {
    EmulatedChannel keyboard(Model::analogKeyboard());
    const TravelBatch batch = TravelBatch::all(TravelBatch::Kind::actuation).front();
    ASSERT_EQ(keyboard.channel.send(batch.write(0, firstBatch(batch, 7))), std::monostate{});
    ASSERT_EQ(keyboard.channel.send(commands::setBrightness(33, LightingZone::logo)),
              std::monostate{});  // store 1
    ASSERT_EQ(keyboard.channel.send(commands::createProfile(2)), std::monostate{});
    EXPECT_EQ(keyboard.channel.send(batch.read(2)), firstBatch(batch, 7));
    EXPECT_EQ(keyboard.device->stored(Setting::brightness, {2, 0x04}), (Bytes{0x02, 0x04, 90}));
    EXPECT_EQ(keyboard.device->stored(Setting::brightness, {1, 0x04}), (Bytes{0x01, 0x04, 33}));
}

}  // namespace
}  // namespace cobaltine::razer
