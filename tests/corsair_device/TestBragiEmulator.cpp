// The Bragi emulator's own promises that the link tests lean on: its device face, its power cycle
// and the knobs that make a device lie.
#include <gtest/gtest.h>

#include "BragiFixture.h"

namespace cobaltine::corsair {
namespace {

class BragiEmulatorTest : public BragiFixture {};

TEST_F(BragiEmulatorTest, AnswersThroughTheSinkOfItsHost) {
    auto emulator = std::make_shared<BragiEmulator>(BragiEmulator::Config{.length = 512});
    auto host = EmulatedReportDevice::make(emulator, emulator->properties());
    EXPECT_EQ(host->properties().vendorID, 0x1B1C);
    std::vector<Bytes> answers;
    emulator->setSink([&](Bytes report) { answers.push_back(std::move(report)); });
    Bytes open(512, 0);
    open[1] = 0x01;
    open[3] = 0x1B;
    open[4] = 0x01;
    open[5] = 0x2A;
    emulator->output(open);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 512u);
    EXPECT_EQ((Bytes(answers[0].begin(), answers[0].begin() + 5)),
              (Bytes{0x00, 0x00, 0x00, 0x1B, 0x00}));
    EXPECT_NE(answers[0][9], 0);  // the session number
}

TEST_F(BragiEmulatorTest, APowerCycleRestoresModeAndVolatileSettingsAndKeepsFiles) {
    Config config = wiredConfig();
    config.files = {{0x000F, {1, 2}}};
    BragiLink& link = connect(config);
    ASSERT_TRUE(
        link.apply({Bragi::Change::activeStage(Bragi::Stage::second), Bragi::Change::sleep(1000)}));
    device->setProperty(0, 0x0003, 2);
    device->powerCycle();
    EXPECT_EQ(device->property(0, 0x0003), 1u);
    EXPECT_EQ(device->property(0, 0x001E), 0u);     // volatile: back at power-on
    EXPECT_EQ(device->property(0, 0x000E), 1000u);  // kept
    EXPECT_EQ(device->files().at(0x000F), (Bytes{1, 2}));
}

TEST_F(BragiEmulatorTest, LiesWhenToldTo) {
    Config config = wiredConfig();
    config.files = {{0x000F, {1, 2}}};
    BragiLink& link = connect(config);
    device->setFaults(
        Faults{.readsDiffer = true, .dropsPropertyWrites = true, .dropsFileWrites = true});
    EXPECT_NE(link.contents(0x000F), link.contents(0x000F));
    EXPECT_EQ(link.apply({Bragi::Change::sleep(1000)}), fail(PeripheralError::unverified));
    ASSERT_TRUE(link.replace(0x000F, Bytes{9}, false));
    EXPECT_EQ(device->files().at(0x000F), (Bytes{1, 2}));
}

}  // namespace
}  // namespace cobaltine::corsair
