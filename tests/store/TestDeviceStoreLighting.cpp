/*
 * Follows lighting changes from the store's setters to the fake lamp and back. A setter changes
 * what is shown at once and queues a write; once runDrain has run it, a confirmed effect is
 * remembered per zone, in the store's effects map and in the defaults under "light." plus a key.
 * That key is the connection's text, with a suffix for some active profiles. What the editor sees
 * is a merge of these sources, where an effect reported by the device wins over a remembered one.
 * The last test covers how strictly a stored entry is decoded.
 */
#include <gtest/gtest.h>

#include "store/LightEntry.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Lamp = FakeDevice<LightingDevice, ProfileDevice>;

// The two effects differ in kind, colours and speed, so a mix-up between zones or sources shows in
// any comparison.
const LightEffect red(LightEffect::Kind::fixed, {RGB{255, 0, 0}});
const LightEffect wave(LightEffect::Kind::wave, {}, 2);

// The lamp starts at 50 for the whole device and 40 for zone 1, which lets a test tell which of
// the two levels changed.
Adjustable level(int value) {
    return Adjustable(value, ClosedRange{0, 100}, 1, Adjustable::Unit::percent);
}

// A lamp with zones 0 and 1 (zone 1 with its own brightness), a device-wide brightness, idle
// lighting and, when given, an active profile.
struct LightFixture : WriteFixture {
    explicit LightFixture(std::optional<int> profile = std::nullopt,
                          std::shared_ptr<FakeScript> given = lamp())
        : WriteFixture(editable({Stored::brightness, Stored::effect, Stored::lightIdle}),
                       std::make_shared<Lamp>(given), given) {
        // No profile leaves the profile state unset, which is a different case from an active
        // profile 0.
        if (!profile) return;
        store->links.change([&](auto& links) {
            ProfileState profiles;
            profiles.active = *profile;
            links[0].device.state.profiles = profiles;
        });
    }
    // Builds a new script on each call, so changes made by one test do not leak into another. It
    // is static because it serves as a default argument, before any fixture exists.
    static std::shared_ptr<FakeScript> lamp() {
        auto script = std::make_shared<FakeScript>();
        LightingState lighting(
            {LightingState::Zone(LightZone(0)), LightingState::Zone(LightZone(1), level(40))},
            level(50));
        // The timeout starts at 60 seconds, the low end of its range, so the idle test's 300 is
        // both a real change and the upper limit.
        lighting.idle = LightIdle(Adjustable(60, {60, 300}, Adjustable::Unit::seconds),
                                  std::nullopt, std::nullopt, {LightEffect::Kind::breathing});
        script->lighting = lighting;
        return script;
    }
    [[nodiscard]] std::string connection() const { return link().device.connectionKey.text; }
};

}  // namespace

TEST(DeviceStoreLighting, EffectsAreRememberedUnderTheActiveProfile) {
    struct Case {
        std::optional<int> profile;
        std::string suffix;
    };
    // No profile and profile 1 share the plain connection key. Others add their number: profile 3
    // is filed under the key plus ".3", and profile 0 under the key plus ".0".
    const Case cases[] = {{std::nullopt, ""}, {1, ""}, {3, ".3"}, {0, ".0"}};
    for (const Case& c : cases) {
        LightFixture f(c.profile);
        const std::string key = f.connection() + c.suffix;
        f.store->setEffect(red, {LightZone(0)});
        // Only a confirmed effect is remembered.
        EXPECT_TRUE(f.store->effects.get().empty());
        ASSERT_TRUE(f.runDrain());
        EXPECT_EQ(f.store->effects.get().at(key), (std::map<int, LightEffect>{{0, red}})) << key;
        EXPECT_EQ(LightEntry::decode(*f.defaults->data("light." + key)),
                  (std::map<int, LightEffect>{{0, red}}))
            << key;
        // A second store never saw the write, so it can only find the effect through the defaults.
        EXPECT_EQ(f.makeStore()->stored(key), (std::map<int, LightEffect>{{0, red}})) << key;
    }
}

// Zone 0 comes from the defaults as red, remembering a wave for zone 1 adds to that map instead of
// replacing it, and a wave reported by the device then overrides the red. Zone 5 stays in the
// result although the lamp has only zones 0 and 1.
TEST(DeviceStoreLighting, TheEditorShowsReportedEffectsOverRememberedOnes) {
    LightFixture f;
    const std::string key = f.connection();
    f.defaults->setData("light." + key, LightEntry::encode({{0, red}, {5, wave}}));
    // Read from the defaults until something is remembered in this run.
    EXPECT_EQ(f.store->lighting(), (std::map<int, LightEffect>{{0, red}, {5, wave}}));
    f.store->remember(wave, LightZone(1), key);
    EXPECT_EQ(f.store->lighting(), (std::map<int, LightEffect>{{0, red}, {1, wave}, {5, wave}}));
    f.store->links.change(
        [](auto& links) { links[0].device.state.lighting->zones[0].effect = wave; });
    EXPECT_EQ(f.store->lighting(), (std::map<int, LightEffect>{{0, wave}, {1, wave}, {5, wave}}));

    StoreFixture none;
    EXPECT_TRUE(none.store->lighting().empty());
}

// The write goes out with an empty zone list, but there is no zone to file the effect under.
TEST(DeviceStoreLighting, AnEffectForNoZonesIsSentAndNotRemembered) {
    LightFixture f;
    f.store->setEffect(red, {});
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setEffect(zones:,profile:none)"});
    EXPECT_TRUE(f.store->effects.get().empty());
}

TEST(DeviceStoreLighting, AFailedEffectIsNotRemembered) {
    LightFixture f;
    f.script->failures["setEffect"] = {PeripheralError::failure};
    f.store->setEffect(red, {LightZone(0)});
    ASSERT_TRUE(f.runDrain());
    EXPECT_TRUE(f.store->effects.get().empty());
    EXPECT_EQ(f.defaults->data("light." + f.connection()), std::nullopt);
}

// A picked effect shows at once, so that a colour or speed chosen before the device confirmed it
// builds on the pick; once its write ends the shown effect is what the device holds: the pick
// when confirmed, the earlier effect when the write failed.
TEST(DeviceStoreLighting, APickedEffectShowsAtOnceAndTheNextEditBuildsOnIt) {
    const LightEffect heartbeat(LightEffect::Kind::heartbeat, {RGB{0, 0, 255}}, 1);
    struct Case {
        std::optional<PeripheralError> failure;
        LightEffect afterwards;
    };
    LightEffect blue = heartbeat;
    blue.colors = {RGB{0, 255, 0}};
    const Case cases[] = {{std::nullopt, blue}, {PeripheralError::failure, wave}};
    for (const Case& c : cases) {
        // Both zones offer the effects, as the editor's zones do.
        auto script = LightFixture::lamp();
        for (auto& zone : script->lighting->zones)
            zone.effects = {EffectOption(LightEffect::Kind::heartbeat, {EffectPalette::colors(1)}, {},
                                         std::nullopt, EffectPace::speed, false, false)};
        LightFixture f(std::nullopt, script);
        // Gives both zones an earlier effect, so that a failed write has something to fall back
        // to.
        for (const int zone : {0, 1})
            f.store->remember(wave, LightZone(zone), f.connection());
        // Two failures are scripted so that a second write, were it sent, would fail as well
        // instead of confirming the pick.
        if (c.failure) f.script->failures["setEffect"] = {*c.failure, *c.failure};
        // Set before the effect is picked, so that its write stops midway and the next edit
        // arrives while it is in flight.
        f.script->hang("setEffect");
        f.store->setEffect(heartbeat, {LightZone(0)});
        EXPECT_EQ(f.store->lighting().at(0), heartbeat);
        EXPECT_EQ(f.store->lighting().at(1), wave) << "a zone not written keeps its effect";
        // The drain has to reach the hanging write first; the two writes expected on success rely
        // on the first having started before the second is queued.
        ASSERT_TRUE(f.runUntilHanging("setEffect"));

        // The colour is chosen while the pick is being written.
        LightEffect next = f.store->lighting().at(0);
        // The copy taken from the shown effect already has the heartbeat kind and speed 1, so
        // changing the colour alone must give exactly the blue value above.
        next.colors = {RGB{0, 255, 0}};
        f.store->setEffect(next, {LightZone(0)});
        EXPECT_EQ(f.store->lighting().at(0), blue);
        f.script->release("setEffect");
        ASSERT_TRUE(f.runDrain());
        // A failed write locks the setting: the next one is not sent.
        EXPECT_EQ(f.writes().size(), c.failure ? 1u : 2u);
        EXPECT_EQ(f.store->lighting().at(0), c.afterwards) << c.failure.has_value();
        EXPECT_FALSE(f.shown().lighting->zones[0].effect) << "the device reports no effect";
    }
}

// Three calls give two writes. The 20 replaces the waiting 10 because both name zone 1 alone,
// while the 30 names zones 0 and 1 and is queued separately, even though it covers zone 1 too.
TEST(DeviceStoreLighting, BrightnessWritesArePerZoneList) {
    LightFixture f;
    f.store->setBrightness(10, {LightZone(1)});
    f.store->setBrightness(20, {LightZone(1)});
    f.store->setBrightness(30, {LightZone(0), LightZone(1)});
    // Looked at before the drain, so these values are the store's own preview and not something
    // read from the device.
    const auto& lighting = *f.shown().lighting;
    EXPECT_EQ(lighting.brightness->value, 30);
    EXPECT_EQ(lighting.zones[1].brightness->value, 30);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setBrightness(20,zones:1,profile:none)",
                                                    "setBrightness(30,zones:0 1,profile:none)"}));

    // An empty list changes the device-wide brightness only.
    f.store->setBrightness(70, {});
    EXPECT_EQ(f.shown().lighting->brightness->value, 70);
    // The preview had put zone 1 at 30; the read-back during the drain returned it to the script's
    // 40, and the device-wide change leaves it there.
    EXPECT_EQ(f.shown().lighting->zones[1].brightness->value, 40);
}

TEST(DeviceStoreLighting, IdleLightingIsShownAtOnce) {
    LightFixture f;
    f.store->setLightIdle(300, LightEffect::Kind::breathing);
    EXPECT_EQ(f.shown().lighting->idle->timeout.value, 300);
    EXPECT_EQ(f.shown().lighting->idle->effect, LightEffect::Kind::breathing);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setLightIdle(300,profile:none)"});
}

TEST(DeviceStoreLighting, AStoredEntryIsReadStrictly) {
    // Starting from the JSON that the effect itself produces keeps the good rows valid, so each
    // bad row fails for the one thing spoiled in it.
    const nlohmann::json fixed = nlohmann::json::parse(red.toJson().dump());
    nlohmann::json colorless = fixed;
    colorless.erase("colors");
    nlohmann::json bright = fixed;
    bright["colors"][0]["red"] = 256;
    nlohmann::json slow = fixed;
    slow["speed"] = 1.5;
    struct Case {
        const char* name;
        nlohmann::json entry;
        bool isRead;
    };
    // A zone key must be the plain decimal form of an int: "-2" and "17" pass, "01" and "+1" do
    // not. 2147483648 is one more than the largest 32-bit signed value.
    const Case cases[] = {
        {"well formed", {{"0", fixed}, {"-2", fixed}, {"17", fixed}}, true},
        {"no speed is fine", {{"3", fixed}}, true},
        {"no colours", {{"0", colorless}}, false},
        {"a channel above 255", {{"0", bright}}, false},
        {"a fractional speed", {{"0", slow}}, false},
        {"a leading zero", {{"01", fixed}}, false},
        {"a plus sign", {{"+1", fixed}}, false},
        {"a blank", {{" 1", fixed}}, false},
        {"a fraction", {{"1.0", fixed}}, false},
        {"too large", {{"2147483648", fixed}}, false},
        {"not an object", nlohmann::json::array({fixed}), false},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.defaults->setData("light.k", c.entry);
        // A refused entry reads as an empty map, not as an error.
        EXPECT_EQ(!f.store->stored("k").empty(), c.isRead) << c.name;
        // Only accepted entries may go through the round trip, because the decoded optional is
        // dereferenced there.
        if (c.isRead) {
            EXPECT_EQ(LightEntry::decode(LightEntry::encode(*LightEntry::decode(c.entry))),
                      LightEntry::decode(c.entry))
                << c.name;
        }
    }
}
