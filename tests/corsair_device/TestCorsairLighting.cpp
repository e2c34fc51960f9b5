#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "CorsairDeviceFixture.h"
#include "CorsairFileDeeds.h"
#include "CorsairKeptOriginals.h"
#include "corsair_device/files/BragiEffect.h"
#include "corsair_device/files/CorsairLighting.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

namespace {

constexpr std::uint16_t lightingBrightness = 0x0002;
constexpr std::uint16_t hardwareEffectFile = 0x6D60;
// The profile file offset of the lights file id.
constexpr std::size_t lightingLightsOffset = 12;
constexpr std::uint16_t lightingLightsFile =
    CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::lightsPart;
constexpr std::uint16_t lightingEffectFile =
    CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::effectPart;

}  // namespace

class CorsairLightingTest : public CorsairDeviceFixture {
  protected:
    // The NIGHTSWORD on its cable with profile lighting at `brightness` tenths.
    static Config profileLit(std::uint32_t brightness = 1000) {
        auto config = CorsairPresets::model(0x2B1C, true);
        config.peripheral[lightingBrightness] = brightness;
        return config;
    }
    // A device without profile lighting: its profiles link no lights file.
    static Config unlit(Config config) {
        for (int index = 0; index < CorsairPresets::factoryProfiles; ++index) {
            Bytes& profile = config.files[static_cast<std::uint16_t>(
                CorsairFactoryFiles::firstProfileFile +
                index * CorsairFactoryFiles::filesPerProfile)];
            profile[lightingLightsOffset] = 0;
            profile[lightingLightsOffset + 1] = 0;
        }
        return config;
    }
    // The classic preset without profile lighting, its hardware effect record `record`.
    static Config hardwareLit(Bytes record) {
        auto config = unlit(CorsairPresets::classic());
        config.peripheral[lightingBrightness] = 500;
        config.files[hardwareEffectFile] = std::move(record);
        return config;
    }
    [[nodiscard]] static std::vector<LightZone> zonesOf(const LightingState& state) {
        std::vector<LightZone> zones;
        for (const auto& zone : state.zones)
            zones.push_back(zone.zone);
        return zones;
    }
    // Writes, creations and deletions of files, with their ids, in the order received.
    [[nodiscard]] FileDeeds fileDeeds() const { return corsair::fileDeeds(*device); }
};

TEST_F(CorsairLightingTest, BrightnessAnswers) {
    struct Case {
        std::uint32_t tenths;
        std::optional<int> percent;  // none: invalidResponse
    };
    for (const Case& row : std::vector<Case>{{1009, 100}, {1010, std::nullopt}, {995, 99}, {0, 0}}) {
        auto state = open(profileLit(row.tenths)).lightingState();
        if (!row.percent) {
            ASSERT_FALSE(state) << row.tenths;
            EXPECT_EQ(state.error(), PeripheralError::invalidResponse);
            continue;
        }
        ASSERT_TRUE(state) << row.tenths;
        ASSERT_TRUE(state->brightness);
        EXPECT_EQ(state->brightness->value, *row.percent) << row.tenths;
    }
}

TEST_F(CorsairLightingTest, BrightnessGridWritesAndRefusals) {
    auto& peripheral = open(profileLit(370));
    auto state = peripheral.lightingState();
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->brightness);
    EXPECT_EQ(state->brightness->values(),
              (std::vector<int>{0, 10, 20, 30, 37, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(state->profile, 1);
    const auto zones = zonesOf(*state);
    ASSERT_EQ(zones.size(), 3U);

    device->clearRequests();
    EXPECT_TRUE(peripheral.setBrightness(37, zones, std::nullopt));
    EXPECT_FALSE(wroteAnything());
    const auto off = peripheral.setBrightness(35, zones, std::nullopt);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error(), PeripheralError::invalidValue);
    const auto some = peripheral.setBrightness(40, {zones.front()}, std::nullopt);
    ASSERT_FALSE(some);
    EXPECT_EQ(some.error(), PeripheralError::invalidValue);
    const auto other = peripheral.setBrightness(40, zones, 2);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), PeripheralError::stale);
    EXPECT_FALSE(wroteAnything());

    ASSERT_TRUE(peripheral.setBrightness(40, zones, 1));
    EXPECT_EQ(device->property(0, lightingBrightness), 400U);
}

TEST_F(CorsairLightingTest, ProfileLightingShowsTheLightsEffectAndItsOptions) {
    auto state = open(profileLit()).lightingState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->zones.size(), 3U);
    const LightEffect red(LightEffect::Kind::fixed, {{0xFF, 0, 0}});
    for (const auto& zone : state->zones) {
        EXPECT_EQ(zone.effect, red);
        ASSERT_FALSE(zone.effects.empty());
        EXPECT_EQ(zone.effects.back().kind(), LightEffect::Kind::off);
        for (const auto& option : zone.effects)
            EXPECT_NE(option.kind(), LightEffect::Kind::rain);
    }
}

TEST_F(CorsairLightingTest, AdmissionFollowsTheModelElseTheProfilesTypes) {
    auto& k65 = open(CorsairPresets::model(0x2B11, true));
    BragiProfile spectrumOnly;
    spectrumOnly.lights = {BragiProfile::Light{.effect = std::nullopt, .leds = {0}, .file = 1,
                                               .type = 0x0065}};
    auto plain = k65.admitted(spectrumOnly);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, (std::set<int>{0, 1, 4, 5}));
    spectrumOnly.lights.push_back(
        BragiProfile::Light{.effect = std::nullopt, .leds = {1}, .file = 2, .type = 0xA07E});
    auto withRain = k65.admitted(spectrumOnly);
    ASSERT_TRUE(withRain);
    EXPECT_EQ(*withRain, (std::set<int>{0, 1, 4, 5}));

    auto& scimitar = open(CorsairPresets::model(0x2B22, true));
    auto listed = scimitar.admitted(spectrumOnly);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (std::set<int>{1, 2, 4, 5, 15}));
}

TEST_F(CorsairLightingTest, HardwareEffectReadWrittenAndReadBackUnderHostControl) {
    auto& peripheral = open(hardwareLit({0x87, 0xAB, 0x00, 0x06, 0x07}));
    auto state = peripheral.lightingState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->zones.size(), 1U);
    EXPECT_FALSE(state->profile);
    const auto& zone = state->zones.front();
    EXPECT_EQ(zone.zone, LightZone(0, LightZone::Place::general));
    EXPECT_EQ(zone.effect, LightEffect(LightEffect::Kind::spiralRainbow, {}, 5, true));
    EXPECT_EQ(zone.effects, BragiEffect::options());
    EXPECT_TRUE(std::any_of(zone.effects.begin(), zone.effects.end(), [](const auto& option) {
        return option.kind() == LightEffect::Kind::rain;
    }));

    const LightEffect wave(LightEffect::Kind::wave, {}, 11, true);
    ASSERT_TRUE(peripheral.setEffect(wave, {zone.zone}, std::nullopt));
    EXPECT_EQ(device->files().at(hardwareEffectFile), (Bytes{0x4C, 0xB9, 0x00, 0x0C, 0x05}));
    auto& reopened = reopen();
    auto again = reopened.lightingState();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->zones.size(), 1U);
    EXPECT_EQ(again->zones.front().effect, wave);

    // A colour the record cannot carry.
    const auto coloured = reopened.setEffect(
        LightEffect(LightEffect::Kind::breathing, {{1, 2, 3}}, 0), {zone.zone}, std::nullopt);
    ASSERT_FALSE(coloured);
    EXPECT_EQ(coloured.error(), PeripheralError::invalidValue);
}

TEST_F(CorsairLightingTest, HardwareLightingWithoutBrightnessOrHostAccess) {
    // Without brightness no zone shows, even with the hardware effect known.
    auto dark = hardwareLit({0x87, 0xAB, 0x00, 0x06, 0x07});
    dark.peripheral.erase(lightingBrightness);
    auto none = open(dark).lightingState();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->zones.empty());
    EXPECT_FALSE(none->brightness);

    // A sessions device cannot be held under host control: one zone, no effect, no options.
    auto sessions = unlit(CorsairPresets::model(0x2B1C, true));
    sessions.peripheral[lightingBrightness] = 500;
    auto& peripheral = open(sessions);
    auto state = peripheral.lightingState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->zones.size(), 1U);
    EXPECT_FALSE(state->zones.front().effect);
    EXPECT_TRUE(state->zones.front().effects.empty());
    const auto refused = peripheral.refile(Bytes{0x4F, 0xAD, 0x02, 0x01},
                                           [](ByteView) { return true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PeripheralError::hostControlled);
}

TEST_F(CorsairLightingTest, AnOriginalLedNoLongerDrivenShowsOff) {
    auto& peripheral = open(profileLit());
    const auto effect = BragiProfile::effect(LightEffect(LightEffect::Kind::fixed, {{0, 0xFF, 0}}),
                                             {0, 1, 2, 5}, std::nullopt, {0, 1});
    ASSERT_TRUE(effect);
    ASSERT_NO_FATAL_FAILURE(keepOriginals(
        peripheral,
        {{lightingLightsFile, device->files().at(lightingLightsFile)}, {lightingEffectFile, *effect}}));

    auto leds = peripheral.originalLEDs();
    ASSERT_TRUE(leds);
    EXPECT_EQ(*leds, (std::vector<int>{0, 1, 2, 5}));
    auto state = reopen().lightingState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->zones.size(), 4U);
    EXPECT_EQ(state->zones.front().zone, LightGroups::whole());
    EXPECT_EQ(state->zones.front().effect, LightEffect(LightEffect::Kind::off));
}

TEST_F(CorsairLightingTest, RelightWritesTheNewEffectFileBeforeTheListAndDropsAfterIt) {
    auto& peripheral = open(profileLit());
    auto state = peripheral.lightingState();
    ASSERT_TRUE(state);
    const auto zones = zonesOf(*state);
    const auto at = [](const std::vector<std::pair<FileDeed, std::uint16_t>>& deeds,
                       FileDeed deed, std::uint16_t id) {
        return std::find(deeds.begin(), deeds.end(), std::pair{deed, id}) - deeds.begin();
    };

    // One LED of three: a new effect file, created and written before the list names it.
    device->clearRequests();
    const LightEffect blue(LightEffect::Kind::fixed, {{0, 0, 0xFF}});
    ASSERT_TRUE(peripheral.setEffect(blue, {zones.front()}, std::nullopt));
    const std::uint16_t fresh = CorsairPeripheral::firstNewFile;
    auto deeds = fileDeeds();
    const auto count = static_cast<long>(deeds.size());
    ASSERT_LT(at(deeds, FileDeed::create, fresh), count);
    EXPECT_LT(at(deeds, FileDeed::create, fresh), at(deeds, FileDeed::write, fresh));
    EXPECT_LT(at(deeds, FileDeed::write, fresh), at(deeds, FileDeed::write, lightingLightsFile));
    EXPECT_LT(at(deeds, FileDeed::write, lightingEffectFile), count);
    EXPECT_EQ(BragiProfile::effectFiles(device->files().at(lightingLightsFile)),
              (std::vector<std::uint16_t>{fresh, lightingEffectFile}));
    // The new effect file is not entered in the made record.
    auto copied = peripheral.copies();
    ASSERT_TRUE(copied);
    ASSERT_TRUE(*copied);
    EXPECT_TRUE(CorsairPeripheral::made((*copied)->originals).empty());

    // A second LED gets a file of its own; then both LEDs together reuse the newer file and
    // drop the older one, deleted only after the list no longer names it.
    const LightEffect red(LightEffect::Kind::fixed, {{0xFF, 0, 0x20}});
    ASSERT_TRUE(peripheral.setEffect(red, {zones[1]}, std::nullopt));
    const auto second = static_cast<std::uint16_t>(fresh + 1);
    EXPECT_EQ(BragiProfile::effectFiles(device->files().at(lightingLightsFile)),
              (std::vector<std::uint16_t>{second, fresh, lightingEffectFile}));
    device->clearRequests();
    const LightEffect green(LightEffect::Kind::fixed, {{0, 0xFF, 0}});
    ASSERT_TRUE(peripheral.setEffect(green, {zones[0], zones[1]}, std::nullopt));
    deeds = fileDeeds();
    ASSERT_LT(at(deeds, FileDeed::remove, fresh), static_cast<long>(deeds.size()));
    EXPECT_LT(at(deeds, FileDeed::write, lightingLightsFile), at(deeds, FileDeed::remove, fresh));
    EXPECT_EQ(BragiProfile::effectFiles(device->files().at(lightingLightsFile)),
              (std::vector<std::uint16_t>{second, lightingEffectFile}));
    EXPECT_FALSE(device->files().contains(fresh));

    auto again = reopen().lightingState();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->zones.size(), 3U);
    EXPECT_EQ(again->zones[0].effect, green);
    EXPECT_EQ(again->zones[1].effect, green);
    EXPECT_EQ(again->zones[2].effect, LightEffect(LightEffect::Kind::fixed, {{0xFF, 0, 0}}));
}

// The user picks another profile on the mouse's button while an effect is written, just after
// any one of the write's reads of the running profile: the effect lands in the profile whose
// lighting the write read and checked, or nowhere (`stale`), never in the profile picked. A
// relight once took the profile checked from one read and the files it rewrote from the next:
// the first profile's effect went into the lights of the second, a new effect file with it.
TEST_F(CorsairLightingTest, AnEffectLandsOnlyInTheProfileItsWriteReadAndChecked) {
    constexpr std::uint16_t second =
        CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::filesPerProfile;
    const LightEffect blue(LightEffect::Kind::fixed, {{0, 0, 0xFF}});
    // Each of the write's reads of the running profile in turn, until the write makes no more.
    for (int press = 1;; ++press) {
        SCOPED_TRACE(fmt::format("pressed after the running profile's read {}", press));
        auto& mouse = openWatched(profileLit());
        auto state = mouse.lightingState();
        ASSERT_TRUE(state);
        const auto before = device->files();
        profileReads = 0;
        pressAt = press;
        const Status written = mouse.setEffect(blue, {zonesOf(*state).front()}, 1);
        pressAt.reset();
        if (profileReads < press) break;
        EXPECT_TRUE(written || written.error() == PeripheralError::stale)
            << toText(written.error());
        const auto after = device->files();
        for (const std::uint16_t part :
             {CorsairFactoryFiles::lightsPart, CorsairFactoryFiles::effectPart}) {
            const auto id = static_cast<std::uint16_t>(second + part);
            EXPECT_EQ(after.at(id), before.at(id)) << id;
        }
        // A new effect file is the first profile's, named by its lights alone.
        const auto listed = BragiProfile::effectFiles(after.at(lightingLightsFile));
        for (const auto& [id, bytes] : after) {
            if (!before.contains(id)) {
                EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << id;
            }
        }
    }
}

// Effect files outside the program's range are the device's own: a relight that leaves one
// unused takes it out of the lights list and leaves it on the device. "Off" everywhere, and a
// colour over the LEDs of two such files, succeed, read back and are restored.
TEST_F(CorsairLightingTest, ARelightLeavesTheDevicesOwnEffectFilesUnlisted) {
    // The first profile's lights name the factory effect file for LEDs 0 and 1 and another
    // factory file for LED 2.
    constexpr std::uint16_t secondFactoryEffect = 0x0108;
    Config twoFactoryEffects = profileLit();
    const std::set<int> plain{0, 1};
    const LightEffect red(LightEffect::Kind::fixed, {{0xFF, 0, 0}});
    twoFactoryEffects.files[lightingEffectFile] =
        *BragiProfile::effect(red, {0, 1}, std::nullopt, plain);
    twoFactoryEffects.files[secondFactoryEffect] =
        *BragiProfile::effect(red, {2}, std::nullopt, plain);
    BragiProfile::Relight lights;
    lights.listHead = {0, 0};
    lights.entries = {{0x08, 0x00, 0x08, 0x01}};
    twoFactoryEffects.files[lightingLightsFile] = lights.list(lightingEffectFile);

    struct Case {
        const char* what;
        Config config;
        LightEffect effect;
        std::vector<std::uint16_t> listed;  // the effect files the lights name afterwards
    };
    const LightEffect off(LightEffect::Kind::off);
    const LightEffect green(LightEffect::Kind::fixed, {{0, 0xFF, 0}});
    const std::vector<Case> cases{
        {"off on the NIGHTSWORD", profileLit(), off, {}},
        {"off on the CLIPPER", CorsairPresets::clipperKeyboard(), off, {}},
        {"a colour over two factory effect files", twoFactoryEffects, green, {lightingEffectFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<OriginalFiles>(folder.root() / c.what);
        auto& peripheral = open(c.config);
        auto state = peripheral.lightingState();
        ASSERT_TRUE(state);
        const auto zones = zonesOf(*state);
        ASSERT_FALSE(zones.empty());
        const auto before = device->files();
        ASSERT_TRUE(peripheral.setEffect(c.effect, zones, std::nullopt));
        EXPECT_EQ(BragiProfile::effectFiles(device->files().at(lightingLightsFile)), c.listed);
        // Every file the device came with is still there.
        for (const auto& [id, bytes] : before)
            EXPECT_TRUE(device->files().contains(id)) << id;

        auto again = reopen().lightingState();
        ASSERT_TRUE(again);
        ASSERT_EQ(zonesOf(*again), zones);
        for (const auto& zone : again->zones)
            EXPECT_EQ(zone.effect, c.effect);
        // The list names them again when the originals are put back.
        ASSERT_TRUE(reopen().restoreOriginal());
        EXPECT_EQ(device->files(), before);
    }
}

}  // namespace cobaltine::corsair
