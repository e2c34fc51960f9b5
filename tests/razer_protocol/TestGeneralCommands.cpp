/*
 * Checks the commands for firmware, serial number, power, profiles, lift-off, indicators and
 * wheel. A command object carries its class, id, data size, echo count and stored flag, builds the
 * request from them, and for a read also decodes the reply's arguments. One table compares these
 * fields and the argument bytes of the requests; the tests after it pass handmade replies to
 * decode and look at the limits, where a reply that makes no sense yields an empty result. The
 * last test covers arguments that callers must never pass.
 */
#include <gtest/gtest.h>

#include "Replies.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/Indicators.h"
#include "razer_protocol/LiftOffLevels.h"
#include "razer_protocol/Power.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;

namespace {

struct Frame {
    std::uint8_t commandClass;
    std::uint8_t commandID;
    std::uint8_t dataSize;
    int echo;
    bool stored;
};

// Copies the fields out of a command of any type, so that different commands fit in one table and
// are compared as a whole.
template <class C>
Frame frame(const C& c) {
    return {c.commandClass, c.commandID, c.dataSize, c.echoedArguments, c.isStored};
}

bool operator==(const Frame& a, const Frame& b) {
    return a.commandClass == b.commandClass && a.commandID == b.commandID &&
           a.dataSize == b.dataSize && a.echo == b.echo && a.stored == b.stored;
}

// GoogleTest finds this function through the argument's namespace and uses it in failure messages,
// which would otherwise show raw bytes. The casts to int are needed because a stream prints a
// uint8_t as a character.
void PrintTo(const Frame& f, std::ostream* os) {
    *os << std::hex << "class " << int(f.commandClass) << " id " << int(f.commandID) << " size "
        << int(f.dataSize) << " echo " << f.echo << (f.stored ? " stored" : "");
}

}  // namespace

TEST(GeneralCommands, FramesOfTheCatalogue) {
    using WS = WheelSetting;
    struct Case {
        const char* name;
        Frame frame;
        Frame expected;
        Bytes arguments;  // as sent with store byte 1, cut to the data size
        Bytes expectedArguments;
    };
    // Takes frame and arguments here, while the command's own type is still known. sent uses its
    // default store byte of 0x01, which appears as the first argument in the wheel rows, the only
    // ones marked as stored.
    auto row = [](const char* name, const auto& c, Frame expected, Bytes arguments) {
        return Case{name, frame(c), expected, sent(c), std::move(arguments)};
    };
    // Numbers go high byte first: 900 is 0x0384. Values out of range are treated differently from
    // command to command: setIdleSeconds keeps the low 16 bits, so 65536 + 60 is sent as 60,
    // although the Bluetooth command of the same name refuses such a value, while setLiftOff
    // clamps to a byte, turning 300 into 0xFF and -1 into 0x00. Indicators left out of the list
    // are sent as 0, the value of off.
    const Case cases[] = {
        row("firmware", commands::firmware(), {0x00, 0x81, 0x02, 0, false}, {0, 0}),
        row("serialNumber", commands::serialNumber(), {0x00, 0x82, 0x16, 0, false}, Bytes(22, 0)),
        row("batteryPercent", commands::batteryPercent(), {0x07, 0x80, 0x02, 0, false}, {0, 0}),
        row("isCharging", commands::isCharging(), {0x07, 0x84, 0x02, 0, false}, {0, 0}),
        row("idleSeconds", commands::idleSeconds(), {0x07, 0x83, 0x02, 0, false}, {0, 0}),
        row("setIdleSeconds(900)", commands::setIdleSeconds(900), {0x07, 0x03, 0x02, 0, false},
            {0x03, 0x84}),
        row("setIdleSeconds(65536+60)", commands::setIdleSeconds(65536 + 60),
            {0x07, 0x03, 0x02, 0, false}, {0x00, 0x3C}),
        row("lowBatteryPercent", commands::lowBatteryPercent(), {0x07, 0x81, 0x01, 0, false}, {0}),
        row("profileCount", commands::profileCount(), {0x05, 0x80, 0x0A, 0, false}, Bytes(10, 0)),
        row("profileIDs", commands::profileIDs(3), {0x05, 0x81, 0x0A, 0, false}, Bytes(10, 0)),
        row("activeProfile", commands::activeProfile(), {0x05, 0x84, 0x0A, 0, false}, Bytes(10, 0)),
        row("setActiveProfile", commands::setActiveProfile(3), {0x05, 0x04, 0x01, 0, false}, {3}),
        row("createProfile", commands::createProfile(4), {0x05, 0x02, 0x01, 0, false}, {4}),
        row("deleteProfile", commands::deleteProfile(5), {0x05, 0x03, 0x01, 0, false}, {5}),
        row("liftOff", commands::liftOff(), {0x0B, 0x8B, 0x04, 2, false}, {0x00, 0x04, 0, 0}),
        row("setLiftOff(2)", commands::setLiftOff(2), {0x0B, 0x0B, 0x04, 0, false},
            {0x00, 0x04, 0x01, 0x02}),
        row("setLiftOff(300)", commands::setLiftOff(300), {0x0B, 0x0B, 0x04, 0, false},
            {0x00, 0x04, 0x01, 0xFF}),
        row("setLiftOff(-1)", commands::setLiftOff(-1), {0x0B, 0x0B, 0x04, 0, false},
            {0x00, 0x04, 0x01, 0x00}),
        row("indicators", commands::indicators(), {0x07, 0x95, 0x03, 0, false}, {0, 0, 0}),
        row("setIndicators",
            commands::setIndicators(
                {IndicatorMode::dpi, IndicatorMode::off, IndicatorMode::polling}),
            {0x07, 0x15, 0x03, 0, false}, {0x04, 0x00, 0x03}),
        row("setIndicators(one)", commands::setIndicators({IndicatorMode::connection}),
            {0x07, 0x15, 0x03, 0, false}, {0x02, 0x00, 0x00}),
        row("wheel(freeSpin)", commands::wheel(WS::freeSpin), {0x02, 0x94, 0x02, 0, true},
            {0x01, 0x00}),
        row("wheel(acceleration)", commands::wheel(WS::acceleration), {0x02, 0x96, 0x02, 0, true},
            {0x01, 0x00}),
        row("setWheel(smartReel, on)", commands::setWheel(WS::smartReel, true),
            {0x02, 0x17, 0x02, 0, true}, {0x01, 0x01}),
        row("setWheel(freeSpin, off)", commands::setWheel(WS::freeSpin, false),
            {0x02, 0x14, 0x02, 0, true}, {0x01, 0x00}),
        row("setWheel(acceleration, on)", commands::setWheel(WS::acceleration, true),
            {0x02, 0x16, 0x02, 0, true}, {0x01, 0x01}),
    };
    for (const auto& c : cases) {
        // Every row fails at the same source line, so the name is what tells which command was
        // wrong.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.frame, c.expected);
        EXPECT_EQ(c.arguments, c.expectedArguments);
    }
}

TEST(GeneralCommands, WheelReadTakesTheStoreByte) {
    // A stored command puts the store byte into its first argument, so 0x02 takes the place of the
    // default 0x01.
    EXPECT_EQ(sent(commands::wheel(WheelSetting::smartReel), 0x02), (Bytes{0x02, 0x00}));
    EXPECT_EQ(commands::wheel(WheelSetting::smartReel).commandID, 0x97);
    // The state is in the second byte, and only 0x01 there means on: the 0x02 in the next reply
    // reads as off.
    EXPECT_EQ(*commands::wheel(WheelSetting::smartReel).decode(replyArguments({0x02, 0x01})), true);
    EXPECT_EQ(*commands::wheel(WheelSetting::smartReel).decode(replyArguments({0x01, 0x02})),
              false);
}

TEST(GeneralCommands, FirmwareText) {
    auto version = [](std::uint8_t a, std::uint8_t b) {
        return commands::firmware().decode(replyArguments({a, b}))->description();
    };
    // The second number is decimal and padded to two digits, so 0x0A gives 1.10 and 0x05 gives
    // 1.05, and the two cannot be confused.
    EXPECT_EQ(version(0x02, 0x00), "2.00");
    EXPECT_EQ(version(0x01, 0x0A), "1.10");
    EXPECT_EQ(version(0x01, 0x05), "1.05");
    EXPECT_EQ(version(0x02, 0x0C), "2.12");
}

TEST(GeneralCommands, SerialNumber) {
    const auto decode = [](const Bytes& b) {
        return commands::serialNumber().decode(replyArguments(b));
    };
    Bytes full(22, 0x41);
    full.push_back(0x42);  // a 23rd byte is never part of the serial
    EXPECT_EQ(decode(full), std::string(22, 'A'));
    // A zero byte ends the text and what follows is not looked at, so the 0x01 behind it does no
    // harm. Ahead of a zero, a byte outside printable ASCII such as 0x1F or 0x7F voids the whole
    // serial number. A zero in first place gives an empty text, which is still a result.
    EXPECT_EQ(decode({0x41, 0x42, 0x00, 0x01}), "AB");
    EXPECT_EQ(decode({0x41, 0x7F}), std::nullopt);
    EXPECT_EQ(decode({0x41, 0x1F}), std::nullopt);
    EXPECT_EQ(decode({0x00, 0x41}), "");
}

TEST(GeneralCommands, BatteryAndThresholdScaling) {
    // The percentage is the byte times 100 / 255, rounded and not cut: 2 gives 0.78 and so 1, 128
    // gives 50.2 and so 50. The battery level is in the second byte of its reply, the threshold in
    // the first.
    for (auto [byte, percent] : {std::pair{0, 0}, {2, 1}, {128, 50}, {255, 100}}) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(commands::batteryPercent().decode(replyArguments({0x00, b})), percent);
        EXPECT_EQ(commands::lowBatteryPercent().decode(replyArguments({b})), percent);
    }
    // The way back is percent times 255 / 100, with halves rounded up: 10 gives 25.5 and so 26, or
    // 0x1A. Each threshold on offer has to survive both roundings, or a setting would read back as
    // another number.
    const std::pair<int, std::uint8_t> thresholds[] = {{5, 0x0D},  {10, 0x1A}, {15, 0x26},
                                                       {20, 0x33}, {25, 0x40}, {30, 0x4D}};
    for (auto [percent, byte] : thresholds) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(sent(commands::setLowBatteryPercent(percent)), (Bytes{byte}));
        EXPECT_EQ(commands::lowBatteryPercent().decode(replyArguments({byte})), percent);
    }
    EXPECT_EQ(Power::options().at(PowerSetting::lowBattery), (std::vector{5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(Power::options().at(PowerSetting::idle), (std::vector{60, 120, 180, 300, 600, 900}));
    EXPECT_FALSE(Power::options().contains(PowerSetting::powerOff));
    EXPECT_EQ(*commands::isCharging().decode(replyArguments({0x00, 0x01})), true);
    EXPECT_EQ(*commands::isCharging().decode(replyArguments({0x01, 0x02})), false);
    EXPECT_EQ(commands::idleSeconds().decode(replyArguments({0x03, 0x84})), 900);
}

TEST(GeneralCommands, Profiles) {
    const auto ids = [](int count, const Bytes& b) {
        return commands::profileIDs(count).decode(replyArguments(b));
    };
    // The ids come out sorted whatever their order in the reply. The first byte is kept only if it
    // is plausible: 2 with three profiles listed, or 9, leaves that field empty without spoiling
    // the ids.
    EXPECT_EQ(ids(3, {0x05, 0x03, 0x01, 0x02}), (StoredProfiles{std::uint8_t{5}, {1, 2, 3}}));
    EXPECT_EQ(ids(3, {0x02, 0x01, 0x02, 0x03}), (StoredProfiles{std::nullopt, {1, 2, 3}}));
    EXPECT_EQ(ids(3, {0x09, 0x01, 0x02, 0x03}), (StoredProfiles{std::nullopt, {1, 2, 3}}));
    // Bad ids do void the result: here a repeated 1, then a 9, then a 0.
    EXPECT_EQ(ids(3, {0x05, 0x01, 0x01, 0x02}), std::nullopt);
    EXPECT_EQ(ids(3, {0x05, 0x01, 0x09, 0x02}), std::nullopt);
    EXPECT_EQ(ids(1, {0x00, 0x00}), std::nullopt);
    // 200 ids cannot fit into the 80 argument bytes, so this count must not lead to a read past
    // their end.
    EXPECT_EQ(ids(200, Bytes(80, 0x01)), std::nullopt);

    // Both replies accept 1 to 8; 0 and 9 are the nearest values outside.
    for (auto [byte, value] : {std::pair<std::uint8_t, std::optional<int>>{0, std::nullopt},
                               {1, 1},
                               {8, 8},
                               {9, std::nullopt}}) {
        EXPECT_EQ(commands::profileCount().decode(replyArguments({byte})), value);
        EXPECT_EQ(commands::activeProfile().decode(replyArguments({byte})), value);
    }
}

TEST(GeneralCommands, LiftOff) {
    const auto level = [](const Bytes& b) { return commands::liftOff().decode(replyArguments(b)); };
    EXPECT_EQ(level({0x00, 0x04, 0x01, 0x02}), 2);
    EXPECT_EQ(level({0x00, 0x04, 0x01, 0x00}), 0);
    // The third byte has to be 1 for the level behind it to count. Levels run from 0 to 2, so 3 is
    // refused on reading, although setLiftOff sends whatever fits in a byte.
    EXPECT_EQ(level({0x00, 0x04, 0x00, 0x01}), std::nullopt);
    EXPECT_EQ(level({0x00, 0x04, 0x01, 0x03}), std::nullopt);
    // The table has one height for each level, from low at 0 to high at 2, so it must grow
    // together with count.
    EXPECT_EQ(LiftOffLevels::heights.size(), static_cast<std::size_t>(LiftOffLevels::count));
    EXPECT_EQ(LiftOffLevels::heights[0], LiftOffState::Height::low);
    EXPECT_EQ(LiftOffLevels::heights[2], LiftOffState::Height::high);
}

TEST(GeneralCommands, IndicatorModes) {
    using M = IndicatorMode;
    const auto modes = [](const Bytes& b) {
        return commands::indicators().decode(replyArguments(b));
    };
    EXPECT_EQ(modes({0x04, 0x00, 0x03}), (std::vector{M::dpi, M::off, M::polling}));
    // One value above 4 voids all three modes, whichever place it is in.
    EXPECT_EQ(modes({0x01, 0x05, 0x02}), std::nullopt);
    EXPECT_EQ(modes({0x01, 0x02, 0xFF}), std::nullopt);
    // The dereference relies on mode having a result for each value from 0 to 4.
    for (std::uint8_t v = 0; v <= 4; ++v)
        EXPECT_EQ(Indicators::wireValue(*Indicators::mode(v)), v);
}

using GeneralCommandsDeathTest = ::testing::Test;

// These calls end the process instead of clamping or returning nothing, so a caller has to check
// the range first. The last argument is text that must appear in the message, which keeps an
// unrelated crash from passing the test.
TEST_F(GeneralCommandsDeathTest, RefusesProgrammingErrors) {
    using M = IndicatorMode;
    EXPECT_DEATH((void)commands::setLowBatteryPercent(101), "percent");
    EXPECT_DEATH((void)commands::setLowBatteryPercent(-1), "percent");
    EXPECT_DEATH((void)commands::setIndicators({M::off, M::off, M::off, M::off}), "three");
    EXPECT_DEATH((void)commands::profileIDs(0), "count");
}
