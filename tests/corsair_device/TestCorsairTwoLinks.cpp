// One wireless Corsair mouse keeping its stages in its two profiles, reached through its receiver
// and through its cable at once, and a third writer standing for another program: a write made
// through one link or by the other program is what the other link shows after one reading, and
// a write of what the window showed before reaches the mouse, never answered done with nothing
// sent while the mouse holds something else.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CorsairDeviceFixture.h"
#include "emulators/corsair/BragiCable.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/policies/DeviceReading.h"

namespace cobaltine::corsair {

namespace {

constexpr std::uint16_t firstStageDPI = 0x18;

// The mouse of `storedStages()` behind its receiver, its battery discharging.
BragiEmulator::Config wirelessStoredStages() {
    auto config = CorsairPresets::storedStages();
    config.isWired = false;
    config.productID = CorsairPresets::receiverProduct;
    config.receiver[0x0011] = CorsairPeripheral::vendorID;
    config.receiver[0x0012] = CorsairPresets::receiverProduct;
    config.peripheral[0x0010] = 2;
    return config;
}

class CorsairTwoLinksTest : public CorsairDeviceFixture {
  protected:
    void SetUp() override {
        open(wirelessStoredStages());
        cable = std::make_unique<CorsairPeripheral>(
            std::make_shared<BragiCable>(device), length, "M", false, true, store, "AB12",
            [clock = clock](Seconds span) { clock->advance(span); }, clock);
        other = std::make_unique<CorsairPeripheral>(
            device, length, "M", true, true, nullptr, "AB12",
            [clock = clock](Seconds span) { clock->advance(span); }, clock);
    }

    // The stages a whole reading of the link shows.
    static DPIStages shown(CorsairPeripheral& link) {
        const auto read = state(link);
        EXPECT_TRUE(read) << toText(read.error());
        if (!read || !read->pointer || !read->pointer->stages) return DPIStages(1, {});
        return *read->pointer->stages;
    }
    // The first stage's DPI the running profile's properties file holds.
    [[nodiscard]] std::uint32_t heldFirstStage() const {
        const auto values =
            BragiProfile::propertyValues(device->files().at(CorsairPresets::firstPropertiesFile));
        return values ? values->at(firstStageDPI) : 0;
    }
    // Another program rewrites the first profile's first stage in its properties file.
    void otherProgramWrites(std::uint32_t dpi) {
        auto written = other->link().files<bool>([&](BragiLink::Files& files) -> Result<bool> {
            auto bytes = files.read(CorsairPresets::firstPropertiesFile);
            if (!bytes) return fail(bytes.error());
            auto rewritten = BragiProfile::propertiesIn({{firstStageDPI, dpi}}, *bytes);
            if (!rewritten) return fail(PeripheralError::invalidValue);
            if (auto replaced = files.replace(CorsairPresets::firstPropertiesFile, *rewritten,
                                              false);
                !replaced)
                return fail(replaced.error());
            return true;
        });
        ASSERT_TRUE(written) << toText(written.error());
    }
    // The cable's own write of the first stage, from what the cable shows.
    void cableWrites(std::uint32_t dpi) {
        DPIStages stages = shown(*cable);
        stages.stages.front().dpi = static_cast<int>(dpi);
        ASSERT_EQ(cable->setDPIStages(stages), ok());
    }

    std::unique_ptr<CorsairPeripheral> cable;
    std::unique_ptr<CorsairPeripheral> other;
};

}  // namespace

TEST_F(CorsairTwoLinksTest, WhatAnotherWriterLeavesIsShownAndAWriteOverItReachesTheMouse) {
    struct Case {
        const char* what;
        bool byCable;  // else another program; either writes stage 1 to 1000 DPI
        bool picksAwayAndBack;
    };
    const std::vector<Case> cases{
        {"the cable", true, false},
        {"another program", false, false},
        {"the cable, the profile picked away and back", true, true},
        {"another program, the profile picked away and back", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<OriginalFiles>(folder.root() / c.what);
        SetUp();
        CorsairPeripheral& receiver = *peripheral;
        const DPIStages window = shown(receiver);
        ASSERT_EQ(window.stages.front().dpi, 800);
        if (c.picksAwayAndBack) {
            device->pressProfileButton();
            ASSERT_EQ(shown(receiver).profile, 2);
            device->pressProfileButton();
        }
        if (c.byCable)
            cableWrites(1000);
        else
            otherProgramWrites(1000);
        ASSERT_EQ(heldFirstStage(), 1000U);

        // One reading through the receiver shows what the mouse holds.
        const DPIStages after = shown(receiver);
        EXPECT_EQ(after.profile, 1);
        EXPECT_EQ(after.stages.front().dpi, 1000);

        // The user writes back what the window showed before: it reaches the mouse.
        device->clearRequests();
        EXPECT_EQ(receiver.setDPIStages(window), ok());
        EXPECT_GT(fileStarts(), 0);
        EXPECT_EQ(heldFirstStage(), 800U);
        // And the cable shows it after one reading of its own.
        EXPECT_EQ(shown(*cable).stages.front().dpi, 800);
        EXPECT_EQ(shown(receiver).stages.front().dpi, 800);
    }
}

// A write whose stages the mouse holds already, as a read just before it shows, sends nothing
// and is done; one the mouse holds otherwise than the last reading showed is sent.
TEST_F(CorsairTwoLinksTest, AWriteSendsNothingOnlyWhereTheMouseHoldsItAlready) {
    const DPIStages window = shown(*peripheral);
    device->clearRequests();
    EXPECT_EQ(peripheral->setDPIStages(window), ok());
    EXPECT_EQ(fileStarts(), 0);

    otherProgramWrites(1000);
    device->clearRequests();
    EXPECT_EQ(peripheral->setDPIStages(window), ok());
    EXPECT_GT(fileStarts(), 0);
    EXPECT_EQ(heldFirstStage(), 800U);
}

}  // namespace cobaltine::corsair
