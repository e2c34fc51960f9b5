// The Bragi emulator's own promises that the link tests lean on: its device face, its power cycle
// and the knobs that make a device lie.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "BragiFixture.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {
namespace {

constexpr std::uint16_t emulatedModeID = 0x0003;

class BragiEmulatorTest : public BragiFixture {
  protected:
    // One classic-framing request to the wired device at address 0; the answer's status byte.
    static std::uint8_t classicStatus(BragiEmulator& emulator, std::uint8_t order, Bytes payload) {
        Bytes report{0x08, order};
        report.insert(report.end(), payload.begin(), payload.end());
        report.resize(64, 0);
        EXPECT_TRUE(emulator.write(report));
        auto answer = emulator.receive(Seconds{1.0});
        return answer ? (*answer)[2] : std::uint8_t{0xFF};
    }
    // The payload of a set request: the property id and the value, little-endian.
    static Bytes setting(std::uint16_t id, std::uint32_t value) {
        return {static_cast<std::uint8_t>(id),         static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(value),      static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    }
};

// The current DPI is the active stage's: the live stage written or switched to, or without live
// stages the active profile's stored stage.
TEST_F(BragiEmulatorTest, TheCurrentDPIFollowsTheActiveStage) {
    BragiLink& live = connect(CorsairPresets::liveStages());
    const auto dpi = [&live] {
        return live.number(Bragi::Property::dpi, Bragi::Target::peripheral, 4);
    };
    EXPECT_EQ(dpi(), reads(1600));  // the second stage is active
    ASSERT_TRUE(live.apply({Bragi::Change::stage(Bragi::Stage::second, {.dpi = 2400})}));
    EXPECT_EQ(dpi(), reads(2400));
    ASSERT_TRUE(live.apply({Bragi::Change::activeStage(Bragi::Stage::fifth)}));
    EXPECT_EQ(dpi(), reads(12800));

    BragiLink& stored = connect(CorsairPresets::maskZeroStages(true));
    const auto storedDPI = [&stored] {
        return stored.number(Bragi::Property::dpi, Bragi::Target::peripheral, 4);
    };
    EXPECT_EQ(storedDPI(), reads(400));  // the first profile's first stage
    ASSERT_TRUE(stored.apply({*Bragi::Change::profileStage(0, Bragi::Stage::third)}));
    EXPECT_EQ(storedDPI(), reads(1600));
    ASSERT_TRUE(stored.apply({Bragi::Change::activeProfile(1)}));
    EXPECT_EQ(storedDPI(), reads(800));  // the second profile's first stage
}

// Values outside the protocol's tables are refused and not stored; the edges inside are taken.
TEST_F(BragiEmulatorTest, RefusesValuesOutsideTheTables) {
    struct Row {
        std::uint16_t id;
        std::uint32_t value;
        bool isTaken;
    };
    const std::vector<Row> rows{
        {0x0001, 0, false},     {0x0001, 9, false},     {0x0001, 5, false},  // maximum 4
        {0x0001, 1, true},      {0x0001, 4, true},      {0x0002, 1001, false},
        {0x0002, 1000, true},   {0x0002, 0, true},      {0x0006, 7, false},
        {0x0006, 1, false},     {0x0006, 4, true},      {0x001E, 7, false},
        {0x001E, 5, false},     {0x001E, 4, true},      {0x0050, 5, false},
        {0x0050, 4, true},      {0x006E, 3, false},     {0x006E, 0xFF, false},
        {0x006E, 2, true},      {emulatedModeID, 3, false},
    };
    auto config = CorsairPresets::liveStages();
    config.framing = BragiEmulator::Framing::classic;
    config.peripheral[0x0096] = 4;
    config.peripheral[0x0050] = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("property {:#06x} value {}", row.id, row.value));
        BragiEmulator emulator(config);
        emulator.setProperty(0, emulatedModeID, 2);  // stage writes need host mode
        const auto before = emulator.property(0, row.id);
        const std::uint8_t status = classicStatus(emulator, 0x01, setting(row.id, row.value));
        if (row.isTaken) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(emulator.property(0, row.id), row.value);
        } else {
            EXPECT_EQ(status, BragiEmulator::refusedValue);
            EXPECT_EQ(emulator.property(0, row.id), before);
        }
    }
}

// The classic framing knows 8-bit property ids only: motion sync (0x0113) is neither read nor
// written, even though the device keeps it.
TEST_F(BragiEmulatorTest, TheClassicFramingRefusesSixteenBitPropertyIDs) {
    auto config = CorsairPresets::liveStages();
    config.framing = BragiEmulator::Framing::classic;
    BragiEmulator emulator(config);
    EXPECT_EQ(classicStatus(emulator, 0x02, {0x13, 0x01}), BragiEmulator::unknown);
    EXPECT_EQ(classicStatus(emulator, 0x01, setting(0x0113, 1)), BragiEmulator::unknown);
    EXPECT_EQ(emulator.property(0, 0x0113), 0u);
    EXPECT_EQ(classicStatus(emulator, 0x02, {0x13, 0x00}), 0);  // the firmware, 0x0013
}

// The file store serves the host only while it holds the peripheral in host mode.
TEST_F(BragiEmulatorTest, RefusesFileOperationsOutsideHostMode) {
    Config config = wiredConfig();
    config.files = {{0x000F, {1, 2}}, {0x6D60, {3}}};
    BragiLink& link = connect(config);
    EXPECT_EQ(link.contents(0x000F), fail(PeripheralError::failure));
    EXPECT_EQ(link.replace(0x000F, Bytes{9}, false), fail(PeripheralError::failure));
    EXPECT_EQ(link.remove(0x6D60), fail(PeripheralError::failure));
    EXPECT_EQ(link.replace(0x6D61, Bytes{9}, true), fail(PeripheralError::failure));
    EXPECT_EQ(device->files(), config.files);

    device->setProperty(0, emulatedModeID, 2);
    EXPECT_EQ(link.contents(0x000F), (Bytes{1, 2}));
    EXPECT_TRUE(link.remove(0x6D60));
}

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

// The profile it runs is the one its list names at its active position; none past the list.
TEST_F(BragiEmulatorTest, RunsTheProfileItsListNamesAtTheActivePosition) {
    Config config = wiredConfig();
    config.files = {{0x000F, {0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x02}}};
    config.peripheral[0x006E] = 1;
    connect(config);
    EXPECT_EQ(device->runningProfile(), 0x0200);
    device->setProperty(0, 0x006E, 2);
    EXPECT_EQ(device->runningProfile(), std::nullopt);
}

TEST_F(BragiEmulatorTest, LiesWhenToldTo) {
    Config config = wiredConfig();
    config.files = {{0x000F, {1, 2}}};
    BragiLink& link = connect(config);
    device->setFaults(
        Faults{.readsDiffer = true, .dropsPropertyWrites = true, .dropsFileWrites = true});
    EXPECT_EQ(link.apply({Bragi::Change::sleep(1000)}), fail(PeripheralError::unverified));
    device->setProperty(0, emulatedModeID, 2);  // the file store serves a host in host mode only
    EXPECT_NE(link.contents(0x000F), link.contents(0x000F));
    ASSERT_TRUE(link.replace(0x000F, Bytes{9}, false));
    EXPECT_EQ(device->files().at(0x000F), (Bytes{1, 2}));
}

}  // namespace
}  // namespace cobaltine::corsair
