// Lighting of the channel against emulated devices: which zones are read and trusted, what is
// shown, and brightness and effect writes with their checks and read-backs.
#include <algorithm>

#include <gtest/gtest.h>

#include "razer_device/LightingModel.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;
using Place = LightZone::Place;
using EffectKind = LightEffect::Kind;
using E = LightingEffect;

// The first reading test expects the emulated mouse's wheel to hold exactly this colour, so
// changing it here alone makes that test fail.
constexpr RGB green{0, 255, 0};

// The zones of the requests of one lighting command, in order.
std::vector<std::uint8_t> zonesOf(const RazerEmulator& device, std::uint8_t commandID) {
    // Repeated zones are kept, so the result shows retries and second readings as well as the
    // order. The zone is the second argument byte of a lighting request.
    std::vector<std::uint8_t> zones;
    for (const Report& request : device.requests())
        if (request.commandClass == 0x0F && request.commandID == commandID)
            zones.push_back(request.arguments[1]);
    return zones;
}

// The effect the device keeps for a zone in a store.
std::optional<E> keptEffect(const RazerEmulator& device, std::uint8_t store, std::uint8_t zone) {
    // A stored record begins with the store and the zone it is looked up by, as the brightness
    // record {1, 0x20, 77} does further down. Those two bytes are skipped, so only the effect's
    // own parameters are parsed. A zone with no record gives nullopt.
    const auto kept = device.stored(Setting::effect, {store, zone});
    if (!kept) return std::nullopt;
    return E::fromParameters(ByteView(*kept).subspan(2));
}

// Zones are found by trying: each candidate gets a brightness read (0x84), and those that answer
// make up the channel's list. Here seven are asked and two, wheel and logo, remain.
TEST(ChannelLighting, AMouseThatDoesNotListItsZonesIsAskedForEveryKnownZone) {
    EmulatedChannel mouse(Model::litMouse());
    const auto levels = mouse.channel.lightLevels();
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(*levels, (std::vector<LightLevel>{{LightingZone::wheel, 200, E::fixed(green)},
                                                {LightingZone::logo, 120, E::spectrum()}}));
    EXPECT_EQ(zonesOf(*mouse.device, 0x84),
              (std::vector<std::uint8_t>{0x00, 0x01, 0x04, 0x05, 0x0A, 0x10, 0x11}));
    EXPECT_FALSE(mouse.channel.declaresZones());
    EXPECT_EQ(mouse.channel.lightingZones(),
              (std::vector<LightingZone>{LightingZone::wheel, LightingZone::logo}));
    // The zones found are asked again, and only they.
    ASSERT_TRUE(mouse.channel.lightLevels().has_value());
    // Seven reads from the first call plus one each for the wheel and the logo from the second
    // make nine.
    EXPECT_EQ(zonesOf(*mouse.device, 0x84).size(), 9U);
    // Counted over both calls, so the second reading must not send this request again.
    EXPECT_EQ(mouse.requestsOf(0x0F, 0x80), 1);
}

// Effects are shown for the whole device or not at all: the wheel (lights[0]) loses its effect
// read, and the logo, which could still be read, reports no effect either.
TEST(ChannelLighting, OneZoneWithoutAnEffectReadHidesEveryEffect) {
    Model model = Model::litMouse();
    model.lights[0].readsEffect = false;
    EmulatedChannel mouse(model);
    const auto state = mouse.channel.lightingState();
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->zones.size(), 2U);
    EXPECT_EQ(state->zones[1].zone, LightZone(0x04, Place::logo));
    EXPECT_EQ(state->zones[1].effect, std::nullopt);
    EXPECT_TRUE(mouse.channel.rereadsEffects().empty());

    // Effects are written but not read back.
    const int reads = mouse.requestsOf(0x0F, 0x82);
    // The logo starts with a spectrum effect, so a fixed one is a real change. With effect reads
    // ruled out, ok() here cannot rest on a read-back, which is why the unchanged count of 0x82
    // requests and the device's own record are both checked.
    EXPECT_EQ(mouse.channel.setEffect(LightEffect(EffectKind::fixed, {green}),
                                      {LightZone(0x04, Place::logo)}, std::nullopt),
              ok());
    EXPECT_EQ(mouse.requestsOf(0x0F, 0x82), reads);
    EXPECT_EQ(keptEffect(*mouse.device, 1, 0x04), E::fixed(green));
}

// The keyboard declares two zones, 0x05 and 0x04, and the state is narrowed to the first. The
// narrowing happens in what is shown, not in what is read.
TEST(ChannelLighting, AKeyboardWithABacklightShowsOnlyIt) {
    EmulatedChannel keyboard(Model::analogKeyboard());
    const auto state = keyboard.channel.lightingState();
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(keyboard.channel.declaresZones());
    ASSERT_EQ(state->zones.size(), 1U);
    EXPECT_EQ(state->zones[0].zone, LightZone(0x05, Place::backlight));
    EXPECT_EQ(state->zones[0].brightness->value, 180);
    EXPECT_EQ(state->zones[0].effect, LightEffect(EffectKind::wave, {}, 8));
    EXPECT_EQ(state->zones[0].effects, effects(LightingEffect::Options::keyboard()));
    EXPECT_EQ(state->profile, 1);
    // Both zones were read all the same.
    EXPECT_EQ(zonesOf(*keyboard.device, 0x84), (std::vector<std::uint8_t>{0x05, 0x04}));
}

TEST(ChannelLighting, AGroupIsWrittenUnitByUnit) {
    Model model = Model::litMouse();
    model.listsZones = true;
    // The two units start at different levels so that the test can tell which one stands for the
    // group: the state shows 10, the level of unit 0x00, not 20.
    model.lights = {{.zone = 0x00, .brightness = 10}, {.zone = 0x20, .brightness = 20}};
    EmulatedChannel mouse(model);
    const auto state = mouse.channel.lightingState();
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->zones.size(), 1U);
    EXPECT_EQ(state->zones[0].zone, LightZone(0, Place::general));
    EXPECT_EQ(state->zones[0].brightness->value, 10);

    // One shown zone becomes two device writes. Both records are checked below, since a write that
    // reached only unit 0x00 would still look right in the state.
    EXPECT_EQ(mouse.channel.setBrightness(77, {LightZone(0, Place::general)}, 1), ok());
    EXPECT_EQ(zonesOf(*mouse.device, 0x04), (std::vector<std::uint8_t>{0x00, 0x20}));
    EXPECT_EQ(mouse.device->stored(Setting::brightness, {1, 0x20}), (Bytes{0x01, 0x20, 77}));
    EXPECT_EQ(mouse.device->stored(Setting::brightness, {1, 0x00}), (Bytes{0x01, 0x00, 77}));
}

// A device can hold a raw wave speed that no listed position stands for. Raw 42 is nearest to
// position 8, so writing position 8 with a new direction keeps 42, while position 7 writes its
// listed speed, 50.
TEST(ChannelLighting, AnUnlistedWaveSpeedSurvivesWhenItsPositionIsKept) {
    struct Case {
        std::string name;
        int position;
        E kept;
    };
    const std::vector<Case> cases{
        {"the nearest position keeps the raw speed", 8, E::wave(42, true)},
        {"another position takes the listed speed", 7, E::wave(50, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = Model::litMouse();
        // The direction starts as false and both cases write true, so even the case that keeps the
        // speed has something to change.
        model.lights[0].effect = E::wave(42, false).parameters();
        EmulatedChannel mouse(model);
        // This reading has to come first: it tells the channel which zones exist, and without it
        // the write is refused.
        ASSERT_TRUE(mouse.channel.lightLevels().has_value());
        EXPECT_EQ(mouse.channel.setEffect(LightEffect(EffectKind::wave, {}, c.position, true),
                                          {LightZone(0x01, Place::wheel)}, std::nullopt),
                  ok());
        EXPECT_EQ(keptEffect(*mouse.device, 1, 0x01), c.kept);
    }
}

TEST(ChannelLighting, WritesTheDeviceCannotTakeAreRefusedBeforeAnyWrite) {
    const LightZone wheel(0x01, Place::wheel);
    using Write = std::function<Status(Channel&)>;
    struct Case {
        // The name also selects a check: cases whose name starts with "brightness" must send no
        // request at all, so a new case with that prefix is held to the same rule.
        std::string name;
        Write write;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"brightness 256", [&](Channel& c) { return c.setBrightness(256, {wheel}, std::nullopt); },
         PeripheralError::invalidValue},
        {"brightness -1", [&](Channel& c) { return c.setBrightness(-1, {wheel}, std::nullopt); },
         PeripheralError::invalidValue},
        {"a reversed fixed effect",
         [&](Channel& c) {
             return c.setEffect(LightEffect(EffectKind::fixed, {green}, std::nullopt, true),
                                {wheel}, std::nullopt);
         },
         PeripheralError::invalidValue},
        {"a fixed effect with a speed",
         [&](Channel& c) {
             return c.setEffect(LightEffect(EffectKind::fixed, {green}, 1), {wheel}, std::nullopt);
         },
         PeripheralError::invalidValue},
        {"reactive on a mouse",
         [&](Channel& c) {
             return c.setEffect(LightEffect(EffectKind::reactive, {green}, 1), {wheel},
                                std::nullopt);
         },
         PeripheralError::invalidValue},
        {"a zone the mouse lacks",
         [](Channel& c) {
             return c.setBrightness(9, {LightZone(0x05, Place::backlight)}, std::nullopt);
         },
         PeripheralError::invalidValue},
        {"no zone", [](Channel& c) { return c.setBrightness(9, {}, std::nullopt); },
         PeripheralError::invalidValue},
        {"Razer zones not read",
         [](Channel& c) {
             // The std::uint8_t level and the LightingZone list pick the other overload, which
             // must refuse an absent zone just as the LightZone one does.
             return c.setBrightness(std::uint8_t{9}, std::vector{LightingZone::backlight});
         },
         PeripheralError::invalidValue},
        {"another profile", [&](Channel& c) { return c.setBrightness(9, {wheel}, 2); },
         PeripheralError::stale},
        {"an effect for another profile",
         [&](Channel& c) { return c.setEffect(LightEffect(EffectKind::spectrum), {wheel}, 2); },
         PeripheralError::stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::litMouse());
        ASSERT_TRUE(mouse.channel.lightLevels().has_value());
        // Taken after the reading, so that only requests made by the refused write can raise it.
        const auto requests = mouse.device->requests().size();
        EXPECT_EQ(c.write(mouse.channel), fail(c.error));
        EXPECT_EQ(mouse.device->writeCount(), 0);
        // A brightness outside a byte is refused before anything is asked.
        if (c.name.starts_with("brightness")) {
            EXPECT_EQ(mouse.device->requests().size(), requests);
        }
    }
}

// A write does not look for zones itself: through either overload it fails without sending a
// request, even though the mouse has a wheel.
TEST(ChannelLighting, BeforeTheFirstReadingNoZoneIsKnown) {
    EmulatedChannel mouse(Model::litMouse());
    EXPECT_EQ(mouse.channel.setBrightness(9, {LightZone(0x01, Place::wheel)}, std::nullopt),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.channel.setEffect(E::off(), std::vector{LightingZone::wheel}),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(mouse.device->requests().empty());
}

TEST(ChannelLighting, WritesAreReadBack) {
    struct Case {
        std::string name;
        RazerEmulator::Faults faults;
        std::function<Status(Channel&)> write;
        Status result;
    };
    const LightZone logo(0x04, Place::logo);
    // An effect for an empty zone list succeeds, whereas a brightness for an empty list is refused
    // as invalidValue. With the clamp, 30 is written and 20 comes back, which is reported as
    // unverified.
    const std::vector<Case> cases{
        {"brightness", {}, [&](Channel& c) { return c.setBrightness(30, {logo}, 1); }, ok()},
        {"brightness clamped",
         {.clamps = {{Setting::brightness, 20}}},
         [&](Channel& c) { return c.setBrightness(30, {logo}, std::nullopt); },
         fail(PeripheralError::unverified)},
        {"effect",
         {},
         [&](Channel& c) { return c.setEffect(LightEffect(EffectKind::wave, {}, 3), {logo}, 1); },
         ok()},
        {"effect not kept",
         {.notStored = {Setting::effect}},
         [&](Channel& c) {
             // Off differs from the spectrum effect the logo already has; otherwise the read-back
             // would match although the write was dropped.
             return c.setEffect(LightEffect(EffectKind::off), {logo}, std::nullopt);
         },
         fail(PeripheralError::unverified)},
        {"no zone at all",
         {},
         [](Channel& c) { return c.setEffect(LightEffect(EffectKind::off), {}, 1); },
         ok()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::litMouse());
        ASSERT_TRUE(mouse.channel.lightLevels().has_value());
        // Set only after the reading, so the faults act on the write and its read-back alone.
        mouse.device->setFaults(c.faults);
        EXPECT_EQ(c.write(mouse.channel), c.result);
    }
    EmulatedChannel mouse(Model::litMouse());
    ASSERT_TRUE(mouse.channel.lightLevels().has_value());
    ASSERT_EQ(mouse.channel.setEffect(LightEffect(EffectKind::wave, {}, 3), {logo}, 1), ok());
    // Position 3 is stored as raw speed 128. The write count of one shows that checking the result
    // costs no second write.
    EXPECT_EQ(keptEffect(*mouse.device, 1, 0x04), E::wave(128, false));
    EXPECT_EQ(mouse.device->writeCount(), 1);
}

TEST(ChannelLighting, AReadBackWaitsTheChannelsIntervalAfterItsWrite) {
    struct Case {
        std::string name;
        std::function<Status(Channel&)> write;
        std::uint8_t writeID;
    };
    const LightZone logo(0x04, Place::logo);
    const std::vector<Case> cases{
        {"brightness", [&](Channel& c) { return c.setBrightness(30, {logo}, 1); }, 0x04},
        {"effect",
         [&](Channel& c) { return c.setEffect(LightEffect(EffectKind::wave, {}, 3), {logo}, 1); },
         0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel mouse(Model::litMouse());
        ASSERT_TRUE(mouse.channel.lightLevels().has_value());
        // How many requests the device had received when each pause began.
        std::vector<std::size_t> pausedAfter;
        // Hooked in after the first reading, so its pauses are not counted.
        mouse.log.then = [&] { pausedAfter.push_back(mouse.device->requests().size()); };
        ASSERT_EQ(c.write(mouse.channel), ok());

        const std::vector<Report> requests = mouse.device->requests();
        const auto written = std::ranges::find_if(requests, [&](const Report& r) {
            return r.commandClass == 0x0F && r.commandID == c.writeID;
        });
        ASSERT_NE(written, requests.end());
        // This number is both the index of the request after the write and the count of requests
        // received while the write was the last one. If the write is at index 3, the read-back is
        // at index 4, and pauses in between recorded a count of 4.
        const auto readBack = static_cast<std::size_t>(written - requests.begin()) + 1;
        ASSERT_LT(readBack, requests.size());
        // A read command is its write command with the high bit set: 0x04 becomes 0x84 and 0x02
        // becomes 0x82.
        EXPECT_EQ(requests[readBack].commandID, c.writeID | 0x80);
        // While the write was the last request: the poll for its reply, then the interval.
        EXPECT_EQ(std::ranges::count(pausedAfter, readBack), 2);
    }
}

TEST(ChannelLighting, AFailingZoneEndsTheWrite) {
    EmulatedChannel mouse(Model::litMouse());
    ASSERT_TRUE(mouse.channel.lightLevels().has_value());
    // Only the brightness write is made to fail, and for good, so retrying cannot get past the
    // wheel.
    mouse.device->setFaults(
        {.answers = {{RazerEmulator::CommandID{0x0F, 0x04}, {0x03, RazerEmulator::always}}}});
    EXPECT_EQ(mouse.channel.setBrightness(std::uint8_t{50},
                                          std::vector{LightingZone::wheel, LightingZone::logo}),
              fail(PeripheralError::failure));
    // Three attempts at the wheel; the logo is never sent.
    EXPECT_EQ(zonesOf(*mouse.device, 0x04), (std::vector<std::uint8_t>{0x01, 0x01, 0x01}));
}

}  // namespace
}  // namespace cobaltine::razer
