/*
 * Checks the contents of Bluetooth commands and replies: four-byte keys, numbers sent low byte
 * first, and the decoding of DPI, zones, stages and effects. Commands that set DPI or stages also
 * take the payload read before, so that bytes the code does not interpret go back unchanged. A
 * stages payload is 38 bytes long and holds the active id, a count and up to five records of seven
 * bytes; the stage tests start from one shared example and alter copies of it.
 */
#include <gtest/gtest.h>

#include "razer_protocol/BluetoothCommand.h"
#include "razer_protocol/BluetoothPayload.h"

using namespace cobaltine;
using namespace cobaltine::razer;

TEST(BluetoothCommand, Catalogue) {
    using Key = BluetoothCommand::Key;
    // The second key byte of each read has 0x80 set. The writes tested in this file use the same
    // key without that bit, such as 0x85 to read the brightness and 0x05 to set it.
    const std::pair<BluetoothCommand, Key> reads[] = {
        {BluetoothCommand::isCharging(), {0x05, 0x85, 0x00, 0x01}},
        {BluetoothCommand::stages(), {0x0B, 0x84, 0x01, 0x00}},
        {BluetoothCommand::zones(), {0x10, 0x80, 0x00, 0x01}},
        {BluetoothCommand::idleSeconds(), {0x05, 0x84, 0x00, 0x00}},
        {BluetoothCommand::dpi(), {0x0B, 0x81, 0x01, 0x00}},
        {BluetoothCommand::buttonSlots(), {0x08, 0x80, 0x01, 0x00}},
        {BluetoothCommand::brightness(LightingZone::wheel), {0x10, 0x85, 0x01, 0x01}},
        {BluetoothCommand::effect(LightingZone::logo), {0x10, 0x83, 0x00, 0x04}},
    };
    for (const auto& [command, key] : reads) {
        EXPECT_EQ(command.key, key);
        EXPECT_TRUE(command.payload.empty());
        EXPECT_TRUE(command.isRead());
    }
    EXPECT_EQ(BluetoothCommand::setBrightness(0x80, LightingZone{0x03}),
              BluetoothCommand({0x10, 0x05, 0x01, 0x03}, {0x80}));

    // The last two bytes, 0xAB and 0xCD, must reappear in the write. 1600 is 0x0640 and goes out
    // as 0x40, 0x06.
    const Bytes previous{0x20, 0x03, 0x20, 0x03, 0xAB, 0xCD};
    EXPECT_EQ(BluetoothCommand::setDPI(1600, 3200, previous),
              BluetoothCommand({0x0B, 0x01, 0x01, 0x00}, {0x40, 0x06, 0x80, 0x0C, 0xAB, 0xCD}));
    // A previous payload that is too short, or an axis that does not fit in 16 unsigned bits,
    // gives no command instead of a truncated number.
    EXPECT_EQ(BluetoothCommand::setDPI(1600, 3200, Bytes(5, 0)), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setDPI(65536, 3200, previous), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setDPI(800, -1, previous), std::nullopt);

    EXPECT_EQ(BluetoothCommand::setIdleSeconds(300),
              BluetoothCommand({0x05, 0x04, 0x00, 0x00}, {0x2C, 0x01}));
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(65535)->payload, (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(65536), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(-1), std::nullopt);
}

TEST(BluetoothPayload, SimplePayloads) {
    using BluetoothPayload::DPI;
    EXPECT_EQ(BluetoothPayload::dpi(Bytes{0x20, 0x03, 0x40, 0x06, 0xFF, 0xFF}), (DPI{800, 1600}));
    // The length must be exactly six: five and seven bytes both fail.
    EXPECT_EQ(BluetoothPayload::dpi(Bytes{0x20, 0x03, 0x40, 0x06, 0xFF}), std::nullopt);
    EXPECT_EQ(BluetoothPayload::dpi(Bytes(7, 0)), std::nullopt);
    EXPECT_EQ(BluetoothPayload::idleSeconds(Bytes{0x84, 0x03}), 900);
    EXPECT_EQ(BluetoothPayload::idleSeconds(Bytes{0x84}), std::nullopt);
    // Zones keep the order of the reply, and a repeated zone stays repeated.
    EXPECT_EQ(BluetoothPayload::zones(Bytes{0x04, 0x01, 0x04}),
              (std::vector{LightingZone::logo, LightingZone::wheel, LightingZone::logo}));
    EXPECT_TRUE(BluetoothPayload::zones(Bytes{}).empty());
}

TEST(LightingZone, Texts) {
    EXPECT_EQ(LightingZone{0x03}.description(), "3");
    EXPECT_EQ(LightingZone{0x11}.description(), "left");
    EXPECT_EQ(LightingZone::general.description(), "general");
    EXPECT_EQ(LightingZone::allCases.size(), 7u);
    EXPECT_EQ(LightingZone::allCases[4], LightingZone{0x0A});
}

namespace {

using Stage = DPIStages::Stage;

// A stages payload with two stages (800 and 1600 x 3200) and marked trailing bytes.
Bytes twoStages() {
    Bytes b(38, 0x00);
    // Active id 2 and count 2, then for each record an id, X and Y low byte first, and two bytes
    // that are not decoded. The marks 0xA1 to 0xB2 show whether a rewrite preserves those bytes.
    const Bytes head{0x02, 0x02,                                //
                     0x01, 0x20, 0x03, 0x20, 0x03, 0xA1, 0xA2,  //
                     0x02, 0x40, 0x06, 0x80, 0x0C, 0xB1, 0xB2};
    std::ranges::copy(head, b.begin());
    b[20] = 0xCC;  // inside the third (unused) record
    b[37] = 0xEE;
    return b;
}

}  // namespace

TEST(BluetoothPayload, Stages) {
    const Bytes two = twoStages();
    EXPECT_EQ(BluetoothPayload::stages(two), DPIStages(2, {Stage(1, 800), Stage(2, 1600, 3200)}));
    // Only the counted records need to be there.
    EXPECT_EQ(BluetoothPayload::stages(Bytes(two.begin(), two.begin() + 14)),
              DPIStages(2, {Stage(1, 800), Stage(2, 1600, 3200)}));
    // The second record starts at 9 and its Y ends at index 13, so 14 bytes are enough and 13 cut
    // Y in half.
    EXPECT_FALSE(BluetoothPayload::stages(Bytes(two.begin(), two.begin() + 13)));
    EXPECT_FALSE(BluetoothPayload::stages(Bytes{0x01}));
    EXPECT_FALSE(BluetoothPayload::stages(Bytes{}));

    Bytes zero = twoStages();
    zero[1] = 0;
    EXPECT_FALSE(BluetoothPayload::stages(zero));
    // Six records would need 2 + 6 * 7 = 44 bytes, so the length is not what makes this payload
    // fail.
    Bytes six(45, 0x00);
    six[1] = 6;
    EXPECT_FALSE(BluetoothPayload::stages(six));

    // Four stages, the reply ending inside the fourth.
    Bytes four{0x01, 0x04};
    for (std::uint8_t id = 1; id <= 4; ++id)
        four.insert(four.end(), {id, 0x20, 0x03, 0x20, 0x03, 0x00, 0x00});
    EXPECT_TRUE(BluetoothPayload::stages(four));
    // The four bytes left of the last record hold its id, X and half of Y, one byte short of what
    // decoding needs.
    EXPECT_FALSE(BluetoothPayload::stages(Bytes(four.begin(), four.begin() + 2 + 7 * 3 + 4)));

    Bytes invalid = twoStages();
    invalid[0] = 0x07;  // active id not among the stages
    EXPECT_FALSE(BluetoothPayload::stages(invalid));
    Bytes offGrid = twoStages();
    offGrid[3] = 0x21;  // 801 DPI
    EXPECT_FALSE(BluetoothPayload::stages(offGrid));
}

TEST(BluetoothPayload, StagesPayloadKeepsWhatItDoesNotInterpret) {
    const Bytes previous = twoStages();
    const DPIStages stages(1, {Stage(1, 800)});
    const Bytes payload = BluetoothPayload::stagesPayload(stages, previous);
    ASSERT_EQ(payload.size(), 38u);
    // Only the active id and the count differ, because the first record already holds 800 by 800.
    // The second record is no longer counted but keeps its bytes, as do the marks at 20 and 37.
    Bytes expected = previous;
    expected[0] = 0x01;
    expected[1] = 0x01;
    // X and Y both 800: written twice.
    EXPECT_EQ(Bytes(payload.begin() + 2, payload.begin() + 7),
              (Bytes{0x01, 0x20, 0x03, 0x20, 0x03}));
    EXPECT_EQ(payload, expected);

    // A previous payload of one byte is filled up to 38. The third record starts at 2 + 2 * 7 =
    // 16, and 400 is 0x0190.
    const Bytes grown = BluetoothPayload::stagesPayload(
        DPIStages(3, {Stage(1, 800), Stage(2, 1600, 3200), Stage(3, 400)}), Bytes{0x09});
    EXPECT_EQ(grown.size(), 38u);
    EXPECT_EQ(Bytes(grown.begin(), grown.begin() + 2), (Bytes{0x03, 0x03}));
    EXPECT_EQ(Bytes(grown.begin() + 16, grown.begin() + 21), (Bytes{0x03, 0x90, 0x01, 0x90, 0x01}));

    // Bytes beyond the 38th are cut off, not sent back.
    Bytes longPrevious = previous;
    longPrevious.push_back(0x77);
    EXPECT_EQ(BluetoothPayload::stagesPayload(stages, longPrevious), expected);

    // There is room for five records only, so a sixth stage ends the process instead of being
    // dropped silently.
    EXPECT_DEATH((void)BluetoothPayload::stagesPayload(
                     DPIStages(1, {Stage(1, 400), Stage(2, 800), Stage(3, 1200), Stage(4, 1600),
                                   Stage(5, 2000), Stage(6, 2400)}),
                     previous),
                 "stages");
}

TEST(BluetoothCommand, StagesAndEffects) {
    const auto set = BluetoothCommand::setStages(DPIStages(1, {Stage(1, 800)}), twoStages());
    ASSERT_TRUE(set);
    EXPECT_EQ(set->key, (BluetoothCommand::Key{0x0B, 0x04, 0x01, 0x00}));
    EXPECT_EQ(set->payload.size(), 38u);
    // The previous payload has to decode as stages itself, and zeros give a count of 0. The next
    // line fails for another reason: active id 2 is not among the new stages.
    EXPECT_FALSE(BluetoothCommand::setStages(DPIStages(1, {Stage(1, 800)}), Bytes(38, 0x00)));
    EXPECT_FALSE(BluetoothCommand::setStages(DPIStages(2, {Stage(1, 800)}), twoStages()));

    const auto fixed =
        BluetoothCommand::setEffect(LightingEffect::fixed(RGB{1, 2, 3}), LightingZone::logo);
    EXPECT_EQ(fixed.key, (BluetoothCommand::Key{0x10, 0x03, 0x00, 0x04}));
    // The fourth byte is 1 when one color follows and 0 for random colors; the payload is ten
    // bytes long either way.
    EXPECT_EQ(fixed.payload, (Bytes{0x01, 0x00, 0x00, 0x01, 1, 2, 3, 0, 0, 0}));
    const auto breathing = BluetoothCommand::setEffect(
        LightingEffect::breathing(EffectColors::random()), LightingZone::wheel);
    EXPECT_EQ(breathing.payload, (Bytes{0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0}));

    // A reply may be shorter than the ten bytes written: three are enough for a wave, whose 40 is
    // the 0x28.
    EXPECT_EQ(BluetoothPayload::effect(Bytes{0x04, 0x02, 0x28}), LightingEffect::wave(40, true));
    EXPECT_EQ(BluetoothPayload::effect(Bytes{0x06}), std::nullopt);
}
