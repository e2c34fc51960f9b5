// Profiles, buttons and DPI stages end to end: the store activates a profile of a Razer mouse,
// writes a batch of button assignments into it and picks a DPI stage, through the Razer channel on
// the device's worker and the simulated HID backend that hosts the emulated mouse; what the store
// publishes and reads back is what the emulator holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "emulators/razer/RazerEmulator.h"
#include "razer_device/Channel.h"
#include "tests/store/EmulatedNaga.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using razer::ButtonAction;
using razer::Channel;
using razer::RazerEmulator;
using Setting = RazerEmulator::Setting;

namespace {

using Naga = EmulatedNaga;

// Every setting editable but the two this road proves: the active profile and the buttons.
Findings findings() {
    Findings found = editable(Stored::all());
    for (const Stored& setting : {Stored::activeProfile, Stored::inputs}) {
        found.verdicts.erase(setting.name());
        found.unprobed[setting.name()] = DeviceStore::version();
    }
    return found;
}

}  // namespace

TEST(DeviceStoreRazerInputs, AProfileIsActivatedAndGivenABatchOfButtons) {
    struct Case {
        int profile;
        std::vector<int> stored;  // after the activation
        int dpi;                  // the profile's, in effect after the activation
    };
    // Profile 2 is stored; profile 3 is created first, with the settings in effect.
    const Case cases[] = {{2, {1, 2}, 2400}, {3, {1, 2, 3}, 1600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Naga naga;
        ASSERT_TRUE(naga.channel);
        WriteFixture f(findings(), naga.channel);
        ASSERT_TRUE(f.shown().profiles.has_value());
        ASSERT_EQ(f.shown().profiles->active, 1);
        ASSERT_EQ(f.shownDPI(), 1600);
        const auto profile = static_cast<std::uint8_t>(c.profile);

        f.store->activateProfile(c.profile);
        EXPECT_EQ(f.shown().profiles->active, c.profile);
        EXPECT_TRUE(f.store->switching.get().contains(f.id));
        ASSERT_TRUE(f.runDrain());
        // The emulator's profile is in effect, and the read-back shows it.
        EXPECT_EQ(naga.emulator->stored(Setting::activeProfile, {}), Bytes{profile});
        EXPECT_EQ(f.shown().profiles->active, c.profile);
        EXPECT_EQ(f.shown().profiles->stored, c.stored);
        EXPECT_EQ(f.shownDPI(), c.dpi);
        ASSERT_TRUE(f.shown().inputs.has_value());
        EXPECT_EQ(f.shown().inputs->activeSet(), c.profile);
        EXPECT_FALSE(f.store->switching.get().contains(f.id));
        EXPECT_FALSE(f.store->notices.get().contains(f.id));
        EXPECT_EQ((*f.link().device.findings)[Stored::activeProfile], Finding::editable);

        // The batch goes into the active profile. The primary click of button 1 is locked; native
        // gives button 4 the firmware's own function.
        const std::vector<InputEntry> entries{{0x01, InputAction::mouse(MouseButton::right)},
                                              {0x04, InputAction::native()},
                                              {0x05, InputAction::device(DeviceAction::dpiUp)}};
        const auto result = f.run(f.store->setInputs(entries, c.profile));
        ASSERT_TRUE(result && result->has_value());
        EXPECT_EQ((*result)->applied, (std::vector<InputEntry>{entries[1], entries[2]}));
        EXPECT_EQ((*result)->withheld, std::vector<int>{0x01});
        EXPECT_EQ((*result)->interruption, std::nullopt);
        // Written into the profile and copied into the settings in effect.
        for (const std::uint8_t store : {profile, std::uint8_t{0}}) {
            EXPECT_EQ(naga.held(store, 0x04), ButtonAction::firmwareDefault(0x04)) << int(store);
            EXPECT_EQ(naga.held(store, 0x05), ButtonAction::dpiUp()) << int(store);
            EXPECT_EQ(naga.held(store, 0x01), ButtonAction::mouse(razer::MouseFunction::left))
                << int(store);
        }
        // The profile 1 the batch did not address keeps its buttons.
        EXPECT_NE(naga.held(1, 0x05), ButtonAction::dpiUp());
        // The profile's original was kept before the first write.
        EXPECT_TRUE(std::filesystem::exists(
            naga.folder.store() / fmt::format("razer-1532-PM2313H12345678-{}.json", c.profile)));
        EXPECT_EQ((*f.link().device.findings)[Stored::inputs], Finding::editable);

        // The editor's table, read back from the device through the store.
        const auto table = f.run(f.store->inputTable(c.profile));
        ASSERT_TRUE(table && table->has_value());
        const std::vector<InputEntry>& read = (*table)->entries;
        for (const InputEntry& entry :
             {entries[2], InputEntry{0x01, InputAction::mouse(MouseButton::left)}})
            EXPECT_NE(std::find(read.begin(), read.end(), entry), read.end()) << entry.slot;
    }
}

TEST(DeviceStoreRazerInputs, APickedStageIsTheDPIReadBack) {
    Naga naga;
    ASSERT_TRUE(naga.channel);
    WriteFixture f(findings(), naga.channel);
    ASSERT_TRUE(f.shown().pointer && f.shown().pointer->stages);
    ASSERT_EQ(f.shownDPI(), 1600);  // the third of the stages 400, 800, 1600 and 3200
    DPIStages picked = *f.shown().pointer->stages;
    picked.activeID = 2;

    f.store->setStages(picked);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.shown().pointer->stages->activeID, 2);
    EXPECT_EQ(f.shownDPI(), 800);
    EXPECT_FALSE(f.store->notices.get().contains(f.id));
}
