/*
 * Pins the byte layout of the Burst Air protocol: request packets, their answers, event reports,
 * and the status, sensor, profile and button blocks carried in them. Fixed bytes go straight into
 * the codec and the results are compared with literals, so no device or emulator takes part. The
 * tests go from the outside in: first the framing over the cable and over low energy, then the
 * table of blocks, then the decoders of single blocks. Refusals matter as much as successes, and
 * mostly show as an empty optional. Each test builds its own bytes, so none needs another to have
 * run.
 */
#include <gtest/gtest.h>

#include "turtle_beach_device/protocol/BurstAir.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"
#include "turtle_beach_device/protocol/BurstAirProfiles.h"
#include "turtle_beach_device/protocol/BurstAirSensor.h"
#include "turtle_beach_device/protocol/BurstAirStatus.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using BurstAir::Block;
using BurstAir::Command;

namespace {

// The bytes followed by zeros up to `length`.
Bytes padded(Bytes bytes, std::size_t length) {
    // A resize also cuts, so `length` must be no smaller than the input or an expected packet
    // would silently lose its tail.
    bytes.resize(length, 0x00);
    return bytes;
}

}  // namespace

TEST(BurstAir, BuildsTheWorkedPacketsByteForByte) {
    // open to target 1, no payload: the sum of bytes 2...63 is 0x80 + 0x01.
    EXPECT_EQ(BurstAir::packet(Command::open, {}, 1),
              padded({0x03, 0x81, 0x80, 0x00, 0x00, 0x01}, 64));
    // The read header of profile 0's sensor block (sub 1) over the cable.
    const Bytes header = BurstAir::readHeader(Block::sensor, 0, 1);
    // Byte 2 is the block, byte 3 the profile, byte 4 the sub number, and byte 7 the length to
    // read: 0x28 is the sensor block's 40 bytes.
    EXPECT_EQ(header, (Bytes{0x40, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x28, 0x00, 0x00}));
    // Byte 1 is the sum of what follows: 0x82 + 0x0A + 0x40 + 0x02 + 0x01 + 0x28 = 0xF7. Byte 3 is
    // the payload's length, here the header's 10 bytes, and the payload starts at byte 6.
    EXPECT_EQ(BurstAir::packet(Command::transfer, header, 0),
              padded({0x03, 0xF7, 0x82, 0x0A, 0x00, 0x00, 0x40, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00,
                      0x28, 0x00, 0x00},
                     64));
    // A write header carries the length and the data's sum.
    EXPECT_EQ(BurstAir::writeHeader(Block::link, 0, 0, Bytes{0x10, 0xF5}),
              (Bytes{0x40, 0x01, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x05}));
    // Low energy framing has neither sum nor length: the report number 0x05, then the payload and
    // zeros up to 21 bytes.
    EXPECT_EQ(BurstAir::LowEnergy::packet(Bytes{0x81}), padded({0x05, 0x81}, 21));
}

TEST(BurstAir, PayloadsFillTheirReportsAndNoMore) {
    // Six bytes of framing leave 58 of the 64 for payload. One byte more must give no packet
    // rather than a cut one.
    const auto cable58 = BurstAir::packet(Command::transfer, Bytes(58, 0x01), 0);
    ASSERT_TRUE(cable58.has_value());
    EXPECT_EQ(cable58->size(), 64u);
    EXPECT_EQ(cable58->back(), 0x01);  // no padding left
    // The sum is the command 0x82, the length 58 and 58 payload bytes of 1: 130 + 58 + 58 = 246,
    // which still fits a byte.
    EXPECT_EQ((*cable58)[1], static_cast<std::uint8_t>(0x82 + 58 + 58));
    EXPECT_FALSE(BurstAir::packet(Command::transfer, Bytes(59, 0x01), 0).has_value());
    const auto air20 = BurstAir::LowEnergy::packet(Bytes(20, 0x02));
    ASSERT_TRUE(air20.has_value());
    Bytes full(21, 0x02);
    full[0] = 0x05;
    EXPECT_EQ(*air20, full);
    EXPECT_FALSE(BurstAir::LowEnergy::packet(Bytes(21, 0x02)).has_value());
}

// An answer is laid out unlike a request: the echoed command at byte 1, the status at byte 2, the
// length at byte 3 and the payload from byte 5. Byte 4 is not looked at, hence the 0x99 in the
// first row. An answer of length 0 gives empty bytes, which callers must tell apart from no answer
// at all.
TEST(BurstAir, FramesAnswersAsTheTablesSay) {
    const struct {
        const char* what;
        Bytes report;
        Command command;
        std::optional<Bytes> payload;
    } rows[] = {
        {"an answer", padded({0x03, 0x82, 0x00, 0x02, 0x99, 0xC0, 0x00}, 64), Command::transfer,
         Bytes{0xC0, 0x00}},
        {"an empty answer", padded({0x03, 0x81, 0x00, 0x00}, 64), Command::close, Bytes{}},
        {"another command echoed", padded({0x03, 0x80, 0x00, 0x00}, 64), Command::transfer,
         std::nullopt},
        {"a status not zero", padded({0x03, 0x82, 0x01, 0x00}, 64), Command::transfer,
         std::nullopt},
        {"another report", padded({0x05, 0x82, 0x00, 0x00}, 64), Command::transfer, std::nullopt},
        {"longer than the report",
         {0x03, 0x82, 0x00, 0x02, 0x00, 0xC0},
         Command::transfer,
         std::nullopt},
        {"four bytes", {0x03, 0x82, 0x00, 0x00}, Command::transfer, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(BurstAir::answer(row.report, row.command), row.payload);
    }
    // A refused open is the echo of open, 0x80, with status 1; the same echo with status 0 is no
    // refusal.
    EXPECT_TRUE(BurstAir::isOpenRefusal(padded({0x03, 0x80, 0x01}, 64)));
    EXPECT_FALSE(BurstAir::isOpenRefusal(padded({0x03, 0x80, 0x00}, 64)));
    EXPECT_EQ(BurstAir::LowEnergy::answer(Bytes{0x05, 0xC0, 0x00}), (Bytes{0xC0, 0x00}));
    EXPECT_EQ(BurstAir::LowEnergy::answer(Bytes{0x05}), std::nullopt);
    EXPECT_EQ(BurstAir::LowEnergy::answer(Bytes{0x03, 0xC0}), std::nullopt);
}

TEST(BurstAir, KnowsExactlyTheEightBlocksAndTheirSizes) {
    // Walks the table itself, so a block added there is checked for the way back from its number
    // too.
    for (const Block block : BurstAir::blocks)
        EXPECT_EQ(BurstAir::block(static_cast<std::uint8_t>(block)), block);
    for (const std::uint8_t number : {0x04, 0x05, 0x09, 0x0A, 0x0C, 0xFF})
        EXPECT_EQ(BurstAir::block(number), std::nullopt) << int(number);
    // Read and write sizes are separate: lift-off is read as 4 bytes but written as 1, and status
    // has no write size because it cannot be written.
    EXPECT_EQ(BurstAir::readSize(Block::liftOff), 4u);
    EXPECT_EQ(BurstAir::writeSize(Block::liftOff), 1u);
    EXPECT_EQ(BurstAir::writeSize(Block::status), std::nullopt);
    EXPECT_EQ(BurstAir::readSize(Block::buttons), 64u);
    EXPECT_STREQ(BurstAir::name(Block::liftOff), "liftOff");
}

TEST(BurstAir, AcceptsOnlyTheListedEvents) {
    const auto& events = BurstAir::events();
    EXPECT_EQ(events.channel(), (HIDUsage{0xFF02, 0x01}));
    // The kind stands at byte 2. The refusals below each change one thing: the kind, the report
    // number, then the length, 7 bytes instead of 8.
    for (const std::uint8_t kind : {0xB0, 0x20, 0xD0, 0x08})
        EXPECT_TRUE(events.accepts(Bytes{0x03, 0x00, kind, 0x00, 0, 0, 0, 0})) << int(kind);
    EXPECT_FALSE(events.accepts(Bytes{0x03, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    EXPECT_FALSE(events.accepts(Bytes{0x02, 0x00, 0xB0, 0x00, 0, 0, 0, 0}));
    EXPECT_FALSE(events.accepts(Bytes{0x03, 0x00, 0xB0, 0x00, 0, 0, 0}));
}

// Byte 0 is the minor and byte 1 the major version, each hex digit read as a decimal one: 0x12 and
// 0x01 give 1.12. Byte 5 is the charge in percent, and byte 7 is 0 while charging. Battery and
// firmware are judged apart, so a bad value in one leaves the other readable.
TEST(BurstAirStatus, DecodesBatteryAndFirmwareWhereInRange) {
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<BatteryStatus> battery;
        std::optional<std::string> firmware;
    } rows[] = {
        {"1.12 at 80 %", {0x12, 0x01, 0, 0, 0, 80, 0, 1, 0, 0}, BatteryStatus{80, false}, "1.12"},
        {"charging", {0x05, 0x02, 0, 0, 0, 100, 0, 0, 0, 0}, BatteryStatus{100, true}, "2.05"},
        {"101 %", {0x12, 0x01, 0, 0, 0, 101, 0, 0, 0, 0}, std::nullopt, "1.12"},
        {"a minor of 0x1A",
         {0x1A, 0x01, 0, 0, 0, 50, 0, 1, 0, 0},
         BatteryStatus{50, false},
         std::nullopt},
        {"a major above 0x9F",
         {0x10, 0xA0, 0, 0, 0, 50, 0, 1, 0, 0},
         BatteryStatus{50, false},
         std::nullopt},
        {"a major whose low nibble is no digit",
         {0x10, 0x9F, 0, 0, 0, 50, 0, 1, 0, 0},
         BatteryStatus{50, false},
         std::nullopt},
        {"a short block", {0x12}, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BurstAir::Status status(row.bytes);
        EXPECT_EQ(status.battery, row.battery);
        EXPECT_EQ(status.firmware, row.firmware);
    }
}

TEST(BurstAirSensor, IsValidOnlyInItsBoundsAndEditsInPlace) {
    // The smallest sound block: 40 bytes, with byte 1 and the rate code in byte 38 at their
    // highest accepted values. Each bad block below goes one step past one bound.
    Bytes good(40, 0x00);
    good[1] = 4;
    good[38] = 3;
    EXPECT_TRUE(BurstAir::Sensor::make(good).has_value());
    Bytes rate4 = good;
    rate4[38] = 4;
    Bytes stage5 = good;
    stage5[1] = 5;
    for (const Bytes& bad : {Bytes(39, 0x00), Bytes(41, 0x00), rate4, stage5})
        EXPECT_FALSE(BurstAir::Sensor::make(bad).has_value());

    auto sensor = *BurstAir::Sensor::make(good);
    // Stage n lies at bytes 2 + 2n, low byte first, as DPI / 50 - 1: 26000 / 50 - 1 = 519, so
    // stage 2 puts 0x07 in byte 6 and 0x02 in byte 7.
    sensor.setDPI(2, 26000);  // 519 = 0x0207
    EXPECT_EQ(sensor.bytes()[6], 0x07);
    EXPECT_EQ(sensor.bytes()[7], 0x02);
    EXPECT_EQ(sensor.dpi(2), 26000);
    sensor.setDPI(0, 175);  // integer division: 175 / 50 - 1 = 2
    EXPECT_EQ(sensor.bytes()[2], 0x02);
    sensor.setRate(500);
    EXPECT_EQ(sensor.bytes()[38], 2);
    EXPECT_EQ(sensor.rate(), 500);
    // A rate without a code is ignored: the byte keeps the 2 that 500 Hz left there.
    sensor.setRate(333);
    EXPECT_EQ(sensor.bytes()[38], 2);
}

TEST(BurstAirProfiles, TakesOneToFiveProfilesWithTheActiveOneAmongThem) {
    // The active profile comes first, counted from 0, then the number of profiles. So {4, 5} is
    // the last of five, while {2, 2} names a third profile where there are two.
    EXPECT_EQ(BurstAir::Profiles::make(Bytes{4, 5}), (BurstAir::Profiles{4, 5}));
    EXPECT_EQ(BurstAir::Profiles::make(Bytes{0, 1}), (BurstAir::Profiles{0, 1}));
    for (const Bytes& bad : {Bytes{2, 2}, Bytes{0, 0}, Bytes{0, 6}, Bytes{0}})
        EXPECT_FALSE(BurstAir::Profiles::make(bad).has_value());
}

TEST(BurstAirButtons, DecodesAndEncodesTheAimPowerAndWheelRecords) {
    using Record = Swarm2::Button::Record;
    // Rows that must hold in both directions. A held DPI is stored high byte first in steps of 50
    // with nothing subtracted, unlike the sensor block: 0x0208 = 520 gives 26000. Held stages 1
    // and 5 are codes 0x04 and 0x08.
    const struct {
        Record record;
        InputAction action;
    } both[] = {
        {{0x00, 0x00, 0x0A, 0x02}, InputAction::dpiHeld(200)},
        {{0x00, 0x00, 0x04, 0x02}, InputAction::dpiStageHeld(1)},
        {{0x00, 0x00, 0x08, 0x02}, InputAction::dpiStageHeld(5)},
        {{0x02, 0x08, 0x09, 0x02}, InputAction::dpiHeld(26000)},  // 520 × 50
        {{0x00, 0x01, 0x09, 0x02}, InputAction::dpiHeld(50)},
        {{0x00, 0x00, 0x02, 0x05}, InputAction::systemControl(SystemControl::sleep)},
        {{0x00, 0x00, 0x04, 0x09}, InputAction::wheelHeld(WheelRole::volume)},
    };
    for (const auto& row : both) {
        Swarm2::Buttons half{0, false, {row.record}};
        EXPECT_EQ(BurstAir::Buttons::entries(half).front().action, row.action);
        EXPECT_EQ(BurstAir::Buttons::record(row.action, 0), row.record);
    }
    // dpiHeld(200) has a code of its own, though 00 04 09 02 still decodes to it.
    EXPECT_EQ(BurstAir::Buttons::Aim::action(Bytes{0x00, 0x04, 0x09, 0x02}),
              InputAction::dpiHeld(200));
    // Encoding refuses what it cannot store exactly: 26050 would be step 521, past the limit of
    // 520, and 75 is no multiple of 50. The sensor block's setDPI rounds down instead.
    EXPECT_EQ(BurstAir::Buttons::record(InputAction::dpiHeld(26050), 0), std::nullopt);
    EXPECT_EQ(BurstAir::Buttons::record(InputAction::dpiHeld(75), 0), std::nullopt);
    // Out of range on the wire: the record goes to the Swarm II codec as it stands.
    EXPECT_EQ(BurstAir::Buttons::Aim::action(Bytes{0x02, 0x09, 0x09, 0x02}), std::nullopt);
    // Anything else goes through the Swarm II codec, both ways.
    const Record left = Swarm2::Button::left;
    // The expected values come from the Swarm II codec itself, so this holds the handing over, not
    // the bytes.
    EXPECT_EQ(BurstAir::Buttons::entries({0, false, {left}}).front().action,
              Swarm2::Button::action(left, 0));
    EXPECT_EQ(BurstAir::Buttons::record(InputAction::mouse(MouseButton::left), 0),
              Swarm2::Button::record(InputAction::mouse(MouseButton::left), 0));
}

TEST(BurstAirButtons, SplitsTheBlockAndChecksItsFirstRecord) {
    Bytes block(64, 0x00);
    block[2] = 0x01;
    block[3] = 0x01;
    // Marks the start of the second half, so that a wrong split or swapped halves would show.
    block[32] = 0x07;
    EXPECT_TRUE(BurstAir::Buttons::isSound(block));
    EXPECT_EQ(BurstAir::Buttons::half(block, false), Bytes(block.begin(), block.begin() + 32));
    EXPECT_EQ(BurstAir::Buttons::half(block, true).front(), 0x07);
    // One changed byte in the first record is enough to reject the whole block, as is a block one
    // byte short.
    Bytes notLeft = block;
    notLeft[3] = 0x00;
    EXPECT_FALSE(BurstAir::Buttons::isSound(notLeft));
    EXPECT_FALSE(BurstAir::Buttons::isSound(Bytes(block.begin(), block.begin() + 63)));
}
