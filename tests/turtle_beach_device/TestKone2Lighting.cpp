// The Kone II's lighting against its emulator: brightness conversions, the three linked zones and
// every offered effect written and read back.
#include <gtest/gtest.h>

#include "Kone2Rig.h"
#include "turtle_beach_device/protocol/Kone2Light.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// Ids are taken as given, in their order and unchecked, so the tests can also build shuffled,
// incomplete and oversized zone lists.
std::vector<LightZone> kone2LightingZones(std::initializer_list<int> ids) {
    std::vector<LightZone> zones;
    for (const int id : ids)
        zones.push_back(LightZone{id, std::nullopt});
    return zones;
}

// The complete linked set. The driver takes a lighting change for these three zones together, so
// calls that must get past the zone check pass this list.
const std::vector<LightZone> kone2LightingAll = kone2LightingZones({0, 1, 2});

// The emulator counts profiles from 0 and the driver's state from 1, so index 2 set here is
// expected back as profile 3.
TEST(Kone2Lighting, ShowsThreeLinkedZonesWithTheBlocksEffectAndBrightness) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(2);
    const auto state = rig.device->lightingState();
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->zones.size(), 3u);
    for (int id = 0; id < 3; ++id) {
        const auto& zone = state->zones[static_cast<std::size_t>(id)];
        EXPECT_EQ(zone.zone, (LightZone{id, std::nullopt}));
        // Brightness belongs to the whole block, so the zones leave theirs empty and the state
        // carries the single value checked below.
        EXPECT_EQ(zone.brightness, std::nullopt);
        EXPECT_EQ(zone.effect, LightEffect(LightEffect::Kind::fixed, {RGB{255, 255, 255}}));
        EXPECT_EQ(zone.effects, Kone2::Light::options());
    }
    ASSERT_TRUE(state->brightness.has_value());
    EXPECT_EQ(state->brightness->value, 100);
    EXPECT_EQ(state->brightness->unit, Adjustable::Unit::portion);
    EXPECT_EQ(state->profile, 3);
    EXPECT_TRUE(state->isLinked);
    EXPECT_FALSE(state->isVolatile);

    // Byte 32 is brightness on a scale of 0 to 255, shown as a percentage: 128 * 100 / 255 is
    // 50.2, read as 50.
    rig.mouse->changeSettingsByte(2, 32, 128);
    // 0x05 is a code with no matching effect. The state must still succeed with its three zones
    // and its brightness, leaving just the effect empty.
    rig.mouse->changeSettingsByte(2, 30, 0x05);
    const auto unknown = rig.device->lightingState();
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->zones.size(), 3u);
    EXPECT_EQ(unknown->zones[0].effect, std::nullopt);
    EXPECT_EQ(unknown->brightness->value, 50);
}

TEST(Kone2Lighting, Brightness) {
    Kone2Rig rig;
    // A raw 128 already reads as 50 percent, so asking for 50 changes nothing and no settings
    // block (report 0x06) may go out.
    rig.mouse->changeSettingsByte(0, 32, 128);
    ASSERT_TRUE(rig.device->setBrightness(50, kone2LightingAll, std::nullopt).has_value());
    EXPECT_TRUE(rig.sent(0x06).empty());
    // The last argument names the profile the caller believes is active, counted from 1; here 1
    // matches the emulator's active index 0.
    ASSERT_TRUE(rig.device->setBrightness(0, kone2LightingAll, 1).has_value());
    EXPECT_EQ(rig.mouse->settings(0)[32], 0);
    // The zones are compared as a set: 2, 0, 1 is as good as 0, 1, 2. The upper end of the scale,
    // 100, becomes 255.
    const std::vector<LightZone> shuffled = kone2LightingZones({2, 0, 1});
    ASSERT_TRUE(rig.device->setBrightness(100, shuffled, std::nullopt).has_value());
    EXPECT_EQ(rig.mouse->settings(0)[32], 255);
    // The stored block alone is not enough; the running settings must have followed it.
    EXPECT_EQ(rig.mouse->effective()[32], 255);

    // The count covers reports of any kind, so a wrong zone list has to be refused before even a
    // select is sent.
    const std::size_t sets = rig.mouse->received().size();
    for (const auto& zones : {kone2LightingZones({0, 1}), kone2LightingZones({0, 1, 2, 3})})
        EXPECT_EQ(rig.device->setBrightness(40, zones, std::nullopt).error(),
                  PeripheralError::invalidValue);
    EXPECT_EQ(rig.mouse->received().size(), sets);
    EXPECT_EQ(rig.device->setBrightness(101, kone2LightingAll, std::nullopt).error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(rig.device->setBrightness(-1, kone2LightingAll, std::nullopt).error(),
              PeripheralError::invalidValue);
    // Profile 2 is not the active one, so the caller's view is out of date and the answer is stale
    // rather than invalidValue.
    EXPECT_EQ(rig.device->setBrightness(40, kone2LightingAll, 2).error(), PeripheralError::stale);
    // Just the changes to 0 and to 100 wrote a block; the unchanged 50 and the refused calls added
    // none.
    EXPECT_TRUE(rig.sent(0x06).size() == 2);
    EXPECT_EQ(rig.device->setLightIdle(60, std::nullopt, std::nullopt).error(),
              PeripheralError::notSupported);
}

TEST(Kone2Lighting, EveryOfferedEffectIsWrittenAndReadBack) {
    const RGB red{255, 0, 0};
    const RGB green{0, 255, 0};
    for (const EffectOption& option : Kone2::Light::options()) {
        SCOPED_TRACE(toText(option.kind()));
        // A new mouse for each effect keeps the previous effect's colours and speed from making a
        // faulty write look right.
        Kone2Rig rig;
        LightEffect effect(option.kind());
        // Colours and speed are filled in only where the option offers them, because the effect
        // read back must equal the one written, field for field.
        if (!option.palettes().empty()) effect.colors = {red, green, green};
        if (!option.speeds().empty()) effect.speed = 7;
        ASSERT_TRUE(rig.device->setEffect(effect, kone2LightingAll, std::nullopt).has_value());
        const auto state = rig.device->lightingState();
        ASSERT_TRUE(state.has_value());
        for (const auto& zone : state->zones)
            EXPECT_EQ(zone.effect, effect);
        // Reading back could agree on a damaged block, so the stored bytes are also checked as a
        // sound settings block of profile 0.
        EXPECT_TRUE(Kone2::isSound(rig.mouse->settings(0), Kone2::Block::settings, 0));
    }
    // Two refusals that must not reach the mouse: spectrum as an effect, and wave with a speed of
    // 11.
    Kone2Rig rig;
    EXPECT_EQ(rig.device
                  ->setEffect(LightEffect(LightEffect::Kind::spectrum), kone2LightingAll,
                              std::nullopt)
                  .error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(rig.device
                  ->setEffect(LightEffect(LightEffect::Kind::wave, {}, 11), kone2LightingAll,
                              std::nullopt)
                  .error(),
              PeripheralError::invalidValue);
    EXPECT_TRUE(rig.sent(0x06).empty());
}

}  // namespace
}  // namespace cobaltine::turtlebeach
