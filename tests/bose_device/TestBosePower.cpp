/*
 * Checks how a Bose device object reads and writes its auto-off time and how it fares when power
 * is lost mid-write, all against an emulated headset. Each test seeds or faults the emulator
 * first, then takes a device from the bench and passes its exchanges through `bench.run`. Results
 * are judged from both ends: what the call returned, and which requests or stored state the
 * headset ended up with.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BoseBench.h"
#include "bose_device/BoseHeadphones.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// The emulator holds the time in minutes while the device object reports seconds, so 30 here is
// read back as 1800.
BoseHeadsetEmulator::State powerStateWith(std::uint8_t minutes) {
    BoseHeadsetEmulator::State state;
    state.autoOff = minutes;
    return state;
}

}  // namespace

TEST(BosePower, NeverSwitchingOffShowsTwentyMinutesInactive) {
    BoseBench bench(powerStateWith(0));
    auto device = bench.headphones();
    const auto state = bench.run([&] { return device->powerState(); });
    ASSERT_TRUE(state);
    // A reference into `state`, so it is valid only while `state` lives; `at` throws if the
    // setting is absent.
    const Adjustable& off = state->settings.at(PowerSetting::powerOff);
    EXPECT_EQ(off.value, 1200);
    EXPECT_EQ(off.values(), (std::vector<int>{300, 1200, 2400, 3600, 10800}));
    EXPECT_FALSE(state->active.at(PowerSetting::powerOff));
    EXPECT_EQ(state->switchable, (std::set<PowerSetting>{PowerSetting::powerOff}));

    // Switching on writes 20 minutes (0x14).
    EXPECT_TRUE(bench.run([&] { return device->setPowerActive(PowerSetting::powerOff, true); }));
    const auto requests = bench.headset->requests();
    // The write is next to last because one more request follows it.
    EXPECT_EQ(requests[requests.size() - 2], (Bytes{0x01, 0x04, 0x02, 0x01, 0x14}));
    // Already on: nothing written.
    const auto before = bench.headset->requests().size();
    EXPECT_TRUE(bench.run([&] { return device->setPowerActive(PowerSetting::powerOff, true); }));
    EXPECT_EQ(bench.headset->requests().size(), before + 1);  // the read alone
}

TEST(BosePower, AnOddTimeIsOfferedButNotWrittenBack) {
    // 0x1E is 30 minutes, or 1800 seconds, which joins the list between 1200 and 2400 only because
    // the headset holds it.
    BoseBench bench(powerStateWith(0x1E));
    auto device = bench.headphones();
    const auto state = bench.run([&] { return device->powerState(); });
    ASSERT_TRUE(state);
    const Adjustable& off = state->settings.at(PowerSetting::powerOff);
    EXPECT_EQ(off.value, 1800);
    EXPECT_EQ(off.values(), (std::vector<int>{300, 1200, 1800, 2400, 3600, 10800}));
    EXPECT_TRUE(state->active.at(PowerSetting::powerOff));
    // 1230 seconds is 20.5 minutes and none of the offered values, so it is refused.
    EXPECT_EQ(bench.run([&] { return device->setPower(PowerSetting::powerOff, 1230); }),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(bench.run([&] { return device->setPower(PowerSetting::powerOff, 3600); }));
    EXPECT_EQ(bench.headset->state().autoOff, 60);
}

TEST(BosePower, SwitchesAndMissingFunctions) {
    BoseBench bench;
    // 1 and 4 are the two bytes that open the auto-off write above, so this error hits that
    // function.
    bench.headset->setError(1, 4, 3);
    auto device = bench.headphones();
    // Called without `bench.run`, since the refusal comes before any request; the empty request
    // list confirms it.
    EXPECT_EQ(device->setPower(PowerSwitch::saving, true), fail(PeripheralError::notSupported));
    EXPECT_TRUE(bench.headset->requests().empty());
    const auto state = bench.run([&] { return device->powerState(); });
    ASSERT_TRUE(state);
    // A refused function leaves the read successful but empty, whereas changing the setting fails.
    EXPECT_TRUE(state->isEmpty());
    EXPECT_EQ(bench.run([&] { return device->setPowerActive(PowerSetting::powerOff, false); }),
              fail(PeripheralError::notSupported));
}

// The channel drops with the headset's power in the middle of a write and comes back after a power
// cycle: the cut write fails without being stored, what was stored before stays, and the next
// exchange asks the version again over a new channel.
TEST(BosePower, APowerCutDropsTheChannelUntilThePowerIsBack) {
    BoseBench bench;
    // Lets the first write below be stored, so noise stays at 2 when the second is cut.
    bench.headset->setPowerCutAfter(1);
    auto device = bench.headphones();
    EXPECT_TRUE(bench.run([&] { return device->setAudio(AudioSetting::noiseCancelling, 2); }));

    const auto cut = bench.run([&] { return device->setAudio(AudioSetting::noiseCancelling, 3); },
                               Seconds{0.5});
    EXPECT_EQ(cut, fail(PeripheralError::transport));
    EXPECT_FALSE(bench.headset->isPowered());
    EXPECT_FALSE(bench.platform->hasStream(boseAddress));
    EXPECT_EQ(bench.headset->state().noise, 2);
    // While the power is gone nothing answers.
    EXPECT_EQ(bench.run([&] { return device->battery(); }, Seconds{0.5}),
              fail(PeripheralError::transport));
    EXPECT_FALSE(device->link().lastUse());

    bench.headset->powerCycle();
    // Both counts are taken after the power cycle, so `before` is also the index of the first
    // request on the new channel.
    const auto opens = bench.platform->opens(boseAddress);
    const auto before = bench.headset->requests().size();
    EXPECT_TRUE(bench.run([&] { return device->setAudio(AudioSetting::noiseCancelling, 3); }));
    EXPECT_EQ(bench.headset->state().noise, 3);
    EXPECT_EQ(bench.platform->opens(boseAddress), opens + 1);
    EXPECT_EQ(bench.headset->requests().at(before), (Bytes{0x00, 0x01, 0x01, 0x00}));
}
