/*
 * Checks lighting effects in their three forms: the value, the parameter bytes of a report and the
 * stored JSON. The effect tests go from value to bytes and back, then cover replies and older JSON
 * whose shape differs from what toJson writes. The command tests put those same parameter bytes
 * behind two leading bytes, the second of them the zone, and decode replies laid out the same way.
 * Unknown kinds and wrong colour counts give an empty result or an error, while missing or surplus
 * bytes are mostly tolerated.
 */
#include <gtest/gtest.h>

#include "Replies.h"
#include "razer_protocol/LightingCommands.h"
#include "razer_protocol/LightingEffect.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;
using E = LightingEffect;
using C = EffectColors;
using Json = nlohmann::ordered_json;

namespace {

const RGB red{0xFF, 0x00, 0x00};
const RGB green{0x00, 0xFF, 0x00};
// Three different channel values, so a swapped channel shows up. They are the 16, 32 and 48 of the
// JSON texts below.
const RGB custom{0x10, 0x20, 0x30};

}  // namespace

TEST(LightingEffect, ParametersOfEveryEffect) {
    // The first byte is the kind. In the effects with colours the fourth byte is the number of
    // colours and three bytes per colour follow, so two colours make 4 + 2 * 3 = 10 bytes, the
    // longest form. Wave instead has a direction, 1 or 2 for reversed, and then its speed.
    const std::pair<E, Bytes> cases[] = {
        {E::off(), {0x00}},
        {E::fixed(custom), {0x01, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30}},
        {E::breathing(C::one(custom)), {0x02, 0x01, 0x00, 0x01, 0x10, 0x20, 0x30}},
        {E::breathing(C::two(red, green)),
         {0x02, 0x02, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}},
        {E::breathing(C::random()), {0x02, 0x00, 0x00, 0x00}},
        {E::spectrum(), {0x03}},
        {E::wave(40, false), {0x04, 0x01, 0x28}},
        {E::wave(40, true), {0x04, 0x02, 0x28}},
        {E::reactive(custom, 3), {0x05, 0x00, 0x03, 0x01, 0x10, 0x20, 0x30}},
        {E::starlight(C::one(custom), 1), {0x07, 0x00, 0x01, 0x01, 0x10, 0x20, 0x30}},
        {E::starlight(C::two(red, green), 2),
         {0x07, 0x00, 0x02, 0x02, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}},
        {E::starlight(C::random(), 3), {0x07, 0x00, 0x03, 0x00}},
    };
    for (const auto& [effect, bytes] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(effect.parameters(), bytes);
        EXPECT_EQ(E::fromParameters(bytes), effect);
        // The stored form must restore the same value, including the random choice, which has no
        // colours to store.
        EXPECT_EQ(E::fromJson(effect.toJson()), effect);
    }
}

TEST(LightingEffect, ParametersFromTheDevice) {
    // Missing bytes count as zero: {0x04} is a wave of speed 0, and an empty list is off. Only
    // direction 2 means reversed, so 3 gives a forward wave. Breathing takes its colours from the
    // count in the fourth byte and ignores the second, here 7. Fixed and reactive need a count of
    // exactly 1, while 0x06, 0x08 and 0xFF are not kinds at all.
    const std::pair<Bytes, std::optional<E>> cases[] = {
        {{0x04, 0x02, 0x28}, E::wave(40, true)},
        {{0x04, 0x03, 0x28}, E::wave(40, false)},
        {{0x04}, E::wave(0, false)},
        {{0x01, 0x00, 0x00, 0x02, 1, 2, 3, 4, 5, 6}, std::nullopt},
        {{0x01, 0x00, 0x00, 0x00}, std::nullopt},
        {{0x02, 0x00, 0x00, 0x03}, std::nullopt},
        {{0x02, 0x07, 0x00, 0x01, 1, 2, 3}, E::breathing(C::one(RGB{1, 2, 3}))},
        {{0x05, 0x00, 0x02, 0x02}, std::nullopt},
        {{0x07, 0x00, 0x02, 0x03}, std::nullopt},
        {{0x06}, std::nullopt},
        {{0x08}, std::nullopt},
        {{0xFF}, std::nullopt},
        {{0x00, 0x55, 0x66, 0x77}, E::off()},
        {{}, E::off()},
        {{0x03, 0x01, 0x02, 0x03, 0x04}, E::spectrum()},
    };
    for (const auto& [bytes, effect] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(E::fromParameters(bytes), effect);
    }
}

TEST(LightingEffect, KindsColoursAndSpeeds) {
    EXPECT_EQ(C::make({red, green, custom}), std::nullopt);
    // An empty list means random colours, and more than two colours are refused.
    EXPECT_EQ(C::make({}), C::random());
    EXPECT_EQ(C::make({red}), C::one(red));
    EXPECT_EQ(C::two(red, green).list(), (std::vector{red, green}));

    // of fills in what the colours do not supply: fixed takes the first colour or the default one,
    // wave starts at speed 40, reactive and starlight at 2.
    EXPECT_EQ(E::of(E::Kind::fixed, C::random()), E::fixed(E::defaultColor));
    EXPECT_EQ(E::of(E::Kind::fixed, C::two(green, red)), E::fixed(green));
    EXPECT_EQ(E::of(E::Kind::reactive, C::random()), E::reactive(E::defaultColor, 2));
    EXPECT_EQ(E::of(E::Kind::wave, C::one(red)), E::wave(40, false));
    EXPECT_EQ(E::of(E::Kind::starlight, C::one(red)), E::starlight(C::one(red), 2));
    EXPECT_EQ(E::of(E::Kind::breathing, C::random()), E::breathing(C::random()));

    // withColors differs from of here: given random, a fixed effect keeps the colour it has
    // instead of falling back to the default. Effects without colours, such as wave, come back
    // unchanged, and so does fixed from withSpeed.
    EXPECT_EQ(E::fixed(red).withColors(C::random()), E::fixed(red));
    EXPECT_EQ(E::fixed(red).withColors(C::two(green, red)), E::fixed(green));
    EXPECT_EQ(E::breathing(C::one(red)).withColors(C::random()), E::breathing(C::random()));
    EXPECT_EQ(E::starlight(C::one(red), 3).withColors(C::random()), E::starlight(C::random(), 3));
    EXPECT_EQ(E::reactive(red, 4).withColors(C::one(green)), E::reactive(green, 4));
    EXPECT_EQ(E::wave(40, true).withColors(C::one(green)), E::wave(40, true));
    EXPECT_EQ(E::wave(40, true).withSpeed(12), E::wave(12, true));
    EXPECT_EQ(E::reactive(red, 4).withSpeed(1), E::reactive(red, 1));
    EXPECT_EQ(E::fixed(red).withSpeed(1), E::fixed(red));

    EXPECT_EQ(E::fixed(red).colors(), C::one(red));
    EXPECT_EQ(E::wave(40, false).colors(), std::nullopt);
    EXPECT_EQ(E::off().speed(), std::nullopt);
    EXPECT_EQ(E::starlight(C::random(), 3).speed(), 3);
    EXPECT_EQ(E::wave(1, false).speeds().size(), 12u);
    EXPECT_TRUE(E::spectrum().speeds().empty());

    // For wave the step falls as the speed byte rises: 0 gives 11, 40 gives 8, 45 gives 7 and 90
    // gives 4. 42 shares step 8 with 40, so a step does not identify the exact speed.
    EXPECT_EQ(E::wave(40, false).step(), 8);
    EXPECT_EQ(E::wave(42, false).step(), 8);
    EXPECT_EQ(E::wave(45, false).step(), 7);
    EXPECT_EQ(E::wave(90, false).step(), 4);
    EXPECT_EQ(E::wave(0, false).step(), 11);
    EXPECT_EQ(E::starlight(C::random(), 1).step(), 2);
    EXPECT_EQ(E::reactive(red, 9).step(), 3);
    EXPECT_EQ(E::fixed(red).step(), std::nullopt);

    EXPECT_FALSE(E::wave(0, false).hasUnlistedSpeed());
    EXPECT_FALSE(E::wave(40, false).hasUnlistedSpeed());
    // 41 still gives a usable wave, but it is reported as unlisted; 0 and 40 are not.
    EXPECT_TRUE(E::wave(41, false).hasUnlistedSpeed());
    EXPECT_FALSE(E::reactive(red, 7).hasUnlistedSpeed());

    EXPECT_EQ(E::Options::mouse().kinds.size(), 5u);
    EXPECT_FALSE(E::Options::mouse().hasColorChoice);
    EXPECT_EQ(E::Options::keyboard().kinds.back(), E::Kind::starlight);
    EXPECT_TRUE(E::Options::keyboard().hasColorChoice);
    EXPECT_EQ(fromText<E::Kind>("starlight"), E::Kind::starlight);
    EXPECT_EQ(fromText<E::Kind>("automatic"), std::nullopt);
}

TEST(LightingEffect, StoredForms) {
    // The stored form is the list of parameter bytes as plain numbers.
    EXPECT_EQ(E::wave(40, true).toJson(), Json::parse("[4, 2, 40]"));
    // Older data is an object keyed by the effect's name, with "_0" for the colour. Absent or null
    // colours take the default and a wave without a speed takes 40. Unknown names are passed over,
    // and spectrum is chosen over the off that follows it. An object under "fixed" that has a
    // speed is read as a wave.
    const std::pair<const char*, E> olderForms[] = {
        {R"({"off": {}})", E::off()},
        {R"({"fixed": {"_0": {"red": 16, "green": 32, "blue": 48}}})", E::fixed(custom)},
        {R"({"fixed": {}})", E::fixed(E::defaultColor)},
        {R"({"breathing": {"_0": {"red": 16, "green": 32, "blue": 48}}})",
         E::breathing(C::one(custom))},
        {R"({"spectrum": {}})", E::spectrum()},
        {R"({"wave": {"speed": 12, "reversed": true}})", E::wave(12, true)},
        {R"({"wave": {"speed": 12}})", E::wave(12, false)},
        {R"({"wave": {}})", E::wave(40, false)},
        {R"({"fixed": {"speed": 64}})", E::wave(64, false)},
        {R"({"unknown": 1, "spectrum": {}, "off": {}})", E::spectrum()},
        {R"({"fixed": {"_0": null}})", E::fixed(E::defaultColor)},
    };
    for (const auto& [text, effect] : olderForms) {
        SCOPED_TRACE(text);
        const auto decoded = E::fromJson(Json::parse(text));
        // Fatal, because *decoded is read next; the message says why the text was refused.
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(*decoded, effect);
    }

    // A reactive effect has no fallback here: without its values it is an error, unlike fixed.
    const auto missing = E::fromJson(Json::parse(R"({"reactive": {}})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (JsonError{"", ""}));
    // Numbers must be integers from 0 to 255, so 256, 1.5 and even 1.0 fail. A list must also
    // decode as an effect, and reversed must be a boolean rather than 1.
    for (const char* text : {"[6]", "[1, 0, 0, 2]", "[256]", "[1.5]", "\"wave\"", "7", "null",
                             R"({"fixed": {"_0": {"red": 300, "green": 0, "blue": 0}}})",
                             R"({"wave": {"speed": 256}})", R"({"wave": {"speed": 1.0}})",
                             R"({"wave": {"reversed": 1}})", R"({"fixed": 3})"}) {
        EXPECT_FALSE(E::fromJson(Json::parse(text))) << text;
    }
    // The path joins the nested keys with a dot, so the error points at the exact value.
    EXPECT_EQ(E::fromJson(Json::parse(R"({"wave": {"speed": 256}})")).error().path, "wave.speed");
}

TEST(LightingCommands, Frames) {
    const auto fixed = commands::setEffect(E::fixed(custom), LightingZone::logo);
    EXPECT_EQ(fixed.commandClass, 0x0F);
    EXPECT_EQ(fixed.commandID, 0x02);
    // Two leading bytes and seven parameter bytes.
    EXPECT_EQ(fixed.dataSize, 9);
    EXPECT_TRUE(fixed.isStored);
    // The second argument of sent comes out as the first byte of the report, followed by zone 0x04
    // and the parameters.
    EXPECT_EQ(sent(fixed, 0x01), (Bytes{0x01, 0x04, 0x01, 0x00, 0x00, 0x01, 0x10, 0x20, 0x30}));

    for (const E& shortEffect : {E::off(), E::spectrum(), E::wave(40, false)}) {
        const auto write = commands::setEffect(shortEffect, LightingZone::wheel);
        EXPECT_EQ(write.dataSize, 6);
        Bytes expected{0x02, 0x01};
        const Bytes parameters = shortEffect.parameters();
        expected.insert(expected.end(), parameters.begin(), parameters.end());
        // A write has at least 6 bytes. Wave needs only 2 + 3 = 5 and off only 3, so zeros fill
        // the rest.
        expected.resize(6, 0x00);
        EXPECT_EQ(sent(write, 0x02), expected);
    }
    EXPECT_EQ(commands::setEffect(E::breathing(C::two(red, green)), LightingZone::logo).dataSize,
              12);
    EXPECT_EQ(commands::setEffect(E::starlight(C::two(red, green), 1), LightingZone::logo).dataSize,
              12);

    const auto setBrightness = commands::setBrightness(0x80, LightingZone::backlight);
    EXPECT_EQ(setBrightness.commandID, 0x04);
    EXPECT_EQ(setBrightness.dataSize, 3);
    EXPECT_EQ(sent(setBrightness, 0x03), (Bytes{0x03, 0x05, 0x80}));

    const auto brightness = commands::brightness(LightingZone::logo);
    EXPECT_EQ(brightness.commandID, 0x84);
    EXPECT_EQ(brightness.echoedArguments, 2);
    EXPECT_EQ(sent(brightness, 0x02), (Bytes{0x02, 0x04, 0x00}));
    EXPECT_EQ(brightness.decode(replyArguments({0x01, 0x04, 0xC8})), 0xC8);

    const auto zones = commands::lightingZones();
    EXPECT_EQ(zones.commandID, 0x80);
    EXPECT_EQ(zones.dataSize, 0x0A);
    EXPECT_FALSE(zones.isStored);
}

TEST(LightingCommands, EffectReplies) {
    const auto read = commands::effect(LightingZone::logo);
    EXPECT_EQ(read.commandID, 0x82);
    EXPECT_EQ(read.dataSize, 0x0C);
    // Nothing is compared as an echo for this command, so decode itself refuses a reply that
    // starts with 0x00 or names another zone, as the cases below show.
    EXPECT_EQ(read.echoedArguments, 0);
    EXPECT_EQ(sent(read, 0x01), (Bytes{0x01, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(read.decode(replyArguments({0x01, 0x04, 0x04, 0x02, 0x28})), E::wave(40, true));
    EXPECT_EQ(read.decode(replyArguments({0x00, 0x04, 0x04, 0x02, 0x28})), std::nullopt);
    EXPECT_EQ(read.decode(replyArguments({0x01, 0x01, 0x04, 0x02, 0x28})), std::nullopt);
    EXPECT_EQ(read.decode(replyArguments({0x01, 0x04, 0x06})), std::nullopt);
    // Bytes behind the ten parameter bytes are not part of the effect.
    auto twoColours =
        replyArguments({0x01, 0x04, 0x02, 0x02, 0x00, 0x02, 0xFF, 0, 0, 0, 0xFF, 0, 0x99, 0x99});
    // The request has 12 bytes: two leading ones and the ten of the longest effect. The two 0x99
    // bytes lie just past them.
    EXPECT_EQ(read.decode(twoColours), E::breathing(C::two(red, green)));
}

TEST(LightingCommands, ZoneLists) {
    const auto zones = [](const Bytes& b) {
        return commands::lightingZones().decode(replyArguments(b));
    };
    // Entries are 5 bytes long and begin with the zone.
    EXPECT_EQ(zones({0x04, 0, 0, 0, 0, 0x01, 0, 0, 0, 0}),
              (std::vector{LightingZone::logo, LightingZone::wheel}));
    // An all-zero entry in front of a zone is refused, and so is a zone that appears twice.
    EXPECT_EQ(zones({0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(zones({0x04, 0, 0, 0, 0, 0x04, 0, 0, 0, 0}), std::nullopt);
    // Zone 0 counts when another byte of its entry is set. That is what separates a real first
    // entry from an empty one.
    EXPECT_EQ(zones({0x00, 0x01, 0, 0, 0, 0x05, 9, 9, 9, 9}),
              (std::vector{LightingZone::general, LightingZone::backlight}));
    Bytes sixteen;
    for (std::uint8_t i = 1; i <= 16; ++i)
        sixteen.insert(sixteen.end(), {i, 0, 0, 0, 0});
    // 16 * 5 = 80 bytes are decoded, so the list may run past the data size of 0x0A in the
    // request.
    EXPECT_EQ(zones(sixteen)->size(), 16u);
}

TEST(LightingZone, StoredForm) {
    EXPECT_EQ(LightingZone{0x11}.toJson(), Json(17));
    EXPECT_EQ(LightingZone::fromJson(Json(3)), LightingZone{3});
    // A zone is one byte, stored as an integer. 256 does not fit, and names and floating-point
    // numbers are refused even when the value is whole.
    EXPECT_FALSE(LightingZone::fromJson(Json(256)));
    EXPECT_FALSE(LightingZone::fromJson(Json("logo")));
    EXPECT_FALSE(LightingZone::fromJson(Json(1.0)));
}
