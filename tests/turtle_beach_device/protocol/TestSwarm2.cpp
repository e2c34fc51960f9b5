/*
 * Checks the Swarm II protocol layer on hand-built bytes. Block builders supply the contents,
 * swarmReply wraps them into a reply, and Swarm2::reply checks the frame before the status,
 * profile and sensor decoders read the fields. Decoded or built values are then turned into orders
 * and compared with the messages that swarmMessage makes. Bytes or values that do not fit must
 * give an empty optional, in decoding as in encoding. The last test reads the separate 8-byte
 * notices, which carry acknowledgements and a rate.
 */
#include <gtest/gtest.h>

#include "Swarm2Replies.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Notice.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"
#include "turtle_beach_device/protocol/Swarm2Profiles.h"
#include "turtle_beach_device/protocol/Swarm2Sensor.h"
#include "turtle_beach_device/protocol/Swarm2Session.h"
#include "turtle_beach_device/protocol/Swarm2Status.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using Swarm2::Selector;
using turtlebeach::testing::swarmMessage;
using turtlebeach::testing::swarmReply;

namespace {

// A status block: minor 0x23, major 0x01, battery 85 %, charging.
Bytes statusBlock() {
    return {0x23, 0x01, 0, 0, 0, 0, 0x55, 0x01};
}

// A sensor block of profile 2 (bytes 3 to 46): 1000 Hz wired, 500 Hz wireless, snapping on,
// angle -5, stage 1 active, stages of 800, 1600, 3250, 6400 and 100 DPI.
Bytes sensorBlock() {
    Bytes block(44, 0x00);
    // Offsets below count from the start of the whole reply. Three bytes come before the block, so
    // byte 3 is block[0].
    auto at = [&](std::size_t byte) -> std::uint8_t& { return block[byte - 3]; };
    at(3) = 2;
    at(4) = 0;
    at(5) = 6;
    at(6) = 1;
    at(7) = 0xFB;
    at(8) = 0;
    at(9) = 1;
    // A step s means (s + 1) × 50 DPI: 15 is 800, 64 is 3250 and 1 is 100.
    const int steps[] = {15, 31, 64, 127, 1};
    for (std::size_t j = 0; j < 5; ++j) {
        // A stage takes seven bytes: enabled, the step in two bytes, three colour bytes and a
        // flag. Stage 4 therefore begins at 38 and has its flag at 44, just before the lift-off
        // byte at 45.
        const std::size_t stage = 10 + 7 * j;
        at(stage) = j == 4 ? 0 : 1;
        at(stage + 1) = static_cast<std::uint8_t>(steps[j]);
        at(stage + 3) = static_cast<std::uint8_t>(0x10 * j);
        at(stage + 4) = 0x20;
        at(stage + 5) = 0x30;
    }
    at(16) = 1;  // shows the stage
    at(45) = 0x85;
    at(46) = 1;
    return block;
}

Swarm2::Sensor decodedSensor() {
    // 48 is the 44-byte block with three bytes before it and the check byte after it. The final 2
    // must match the profile byte in the block, or nothing is decoded and the dereference has no
    // value to read.
    return *Swarm2::Sensor::fromReply(
        *Swarm2::reply(swarmReply(Selector::sensor, sensorBlock(), 48), Selector::sensor, 48), 2);
}

}  // namespace

TEST(Swarm2Format, ReportsAndConstants) {
    EXPECT_EQ(Swarm2::format().reports(), (std::map<std::uint8_t, int>{{0x10, 64}}));
    EXPECT_EQ(Swarm2::events().channel(), (HIDUsage{0xFF01, 1}));
    EXPECT_EQ(Swarm2::events().reports(), (std::map<std::uint8_t, int>{{0x10, 8}}));
    EXPECT_EQ(Swarm2::Session::open().bytes, swarmMessage(0x0F, {0x00}));
    EXPECT_EQ(Swarm2::Session::close().bytes, swarmMessage(0x0F, {0x07}));
    EXPECT_EQ(fromRawValue<Swarm2::Order>(0x1C), Swarm2::Order::read);
    EXPECT_EQ(fromRawValue<Swarm2::Order>(0x13), std::nullopt);
    EXPECT_EQ(fromRawValue<Swarm2::Selector>(0x1A), Selector::debounce);
    EXPECT_EQ(fromRawValue<Swarm2::Selector>(0x1C), std::nullopt);
    EXPECT_EQ(Swarm2::replySize(Selector::sensor), 48);
    // The length of a button table depends on its number of records, so there is no fixed size and
    // 0 is given.
    EXPECT_EQ(Swarm2::replySize(Selector::buttons), 0);
}

TEST(Swarm2Order, PayloadUpTo62Bytes) {
    // The report id and the order take two of the 64 bytes, which leaves 62 for the payload. One
    // more is refused, not cut off.
    const auto full = Swarm2::message(Swarm2::Order::debounce, Bytes(62, 0xAB));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->bytes.size(), 64U);
    EXPECT_EQ(full->bytes[63], 0xAB);
    EXPECT_EQ(Swarm2::message(Swarm2::Order::debounce, Bytes{4, 4})->bytes,
              swarmMessage(0x1A, {4, 4}));
    EXPECT_EQ(Swarm2::message(Swarm2::Order::debounce, Bytes(63, 0x00)), std::nullopt);
}

TEST(Swarm2Reply, AcceptsOnlyWholeCheckedReplies) {
    const Bytes status = swarmReply(Selector::status, statusBlock(), 12);
    EXPECT_EQ(Swarm2::reply(status, Selector::status, 12),
              Bytes(status.begin(), status.begin() + 12));

    Bytes trailing = status;
    trailing[12] = 0x01;
    Bytes offByOne = status;
    ++offByOne[11];
    Bytes otherSelector = status;
    otherSelector[1] = 0x10;
    // The check byte is lowered by as much as byte 2 is raised, so the sum still holds and the
    // refusal has to come from byte 2.
    Bytes nonZeroThird = swarmReply(Selector::status, statusBlock(), 12);
    nonZeroThird[2] = 0x01;
    --nonZeroThird[11];
    const Bytes shortReply(status.begin(), status.begin() + 11);
    const std::tuple<const char*, Bytes, int> refused[] = {
        {"non-zero byte after the reply", trailing, 12},
        {"check byte off by one", offByOne, 12},
        {"other selector", otherSelector, 12},
        {"byte 2 not zero", nonZeroThird, 12},
        {"fewer bytes than the size", shortReply, 12},
        {"size 3", swarmReply(Selector::buttons, {}, 3), 3},
        {"no size", status, 0},
    };
    for (const auto& [name, bytes, size] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Swarm2::reply(bytes, Selector::status, size), std::nullopt);
    }
    // A button table of n records is 4n + 5 bytes.
    const Bytes table = swarmReply(Selector::buttons, {0, 0, 0, 1, 1, 0, 0, 2, 1}, 13);
    EXPECT_EQ(Swarm2::reply(table, Selector::buttons, 13)->size(), 13U);
    EXPECT_EQ(Swarm2::reply(table, Selector::buttons, Swarm2::replySize(Selector::buttons)),
              std::nullopt);
}

TEST(Swarm2Status, FirmwareBatteryAndCharging) {
    struct Case {
        const char* name;
        std::size_t byte;
        std::uint8_t value;
        std::optional<Swarm2::Status> expected;
    };
    // The version is held as decimal digits in hex nibbles, so 0x23 reads as 23 and 0x2A is
    // invalid. A bad version discards the whole status, a battery of 101 drops only the battery
    // part, and a charging byte of 2 keeps the level but leaves charging unknown.
    const Case cases[] = {
        {"example", 9, 0x55, Swarm2::Status{"1.23", BatteryStatus{85, true}}},
        {"charging not reported", 10, 0x02,
         Swarm2::Status{"1.23", BatteryStatus{85, std::nullopt}}},
        {"not charging", 10, 0x00, Swarm2::Status{"1.23", BatteryStatus{85, false}}},
        {"battery above 100", 9, 0x65, Swarm2::Status{"1.23", std::nullopt}},
        {"minor nibble not decimal", 3, 0x2A, std::nullopt},
        {"major nibble not decimal", 4, 0xA1, std::nullopt},
        {"two-digit major, leading zero minor", 4, 0x12,
         Swarm2::Status{"12.23", BatteryStatus{85, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = statusBlock();
        block[c.byte - 3] = c.value;
        const auto reply =
            Swarm2::reply(swarmReply(Selector::status, block, 12), Selector::status, 12);
        ASSERT_TRUE(reply);
        EXPECT_EQ(Swarm2::Status::fromReply(*reply), c.expected);
    }
    Bytes minor = statusBlock();
    minor[0] = 0x05;
    minor[1] = 0x12;
    EXPECT_EQ(Swarm2::Status::fromReply(swarmReply(Selector::status, minor, 12))->firmware,
              "12.05");
    EXPECT_EQ(Swarm2::Status::fromReply(Bytes(11, 0x00)), std::nullopt);
}

TEST(Swarm2Profiles, ReplyAndOrder) {
    // The first byte is 0x80 plus the active profile, and the second is the flag nibble and the
    // count. The third brings order and payload to zero in one byte: 0x12 + 0x81 + 0x13 + 0x5A =
    // 0x100.
    EXPECT_EQ(Swarm2::Profiles::make(1, 3, true)->order().bytes,
              swarmMessage(0x12, {0x81, 0x13, 0x5A}));
    EXPECT_EQ(Swarm2::Profiles::make(0, 1, false)->order().bytes,
              swarmMessage(0x12, {0x80, 0x01, 0x6D}));

    // In the second byte the high nibbles 1 and 0xF both read as true and 0 as false. The count in
    // the low nibble may not be 0 or 6, and the active profile counts from 0, so it must stay
    // below the count.
    const std::tuple<std::uint8_t, std::uint8_t, std::optional<Swarm2::Profiles>> cases[] = {
        {1, 0xF3, Swarm2::Profiles::make(1, 3, true)},
        {1, 0x13, Swarm2::Profiles::make(1, 3, true)},
        {0, 0x05, Swarm2::Profiles::make(0, 5, false)},
        {1, 0x23, std::nullopt},  // high nibble 2
        {3, 0x03, std::nullopt},  // active not below the count
        {0, 0x06, std::nullopt},  // six profiles
        {0, 0x00, std::nullopt},  // none
    };
    for (const auto& [active, counts, expected] : cases) {
        SCOPED_TRACE(counts);
        EXPECT_EQ(Swarm2::Profiles::fromReply(swarmReply(Selector::profile, {active, counts}, 6)),
                  expected);
    }
    // A device that reported 0xF is written back with 0x1.
    EXPECT_EQ(
        Swarm2::Profiles::fromReply(swarmReply(Selector::profile, {1, 0xF3}, 6))->order().bytes[3],
        0x13);
    EXPECT_EQ(Swarm2::Profiles::make(-1, 3, false), std::nullopt);
    EXPECT_EQ(Swarm2::Profiles::fromReply(Bytes(5, 0x00)), std::nullopt);
}

TEST(Swarm2Sensor, DecodesTheBlock) {
    const Swarm2::Sensor sensor = decodedSensor();
    EXPECT_EQ(sensor.profile, 2);
    EXPECT_EQ(sensor.wired, 1000);
    EXPECT_EQ(sensor.wireless, 500);
    EXPECT_TRUE(sensor.angleSnapping);
    EXPECT_EQ(sensor.angle, -5);
    EXPECT_FALSE(sensor.tunesAngle);
    EXPECT_EQ(sensor.active, 1);
    EXPECT_EQ(sensor.stages[2], (Swarm2::Stage{true, 3250, RGB{0x20, 0x20, 0x30}}));
    EXPECT_EQ(sensor.stages[4], (Swarm2::Stage{false, 100, RGB{0x40, 0x20, 0x30}}));
    EXPECT_TRUE(sensor.showsStage);
    EXPECT_EQ(sensor.liftOff, 0x85);
    EXPECT_TRUE(sensor.motionSync);
}

TEST(Swarm2Sensor, RefusesBlocksThatDoNotFit) {
    // Flag bytes must be 0 or 1, and the active stage counts from 0, so 5 is past the last of
    // five. Each changed block is wrapped into a new reply, and one bad field is enough to discard
    // the whole sensor.
    const std::tuple<const char*, std::size_t, std::uint8_t> cases[] = {
        {"stage 1 enabled byte 2", 17, 2}, {"stage 4 flag byte 2", 44, 2},
        {"motion sync 2", 46, 2},          {"active stage 5", 9, 5},
        {"wired rate index 7", 4, 7},      {"wireless rate index 7", 5, 7},
        {"another profile", 3, 1},
    };
    for (const auto& [name, byte, value] : cases) {
        SCOPED_TRACE(name);
        Bytes block = sensorBlock();
        block[byte - 3] = value;
        EXPECT_EQ(Swarm2::Sensor::fromReply(swarmReply(Selector::sensor, block, 48), 2),
                  std::nullopt);
    }
    EXPECT_EQ(Swarm2::Sensor::fromReply(Bytes(47, 0x00), 0), std::nullopt);
}

TEST(Swarm2Sensor, Orders) {
    Swarm2::Sensor sensor = decodedSensor();

    // 3250 DPI is the step 64, and 64 reads back as 3250.
    const auto stages = sensor.stagesOrder();
    ASSERT_TRUE(stages);
    // 0x21 is profile 2 in the high nibble and active stage 1 in the low one. The low bits 0x0F of
    // the next byte mark stages 0 to 3 as enabled. Five two-byte steps and five colours follow,
    // and the disabled stage 4 is still sent with its values.
    EXPECT_EQ(stages->bytes,
              swarmMessage(0x14, {0x21, 0x8F, 15,   0,    31,   0,    64,   0,    127,
                                  0,    1,    0,    0x00, 0x20, 0x30, 0x10, 0x20, 0x30,
                                  0x20, 0x20, 0x30, 0x30, 0x20, 0x30, 0x40, 0x20, 0x30}));

    // The low nibble is the code of the wired rate, 0 for 1000 and 4 for 125, and motion sync adds
    // 0x10. 3000 has no code, so it gives no order.
    EXPECT_EQ(sensor.rateOrder()->bytes, swarmMessage(0x10, {2, 0x10}));
    sensor.wired = 125;
    sensor.motionSync = false;
    EXPECT_EQ(sensor.rateOrder()->bytes, swarmMessage(0x10, {2, 0x04}));
    sensor.wired = 3000;
    EXPECT_EQ(sensor.rateOrder(), std::nullopt);

    // 0xFB is the angle -5 as a signed byte. Flipping both switches takes the first byte from 0xA2
    // to 0x02, with profile 2 kept in the low nibble, and the last from 1 to 0.
    EXPECT_EQ(sensor.angleOrder()->bytes, swarmMessage(0x11, {0xA2, 0xFB, 0x01}));
    sensor.tunesAngle = true;
    sensor.angleSnapping = false;
    EXPECT_EQ(sensor.angleOrder()->bytes, swarmMessage(0x11, {0x02, 0xFB, 0x00}));

    const auto liftOff = sensor.liftOffOrders();
    ASSERT_TRUE(liftOff);
    // Lift-off takes two messages whose sequence is compared too: 0x93 first, then the value
    // itself.
    EXPECT_EQ(*liftOff, (std::vector<Swarm2::Message>{{swarmMessage(0x19, {0x93})},
                                                      {swarmMessage(0x19, {0x85})}}));
    sensor.liftOff = 0x01;
    EXPECT_EQ(sensor.liftOffOrders(), std::nullopt);
}

// Values that can come from outside (a caller's stage id, a stored table) give no order; none of
// them stops the program.
TEST(Swarm2Sensor, OutOfByteValuesGiveNoOrder) {
    using Encode = std::function<bool(Swarm2::Sensor&)>;
    const Encode stagesOrder = [](Swarm2::Sensor& s) { return s.stagesOrder().has_value(); };
    const Encode rateOrder = [](Swarm2::Sensor& s) { return s.rateOrder().has_value(); };
    const Encode angleOrder = [](Swarm2::Sensor& s) { return s.angleOrder().has_value(); };
    // The stages and angle orders give the profile four bits, so 16 is too large there, while the
    // rate order gives it a whole byte and fails at 256. 65537 × 50 DPI is step 65536, which needs
    // 17 bits, and 49 DPI lies below step 0.
    const std::tuple<const char*, std::function<void(Swarm2::Sensor&)>, Encode> cases[] = {
        {"active -1 (stage id 0)", [](Swarm2::Sensor& s) { s.active = -1; }, stagesOrder},
        {"active 16", [](Swarm2::Sensor& s) { s.active = 16; }, stagesOrder},
        {"profile 16", [](Swarm2::Sensor& s) { s.profile = 16; }, stagesOrder},
        {"profile -1", [](Swarm2::Sensor& s) { s.profile = -1; }, stagesOrder},
        {"step 65536", [](Swarm2::Sensor& s) { s.stages[3].dpi = 65537 * 50; }, stagesOrder},
        {"dpi below 50", [](Swarm2::Sensor& s) { s.stages[0].dpi = 49; }, stagesOrder},
        {"profile 256", [](Swarm2::Sensor& s) { s.profile = 256; }, rateOrder},
        {"profile -1", [](Swarm2::Sensor& s) { s.profile = -1; }, rateOrder},
        {"angle -129", [](Swarm2::Sensor& s) { s.angle = -129; }, angleOrder},
        {"angle 128", [](Swarm2::Sensor& s) { s.angle = 128; }, angleOrder},
        {"profile 16", [](Swarm2::Sensor& s) { s.profile = 16; }, angleOrder},
    };
    for (const auto& [name, change, encode] : cases) {
        SCOPED_TRACE(name);
        Swarm2::Sensor sensor = decodedSensor();
        // The order must exist before the change, or its absence afterwards would prove nothing.
        ASSERT_TRUE(encode(sensor));
        change(sensor);
        EXPECT_FALSE(encode(sensor));
    }
    // The edges still encode.
    Swarm2::Sensor edges = decodedSensor();
    // 65536 × 50 DPI is step 65535, the largest that two bytes hold, so both are 0xFF. Profile 15
    // and stage 15 likewise fill the two nibbles of byte 2.
    edges.stages[0].dpi = 65536 * 50;
    edges.angle = -128;
    edges.profile = 15;
    edges.active = 15;
    EXPECT_EQ(edges.stagesOrder()->bytes[2], 0xFF);
    EXPECT_EQ(edges.stagesOrder()->bytes[4], 0xFF);
    EXPECT_EQ(edges.stagesOrder()->bytes[5], 0xFF);
    EXPECT_EQ(edges.angleOrder()->bytes[3], 0x80);
}

TEST(Swarm2Notice, AcknowledgementsAndRate) {
    const Swarm2::Order session = Swarm2::Order::session;
    // Status 0 and 3 are final and are returned as they are, so a refusal is a value and not an
    // empty result. Report id, source and order must all match, and the length must be exactly
    // eight.
    const std::tuple<const char*, Bytes, std::optional<std::uint8_t>> cases[] = {
        {"status 1 is not final", {0x10, 0, 0x06, 0x0F, 0x01, 0, 0, 0}, std::nullopt},
        {"status 2 is not final", {0x10, 0, 0x06, 0x0F, 0x02, 0, 0, 0}, std::nullopt},
        {"done", {0x10, 0, 0x06, 0x0F, 0x00, 0, 0, 0}, 0},
        {"refused", {0x10, 0, 0x06, 0x0F, 0x03, 0, 0, 0}, 3},
        {"other source", {0x10, 0, 0xF2, 0x0F, 0x00, 0, 0, 0}, std::nullopt},
        {"other order", {0x10, 0, 0x06, 0x10, 0x00, 0, 0, 0}, std::nullopt},
        {"other report", {0x11, 0, 0x06, 0x0F, 0x00, 0, 0, 0}, std::nullopt},
        {"seven bytes", {0x10, 0, 0x06, 0x0F, 0x00, 0, 0}, std::nullopt},
        {"nine bytes", {0x10, 0, 0x06, 0x0F, 0x00, 0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& [name, report, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Swarm2::Notice::ack(report, 0x06, session), expected);
    }
    // Bytes 5 and 6 hold the rate, low byte first: 0xE8, 0x03 is 0x03E8 = 1000.
    EXPECT_EQ(Swarm2::Notice::rate(Bytes{0x10, 0, 0x05, 0x05, 0, 0xE8, 0x03, 0}), 1000);
    EXPECT_EQ(Swarm2::Notice::rate(Bytes{0x10, 0, 0x05, 0x06, 0, 0xE8, 0x03, 0}), std::nullopt);
    EXPECT_EQ(Swarm2::Notice::rate(Bytes{0x10, 0, 0x05, 0x05, 0, 0xE8, 0x03}), std::nullopt);
}
