// The Corsair effect tables: admission of effect types, and the hardware effect record.
#include <gtest/gtest.h>

#include "corsair_device/files/BragiEffect.h"
#include "corsair_device/files/CorsairLighting.h"

namespace cobaltine::corsair {
namespace {

using TableKind = LightEffect::Kind;

// Asking with a type the table doesn't hold adds nothing, so 0x1234 gives back just the common
// numbers. The lookup in the other direction matches one effect's number against a set: 0x0065
// passes with {0} and fails with {15}.
TEST(CorsairLightingTable, AdmitsTheCommonKindsAndTheTypesAProfileUses) {
    EXPECT_EQ(CorsairLighting::all().size(), 12u);
    EXPECT_EQ(CorsairLighting::admitted({0x0065}), (std::set<int>{0, 1, 4, 5}));
    EXPECT_EQ(CorsairLighting::admitted({0x1234}), CorsairLighting::common());
    EXPECT_TRUE(CorsairLighting::admits(0x0065, {0}));
    EXPECT_FALSE(CorsairLighting::admits(0x0065, {15}));
    // An unknown type is refused even when the set holds low numbers that are in common use.
    EXPECT_FALSE(CorsairLighting::admits(0x1234, {0, 1, 2}));
    // Rain has no admission number: never admitted, whatever a profile uses.
    EXPECT_FALSE(CorsairLighting::admits(0xA07E, CorsairLighting::admitted({0xA07E})));
}

TEST(BragiEffectRecord, ReadsTheHardwareRecords) {
    struct Row {
        const char* what;
        Bytes record;
        std::optional<LightEffect> effect;
    };
    // The type comes low byte first, so 87 AB is 0xAB87. The speed byte is the speed plus one: 1
    // to 12 stand for speeds 0 to 11, which is why 0 and 13 give no effect. The fixed record is
    // read with a zero there and yields an effect without a speed.
    const std::vector<Row> rows{
        // AB87 | form 00 | speed 5 + 1 | reversed direction 07
        {"spiral reversed",
         {0x87, 0xAB, 0x00, 0x06, 0x07},
         LightEffect(TableKind::spiralRainbow, {}, 5, true)},
        {"spiral forward",
         {0x87, 0xAB, 0x00, 0x06, 0x06},
         LightEffect(TableKind::spiralRainbow, {}, 5)},
        {"fixed, no colours", {0x7E, 0x20, 0x00, 0x00}, LightEffect(TableKind::fixed)},
        {"speed byte 0", {0x87, 0xAB, 0x00, 0x00, 0x06}, std::nullopt},
        {"speed byte 13", {0x87, 0xAB, 0x00, 0x0D, 0x06}, std::nullopt},
        {"breathing, four bytes",
         {0x4F, 0xAD, 0x02, 0x01},
         LightEffect(TableKind::breathing, {}, 0)},
        {"rain", {0x7E, 0xA0, 0x02, 0x0C}, LightEffect(TableKind::rain, {}, 11)},
        {"spectrum is no form", {0x65, 0x00, 0x00, 0x01}, std::nullopt},
        {"three bytes", {0x87, 0xAB, 0x00}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BragiEffect::effect(row.record), row.effect) << row.what;
}

TEST(BragiEffectRecord, WritesOnlyWhatAFormExpresses) {
    // Speed 11 is written as 0x0C. The direction byte depends on the kind: a wave uses 04 forward
    // and 05 reversed, where the spiral above uses 06 and 07.
    EXPECT_EQ(BragiEffect::bytes(LightEffect(TableKind::wave, {}, 11, true)),
              (Bytes{0x4C, 0xB9, 0x00, 0x0C, 0x05}));
    EXPECT_EQ(BragiEffect::bytes(LightEffect(TableKind::wave, {}, 0)),
              (Bytes{0x4C, 0xB9, 0x00, 0x01, 0x04}));
    // Breathing has no direction, so its record ends after the speed byte, at four bytes instead
    // of five.
    EXPECT_EQ(BragiEffect::bytes(LightEffect(TableKind::breathing, {}, 0)),
              (Bytes{0x4F, 0xAD, 0x02, 0x01}));
    // Writing is stricter than reading: a fixed effect can be read from a record but not written
    // as one. The others fail on colours, a speed outside 0 to 11, a missing speed, or a flag the
    // form can't carry.
    const std::vector<LightEffect> refused{
        LightEffect(TableKind::breathing, {RGB{1, 2, 3}}, 0),
        LightEffect(TableKind::wave, {}, 12),
        LightEffect(TableKind::wave),
        LightEffect(TableKind::fixed),
        LightEffect(TableKind::breathing, {}, 0, true),
        LightEffect(TableKind::wave, {}, 0, false, true),
        LightEffect(TableKind::wave, {}, -1),
    };
    for (const LightEffect& effect : refused)
        EXPECT_EQ(BragiEffect::bytes(effect), std::nullopt) << static_cast<int>(effect.kind);
}

TEST(BragiEffectRecord, OffersTwelveSpeedsForEveryForm) {
    const auto& options = BragiEffect::options();
    // The checks below index up to 8, so a shorter list has to stop the test here.
    ASSERT_EQ(options.size(), 9u);
    EXPECT_EQ(options[0].kind(), TableKind::spiralRainbow);
    EXPECT_EQ(options[8].kind(), TableKind::watercolor);
    EXPECT_EQ(options[0].speeds(), EffectSpeed::scale(12, EffectPace::speed));
    EXPECT_EQ(options[0].initialSpeed(), 6);
    EXPECT_TRUE(options[0].palettes().empty());
    EXPECT_TRUE(options[4].hasDirection());   // colour wave
    EXPECT_FALSE(options[3].hasDirection());  // breathing
    EXPECT_FALSE(options[4].hasAxis());
}

}  // namespace
}  // namespace cobaltine::corsair
