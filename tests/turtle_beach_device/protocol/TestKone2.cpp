// The Kone II's reports: the sum trailer, the soundness of blocks, the select, active-profile and
// firmware reports, DPI fields, the lighting effect and the button records.
#include <gtest/gtest.h>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/Kone2.h"
#include "turtle_beach_device/protocol/Kone2Button.h"
#include "turtle_beach_device/protocol/Kone2Light.h"

namespace cobaltine::turtlebeach {
namespace {

// A sound settings block of the profile index: the length byte, the profile and the trailer.
Bytes kone2ProtocolSettings(int profile) {
    // The last two bytes start as zero and are replaced by the sum in sealed.
    Bytes bytes(69, 0x00);
    bytes[0] = 0x06;
    bytes[1] = 69;
    bytes[2] = static_cast<std::uint8_t>(profile);
    return Kone2::sealed(bytes);
}

TEST(Kone2Protocol, TheFormatListsTheSixReportsWithTheirLengths) {
    EXPECT_EQ(Kone2::format().reports(),
              (std::map<std::uint8_t, int>{
                  {0x04, 4}, {0x05, 4}, {0x06, 69}, {0x07, 101}, {0x09, 9}, {0x11, 17}}));
    EXPECT_EQ(Kone2::name(Kone2::Block::settings), std::string("settings"));
    EXPECT_EQ(static_cast<char>(Kone2::Block::buttons), 'b');
}

TEST(Kone2Protocol, TheTrailerIsTheLittleEndianSumOfEveryByteBeforeIt) {
    // The last two bytes are the trailer and do not count: 67 × 255 = 17085 = 0x42BD, stored low
    // byte first.
    Bytes ones(69, 0xFF);
    EXPECT_EQ(Kone2::sum(ones), (std::array<std::uint8_t, 2>{0xBD, 0x42}));
    const Bytes sealed = Kone2::sealed(ones);
    EXPECT_EQ(sealed[67], 0xBD);
    EXPECT_EQ(sealed[68], 0x42);
    // Two bytes are all trailer, so the sum is 0; of three bytes only the leading 0x05 counts.
    EXPECT_EQ(Kone2::sum(Bytes{0x01, 0x02}), (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(Kone2::sum(Bytes{0x05, 0x01, 0x02}), (std::array<std::uint8_t, 2>{0x05, 0x00}));
}

TEST(Kone2Protocol, ABlockIsSoundOnlyWithItsLengthIdLengthByteProfileAndSum) {
    const Bytes good = kone2ProtocolSettings(2);
    EXPECT_TRUE(Kone2::isSound(good, Kone2::Block::settings, 2));
    EXPECT_FALSE(Kone2::isSound(good, Kone2::Block::settings, 1));
    EXPECT_FALSE(Kone2::isSound(good, Kone2::Block::buttons, 2));

    // Resealing after the change keeps the sum right, so the refusal has to come from the length
    // byte. The next copy is not resealed, because there the sum itself is what is wrong.
    Bytes lengthByte = good;
    lengthByte[1] = 68;
    EXPECT_FALSE(Kone2::isSound(Kone2::sealed(lengthByte), Kone2::Block::settings, 2));
    Bytes sum = good;
    sum[68] ^= 1;
    EXPECT_FALSE(Kone2::isSound(sum, Kone2::Block::settings, 2));
    EXPECT_FALSE(Kone2::isSound(Bytes(good.begin(), good.end() - 1), Kone2::Block::settings, 2));

    Bytes buttons(101, 0x00);
    buttons[0] = 0x07;
    buttons[1] = 101;
    buttons[2] = 1;
    buttons = Kone2::sealed(buttons);
    EXPECT_TRUE(Kone2::isSound(buttons, Kone2::Block::buttons, 1));
    EXPECT_FALSE(Kone2::isSound(buttons, Kone2::Block::buttons, 2));

    // The global report is checked without a profile. Its id 0x11 and its length 17 are the same
    // number, hence the double assignment. Unsealed, the trailer is 0 while the sum is 0x22, so it
    // is refused.
    Bytes global(17, 0x00);
    global[0] = global[1] = 0x11;
    EXPECT_TRUE(Kone2::Global::isSound(Kone2::sealed(global)));
    EXPECT_FALSE(Kone2::Global::isSound(global));
    global[1] = 0x10;
    EXPECT_FALSE(Kone2::Global::isSound(Kone2::sealed(global)));
}

TEST(Kone2Protocol, SelectActiveAndFirmwareReports) {
    // A select names the profile in byte 1 and the block in byte 2, 0x80 for settings and 0x90 for
    // buttons.
    EXPECT_EQ(Kone2::select(Kone2::Block::settings, 3), (Bytes{0x04, 0x03, 0x80, 0x00}));
    EXPECT_EQ(Kone2::select(Kone2::Block::buttons, 2), (Bytes{0x04, 0x02, 0x90, 0x00}));
    EXPECT_EQ(Kone2::activation(4), (Bytes{0x05, 0x04, 0x04, 0x05}));

    // The report must be four bytes long with 0x04 in byte 1. Byte 2 is the profile, where 4 is
    // accepted and 5 is not. The last byte is 0 here, unlike the 0x05 that activation sends.
    EXPECT_EQ(Kone2::active(Bytes{0x05, 0x04, 0x04, 0x00}), 4);
    EXPECT_EQ(Kone2::active(Bytes{0x05, 0x04, 0x05, 0x00}), std::nullopt);
    EXPECT_EQ(Kone2::active(Bytes{0x05, 0x03, 0x01, 0x00}), std::nullopt);
    EXPECT_EQ(Kone2::active(Bytes{0x05, 0x04, 0x01}), std::nullopt);

    // Byte 2 is the version times 100, and the two decimals are kept, so 5 becomes 0.05.
    EXPECT_EQ(Kone2::firmware(Bytes{0x09, 0x00, 123, 0, 0, 0, 0, 0, 0}), "1.23");
    EXPECT_EQ(Kone2::firmware(Bytes{0x09, 0x00, 5, 0, 0, 0, 0, 0, 0}), "0.05");
    EXPECT_EQ(Kone2::firmware(Bytes{0x09, 0x00, 123, 0, 0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(Kone2::firmware(Bytes{0x08, 0x00, 123, 0, 0, 0, 0, 0, 0}), std::nullopt);
}

TEST(Kone2Protocol, DPIFieldsAndRatesKeepTheBlockSound) {
    Bytes block = kone2ProtocolSettings(0);
    // The field at the given offset holds DPI / 50 - 1 in two bytes, low byte first: 1600 gives
    // 31, and 26000 gives 519 = 0x0207. The setter must renew the trailer as well, or isSound
    // would fail below.
    Kone2::Settings::setDPI(block, 1600, 7);
    EXPECT_EQ(block[7], 31);
    EXPECT_EQ(block[8], 0);
    EXPECT_EQ(Kone2::Settings::dpi(block, 7), 1600);
    Kone2::Settings::setDPI(block, 26000, 9);
    EXPECT_EQ(block[9], 0x07);
    EXPECT_EQ(block[10], 0x02);
    EXPECT_TRUE(Kone2::isSound(block, Kone2::Block::settings, 0));

    // Written directly, so the trailer is now stale; hertz reads byte 29 without regard to the
    // sum.
    block[29] = 2;
    EXPECT_EQ(Kone2::Settings::hertz(block), 500);
    block[29] = 4;
    EXPECT_EQ(Kone2::Settings::hertz(block), std::nullopt);
}

TEST(Kone2Protocol, LightingEffectsReadAndWrite) {
    const RGB red{0xFF, 0, 0};
    Bytes block = kone2ProtocolSettings(0);

    ASSERT_TRUE(Kone2::Light::set(LightEffect(LightEffect::Kind::fixed, {red}), block));
    EXPECT_EQ(block[30], 0x01);
    // One colour fills all three slots, which lie five bytes apart, and reads back as one.
    for (const std::size_t at : {38, 43, 48})
        EXPECT_EQ(Bytes(block.begin() + at, block.begin() + at + 3), (Bytes{0xFF, 0, 0}));
    EXPECT_TRUE(Kone2::isSound(block, Kone2::Block::settings, 0));
    EXPECT_EQ(Kone2::Light::effect(block), LightEffect(LightEffect::Kind::fixed, {red}));

    const Bytes before = block;
    EXPECT_FALSE(Kone2::Light::set(LightEffect(LightEffect::Kind::wave, {}, 11), block));
    EXPECT_FALSE(Kone2::Light::set(LightEffect(LightEffect::Kind::fixed, {red}, 1), block));
    EXPECT_FALSE(Kone2::Light::set(LightEffect(LightEffect::Kind::wave, {red}), block));
    EXPECT_FALSE(Kone2::Light::set(LightEffect(LightEffect::Kind::spectrum), block));
    EXPECT_FALSE(
        Kone2::Light::set(LightEffect(LightEffect::Kind::breathing, {red}, 2, true), block));
    EXPECT_EQ(block, before);

    // The speed is stored plus one, so the top speed 10 becomes 11.
    ASSERT_TRUE(Kone2::Light::set(LightEffect(LightEffect::Kind::wave, {}, 10), block));
    EXPECT_EQ(block[30], 0x0A);
    EXPECT_EQ(block[31], 11);
    EXPECT_EQ(Kone2::Light::effect(block), LightEffect(LightEffect::Kind::wave, {}, 10));

    const RGB green{0, 0xFF, 0};
    const RGB blue{0, 0, 0xFF};
    // The last colour is repeated to fill the third slot. Equal slots fold into one colour when
    // all three match, but here two colours come back as three, so effect does not exactly undo
    // set.
    ASSERT_TRUE(Kone2::Light::set(LightEffect(LightEffect::Kind::breathing, {red, green}, 4), block));
    EXPECT_EQ(Kone2::Light::effect(block),
              LightEffect(LightEffect::Kind::breathing, {red, green, green}, 4));
    ASSERT_TRUE(
        Kone2::Light::set(LightEffect(LightEffect::Kind::heartbeat, {red, green, blue}), block));
    EXPECT_EQ(Kone2::Light::effect(block)->colors, (std::vector<RGB>{red, green, blue}));

    block[30] = 0x05;
    EXPECT_EQ(Kone2::Light::effect(block), std::nullopt);
    EXPECT_EQ(Kone2::Light::options().size(), Kone2::Light::kinds.size());
}

// Twelve base records of four bytes start at 3 and twelve layer records at 3 + 48 = 51, which
// leaves bytes 99 and 100 for the trailer. The block is not sealed here, so entries decodes it
// without a valid sum; a block of 100 bytes gives an empty list.
TEST(Kone2Protocol, ButtonRecordsDecodeAsTheBurstAirsAndTheTablesExtendTheSwarmII) {
    Bytes block(101, 0x00);
    block[0] = 0x07;
    block[1] = 101;
    block[2] = 1;
    const std::array<std::uint8_t, 4> left{0x00, 0x00, 0x01, 0x01};
    std::ranges::copy(left, block.begin() + 3);
    const std::array<std::uint8_t, 4> stage2{0x00, 0x00, 0x05, 0x02};  // dpiStageHeld(2)
    std::ranges::copy(stage2, block.begin() + 51 + 4);
    const std::array<std::uint8_t, 4> volume{0x00, 0x00, 0x04, 0x09};  // wheelHeld(volume)
    std::ranges::copy(volume, block.begin() + 3 + 4 * 11);

    const auto base = Kone2::Buttons::entries(block, false);
    ASSERT_EQ(base.size(), 12u);
    EXPECT_EQ(base[0], (InputEntry{0, InputAction::mouse(MouseButton::left)}));
    EXPECT_EQ(base[11], (InputEntry{11, InputAction::wheelHeld(WheelRole::volume)}));
    const auto layer = Kone2::Buttons::entries(block, true);
    ASSERT_EQ(layer.size(), 12u);
    EXPECT_EQ(layer[1], (InputEntry{1, InputAction::dpiStageHeld(2)}));
    EXPECT_TRUE(Kone2::Buttons::entries(Bytes(100, 0), false).empty());

    EXPECT_TRUE(Kone2::Button::editable().contains(InputAction::Kind::systemControl));
    EXPECT_TRUE(Kone2::Button::editable().contains(InputAction::Kind::dpiHeld));
    const auto& choices = Kone2::Button::choices();
    EXPECT_NE(std::ranges::find(choices, InputAction::wheelHeld(WheelRole::dpi)), choices.end());
    EXPECT_NE(std::ranges::find(choices, InputAction::dpiStageHeld(5)), choices.end());

    const ProvenActions& proven = Kone2::Button::proven();
    // The proven actions and kinds must equal the Burst Air's, while own has to be present and
    // different.
    EXPECT_EQ(proven.actions, BurstAirMouse::proven().actions);
    EXPECT_EQ(proven.kinds, BurstAirMouse::proven().kinds);
    ASSERT_TRUE(proven.own.has_value());
    EXPECT_NE(*proven.own, *BurstAirMouse::proven().own);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
