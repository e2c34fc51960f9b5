/*
 * Covers the JSON form of LightEffect and RGB in both directions. Encoding is compared as exact
 * text, so key order counts, while decoding accepts keys in a different order. Refused input comes
 * back as an error whose message starts with the path of the bad value, and the table checks these
 * messages word for word. The last test uses the colour codec without an effect around it.
 */
#include <gtest/gtest.h>

#include "peripherals/device/LightEffect.h"

using namespace cobaltine;
using Json = nlohmann::ordered_json;
using Kind = LightEffect::Kind;

TEST(LightingJson, EncodesInTheFixedKeyOrder) {
    // Json here is nlohmann's ordered_json, which keeps insertion order, so the dumped text shows
    // the order in which toJson adds the keys.
    const LightEffect effect(Kind::breathing, {RGB{255, 0, 16}, RGB{0, 128, 255}}, 2, true, false);
    EXPECT_EQ(
        effect.toJson().dump(),
        R"({"kind":"breathing","colors":[{"red":255,"green":0,"blue":16},)"
        R"({"red":0,"green":128,"blue":255}],"speed":2,"isReversed":true,"isVertical":false})");
    // An unset speed leaves its key out instead of writing null, while an empty colour list is
    // still written as [].
    EXPECT_EQ(LightEffect(Kind::spectrum).toJson().dump(),
              R"({"kind":"spectrum","colors":[],"isReversed":false,"isVertical":false})");
}

TEST(LightingJson, RoundTrips) {
    for (const LightEffect& effect : {
             LightEffect(Kind::fixed, {RGB{1, 2, 3}}),
             LightEffect(Kind::colorShift, {RGB{0, 0, 0}, RGB{255, 255, 255}}, 0, false, true),
             LightEffect(Kind::automatic),
         }) {
        // Going through dumped text and a fresh parse tests what a stored effect would go through,
        // not just the in-memory object. The samples include a speed of 0, which must not be
        // confused with an unset one.
        const auto decoded = LightEffect::fromJson(Json::parse(effect.toJson().dump()));
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(*decoded, effect);
    }
}

TEST(LightingJson, ReadsKeysInAnyOrderAndSpeedIsOptional) {
    const auto decoded = LightEffect::fromJson(Json::parse(
        R"({"isVertical":true,"colors":[{"blue":3,"red":1,"green":2}],"kind":"wave","isReversed":false})"));
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(*decoded, LightEffect(Kind::wave, {RGB{1, 2, 3}}, std::nullopt, false, true));

    // An explicit null speed reads the same as a missing key, although the encoder does not write
    // null.
    const auto nullSpeed = LightEffect::fromJson(Json::parse(
        R"({"kind":"wave","colors":[],"speed":null,"isReversed":false,"isVertical":false})"));
    ASSERT_TRUE(nullSpeed);
    EXPECT_EQ(nullSpeed->speed, std::nullopt);
}

TEST(LightingJson, RefusesMalformedEffects) {
    // This text must decode first, so that the refusals below come from their single defects and
    // not from a shared mistake in the format.
    const std::string good =
        R"({"kind":"fixed","colors":[{"red":1,"green":2,"blue":3}],"speed":1,"isReversed":false,"isVertical":false})";
    ASSERT_TRUE(LightEffect::fromJson(Json::parse(good)));

    struct Case {
        const char* text;
        const char* message;
    };
    // Messages give the path from the effect down, with colours counted from 0, so a bad second
    // colour is reported as colors[1]. Numbers must be JSON integers: 2.0 is refused although its
    // value is whole. Range checks must happen before narrowing, since 4294967296 cut down to 32
    // bits would become 0 and pass as a speed.
    for (
        const auto& [text, message] : {
            Case{R"({"colors":[],"isReversed":false,"isVertical":false})", "kind: missing"},
            Case{R"({"kind":"fixed","colors":[],"isReversed":false})", "isVertical: missing"},
            Case{R"({"kind":"fixed","isReversed":false,"isVertical":false})", "colors: missing"},
            Case{R"({"kind":"sparkle","colors":[],"isReversed":false,"isVertical":false})",
                 "kind: unknown kind \"sparkle\""},
            Case{R"({"kind":"Fixed","colors":[],"isReversed":false,"isVertical":false})",
                 "kind: unknown kind \"Fixed\""},
            Case{R"({"kind":3,"colors":[],"isReversed":false,"isVertical":false})",
                 "kind: expected a string"},
            Case{R"({"kind":"fixed","colors":{},"isReversed":false,"isVertical":false})",
                 "colors: expected an array"},
            Case{R"({"kind":"fixed","colors":[],"isReversed":0,"isVertical":false})",
                 "isReversed: expected a boolean"},
            Case{R"({"kind":"fixed","colors":[],"isReversed":false,"isVertical":"no"})",
                 "isVertical: expected a boolean"},
            Case{
                R"({"kind":"fixed","colors":[],"speed":1.5,"isReversed":false,"isVertical":false})",
                "speed: expected an integer"},
            Case{
                R"({"kind":"fixed","colors":[],"speed":"1","isReversed":false,"isVertical":false})",
                "speed: expected an integer"},
            Case{
                R"({"kind":"fixed","colors":[],"speed":4294967296,"isReversed":false,"isVertical":false})",
                "speed: 4294967296 is outside -2147483648...2147483647"},
            Case{
                R"({"kind":"fixed","colors":[{"red":1,"green":2,"blue":256}],"isReversed":false,"isVertical":false})",
                "colors[0].blue: 256 is outside 0...255"},
            Case{
                R"({"kind":"fixed","colors":[{"red":1,"green":2,"blue":3},{"red":-1,"green":2,"blue":3}],"isReversed":false,"isVertical":false})",
                "colors[1].red: -1 is outside 0...255"},
            Case{
                R"({"kind":"fixed","colors":[{"red":1,"green":2.0,"blue":3}],"isReversed":false,"isVertical":false})",
                "colors[0].green: expected an integer"},
            Case{
                R"({"kind":"fixed","colors":[{"red":1,"green":true,"blue":3}],"isReversed":false,"isVertical":false})",
                "colors[0].green: expected an integer"},
            Case{
                R"({"kind":"fixed","colors":[{"red":1,"green":2}],"isReversed":false,"isVertical":false})",
                "colors[0].blue: missing"},
            Case{R"({"kind":"fixed","colors":[[1,2,3]],"isReversed":false,"isVertical":false})",
                 "colors[0]: expected an object"},
            Case{R"([])", "expected an object"},
            Case{R"("fixed")", "expected an object"},
            Case{R"(null)", "expected an object"},
        }) {
        const auto decoded = LightEffect::fromJson(Json::parse(text));
        // Stops the test here on an unexpected success, because the next line reads the error.
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message(), message) << text;
    }
}

TEST(LightingJson, ColourCodesOnItsOwn) {
    EXPECT_EQ(RGB({9, 8, 7}).toJson().dump(), R"({"red":9,"green":8,"blue":7})");
    EXPECT_EQ(RGB::fromJson(Json::parse(R"({"red":255,"green":0,"blue":1})")), (RGB{255, 0, 1}));
    // The value 1e2 equals 100 and would fit, but the parser stores exponent notation as a
    // floating-point number, so it is not an integer here.
    EXPECT_FALSE(RGB::fromJson(Json::parse(R"({"red":1e2,"green":0,"blue":1})")));
    // The largest unsigned 64-bit value is parsed as unsigned; it must be refused too and not wrap
    // into a small or negative number.
    EXPECT_FALSE(RGB::fromJson(Json::parse(R"({"red":18446744073709551615,"green":0,"blue":1})")));
}
