// The lighting files of a profile: effect files decoded and encoded through the shape table, the
// lights and dial files, and repainting LEDs.
#include <gtest/gtest.h>

#include "corsair_device/files/BragiProfile.h"

namespace cobaltine::corsair {
namespace {

using Effect = LightEffect;
using EffectKind = LightEffect::Kind;

// type 7E 20 | flags 01 | speed 00 | direction 00 | 00 | 1 colour: FF, blue 30, green 20, red 10
// | 2 LEDs: 1, 2
const Bytes lightingFixedEffect{0x7E, 0x20, 0x01, 0x00, 0x00, 0x00, 0x01,
                                0xFF, 0x30, 0x20, 0x10, 0x02, 0x01, 0x02};
// The three components differ, so a swapped byte order would show: the file holds 0xFF and then 30
// 20 10, the reverse of the order given here.
const RGB lightingRed{0x10, 0x20, 0x30};

// The length follows from the counts inside the file: 7 head bytes, 4 per colour, 1 LED count and
// 1 per LED, here 7 + 4 + 1 + 2 = 14. The decoder demands exactly that length.
TEST(BragiLightFile, DecodesTheFixedEffectOfExactlyFourteenBytes) {
    const auto light = BragiProfile::light(lightingFixedEffect, 0x500);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->file, 0x500);
    // The type is stored low byte first, so 7E 20 reads as 0x207E.
    EXPECT_EQ(light->type, 0x207E);
    EXPECT_EQ(light->leds, (std::vector<int>{1, 2}));
    EXPECT_EQ(light->effect, Effect(EffectKind::fixed, {lightingRed}));

    // With the LED count still 2, a 15th byte belongs to nothing and a 13-byte file lacks its
    // second LED. Both are refused whole rather than read in part.
    Bytes longer = lightingFixedEffect;
    longer.push_back(0x03);
    const Bytes shorter(lightingFixedEffect.begin(), lightingFixedEffect.end() - 1);
    EXPECT_EQ(BragiProfile::light(longer, 0x500), std::nullopt);
    EXPECT_EQ(BragiProfile::light(shorter, 0x500), std::nullopt);
    // A colour count whose colours run past the end.
    EXPECT_EQ(BragiProfile::light(Bytes{0x7E, 0x20, 0x01, 0, 0, 0, 0x40, 0xFF}, 1), std::nullopt);
    // Flag bits 0x0C mark a form this system does not decode.
    Bytes flagged = lightingFixedEffect;
    // 0x09 is the original 0x01 with 0x08 added, so one bit of the 0x0C mask is enough for a
    // refusal.
    flagged[2] = 0x09;
    EXPECT_EQ(BragiProfile::light(flagged, 0x500), std::nullopt);

    // A type without a lighting row still carries its LEDs.
    const auto unknown = BragiProfile::light(Bytes{0x34, 0x12, 0, 0, 0, 0, 0, 1, 9}, 7);
    // The light is present and just its effect is empty, which differs from the nullopt given for
    // bytes whose counts and length disagree.
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->effect, std::nullopt);
    EXPECT_EQ(unknown->leds, std::vector<int>{9});

    // Encoding the same effect without an old file gives back the 14 bytes, so reader and writer
    // agree on the layout. The last argument is the set of admitted shape ids.
    EXPECT_EQ(
        BragiProfile::effect(Effect(EffectKind::fixed, {lightingRed}), {1, 2}, std::nullopt, {1}),
        lightingFixedEffect);
}

// The file does not hold the effect's own numbers. Speeds 0, 1 and 2 are stored as 3, 4 and 5,
// while the direction byte depends on the shape: the wave uses 5 for reversed, 1 for vertical and
// 2 for both, the spiral 7 for reversed.
TEST(BragiLightFile, ReadsSpeedAndDirectionFromTheShape) {
    struct Row {
        const char* what;
        Bytes file;
        Effect effect;
    };
    // After kind and colours, an Effect takes speed, reversed and vertical. In the last row speed
    // byte 6 lies outside 3 to 5, so the effect still decodes but without a speed.
    const std::vector<Row> rows{
        // wave 4C B9 | flags 0 | speed 5 (fast) | direction 5 (reversed) | 0 | no colour | LED 4
        {"wave reversed", {0x4C, 0xB9, 0, 5, 5, 0, 0, 1, 4}, Effect(EffectKind::wave, {}, 2, true)},
        {"wave vertical",
         {0x4C, 0xB9, 0, 3, 1, 0, 0, 1, 4},
         Effect(EffectKind::wave, {}, 0, false, true)},
        {"wave vertical reversed",
         {0x4C, 0xB9, 0, 4, 2, 0, 0, 1, 4},
         Effect(EffectKind::wave, {}, 1, true, true)},
        {"spiral reversed",
         {0x87, 0xAB, 0, 3, 7, 0, 0, 1, 4},
         Effect(EffectKind::spiralRainbow, {}, 0, true)},
        {"speed byte 6: no speed",
         {0x87, 0xAB, 0, 6, 6, 0, 0, 1, 4},
         Effect(EffectKind::spiralRainbow)},
    };
    for (const Row& row : rows) {
        const auto light = BragiProfile::light(row.file, 1);
        ASSERT_TRUE(light) << row.what;
        EXPECT_EQ(light->effect, row.effect) << row.what;
    }
}

// The effect carries no colour, yet its file must hold one. The writer adds FF FF FF FF, and the
// reader leaves exactly that colour out again, so the round trip ends at the same effect.
TEST(BragiLightFile, WritesWatercolorWithItsFixedWhite) {
    const Effect watercolor(EffectKind::watercolor, {}, 1);
    const auto file = BragiProfile::effect(watercolor, {5}, std::nullopt, {2});
    // 22 00 | flags 03 | speed 4 | 0 | 0 | one colour: FF FF FF FF | LED 5
    ASSERT_EQ(file, (Bytes{0x22, 0x00, 0x03, 0x04, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                           0x05}));
    EXPECT_EQ(BragiProfile::light(*file, 1)->effect, watercolor);
    // Any other colour is reported.
    Bytes tinted = *file;
    // Index 8 is the byte after the colour's leading 0xFF. Clearing it makes the colour differ
    // from white, so the reader returns it.
    tinted[8] = 0x00;
    EXPECT_EQ(BragiProfile::light(tinted, 1)->effect->colors.size(), 1u);
}

TEST(BragiLightFile, RefusesHeadsTheShapesCannotExpress) {
    // With all these ids admitted, the rows that use this set are refused for the effect itself
    // and not for a missing id.
    const std::set<int> every{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    struct Row {
        const char* what;
        Effect effect;
        std::set<int> admitted;
    };
    const std::vector<Row> rows{
        {"breathing with one colour", Effect(EffectKind::breathing, {lightingRed}, 1), every},
        {"fixed with a speed", Effect(EffectKind::fixed, {lightingRed}, 1), every},
        {"speed 3", Effect(EffectKind::wave, {}, 3), every},
        {"reactive reversed", Effect(EffectKind::reactive, {}, 0, true), every},
        {"ripple vertical", Effect(EffectKind::ripple, {}, 0, false, true), every},
        {"rain: no shape", Effect(EffectKind::rain, {}, 0), every},
        {"wave not admitted", Effect(EffectKind::wave, {}, 0), {1, 4, 5}},
        {"vertical reversed spectrum, only A402",
         Effect(EffectKind::spectrum, {}, 0, true, true),
         {15}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BragiProfile::head(row.effect, row.admitted), std::nullopt) << row.what;

    // This effect was refused above with {15} alone. With 0 admitted too, the shape 65 00 can
    // express it, so the result depends on the admitted set as well as on the effect.
    const Effect verticalReversed(EffectKind::spectrum, {}, 0, true, true);
    // 65 00 | flags 1 | speed 3 | direction 2 | 0 | no colour
    EXPECT_EQ(BragiProfile::head(verticalReversed, {0, 15}),
              (Bytes{0x65, 0x00, 0x01, 0x03, 0x02, 0x00, 0x00}));
    // Id 15 alone gives the type bytes 02 A4, and speed 2 is written as 2 + 3 = 5.
    EXPECT_EQ(BragiProfile::head(Effect(EffectKind::spectrum, {}, 2), {15}),
              (Bytes{0x02, 0xA4, 0x02, 0x05, 0x00, 0x00, 0x00}));
    // An LED takes one byte in the file, so 256 cannot be written and the whole effect is refused.
    EXPECT_EQ(
        BragiProfile::effect(Effect(EffectKind::fixed, {lightingRed}), {256}, std::nullopt, {1}),
        std::nullopt);
    EXPECT_EQ(BragiProfile::effect(Effect(EffectKind::fixed, {lightingRed}), {}, std::nullopt, {1}),
              std::nullopt);
    // Without an effect, the old file's head is kept as it is.
    EXPECT_EQ(
        BragiProfile::effect(std::nullopt, {7}, ByteView(lightingFixedEffect), {}),
        (Bytes{0x7E, 0x20, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF, 0x30, 0x20, 0x10, 0x01, 0x07}));
}

TEST(BragiLightFile, OffersTheAdmittedKindsInDeclaredOrder) {
    // Id 0 is the spectrum, yet it comes third below: the order follows the kinds and not the ids.
    // The second argument decides whether the vertical axis is offered.
    const auto options = BragiProfile::options({0, 1, 4, 5}, true);
    std::vector<EffectKind> kinds;
    for (const EffectOption& option : options)
        kinds.push_back(option.kind());
    EXPECT_EQ(kinds, (std::vector<EffectKind>{EffectKind::fixed, EffectKind::breathing,
                                              EffectKind::spectrum, EffectKind::colorShift}));
    EXPECT_EQ(options[0].palettes(), std::vector<EffectPalette>{EffectPalette::colors(1)});
    EXPECT_TRUE(options[0].speeds().empty());
    EXPECT_EQ(options[2].speeds(), EffectSpeed::scale(3, EffectPace::speed));
    // Of the three speeds 0 to 2, the middle one is the start value.
    EXPECT_EQ(options[2].initialSpeed(), 1);
    EXPECT_TRUE(options[2].hasDirection());
    EXPECT_TRUE(options[2].hasAxis());
    EXPECT_FALSE(BragiProfile::options({0, 1, 4, 5}, false)[2].hasAxis());
    // Index 2 is the spectrum again, now admitted through id 15 instead of 0, and that shape
    // cannot be reversed.
    EXPECT_FALSE(BragiProfile::options({1, 4, 5, 15}, true)[2].hasDirection());
}

// A lights file (head 0x77 0x66) whose entries are 08 00 and the ids.
Bytes lightsFileOf(const std::vector<std::uint16_t>& ids) {
    // The count is cast to one byte, so the helper suits at most 255 ids. Four head bytes and four
    // bytes per entry put the ids at offsets 6, 10 and so on.
    Bytes file{0x77, 0x66, static_cast<std::uint8_t>(ids.size()), 0};
    for (const std::uint16_t id : ids)
        file.insert(file.end(), {0x08, 0x00, static_cast<std::uint8_t>(id),
                                 static_cast<std::uint8_t>(id >> 8)});
    return file;
}

// A fixed effect of one colour over the LEDs.
Bytes fixedEffectOver(const std::vector<int>& leds) {
    // The result is dereferenced unchecked, so the LEDs must be non-empty and fit in a byte;
    // otherwise effect answers nullopt.
    return *BragiProfile::effect(Effect(EffectKind::fixed, {lightingRed}), leds, std::nullopt, {1});
}

// relight takes the effect, the LEDs to paint, the lights file, the known effect files by id and
// the admitted shapes. It only plans: the result names files to rewrite, ids to drop and an
// optional fresh effect, and list builds the new lights file.
TEST(BragiRelight, ReusesRewritesAndDropsEffectFiles) {
    const Effect blue(EffectKind::fixed, {RGB{0, 0, 0xFF}});
    const Effect off(EffectKind::off);

    // Painting 3 and 1 over the one effect that drives 1 and 3 reuses its file.
    const auto reused = BragiProfile::relight(blue, {3, 1}, lightsFileOf({0x500}),
                                              {{0x500, fixedEffectOver({1, 3})}}, {1});
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->freshEffect, std::nullopt);
    // The LEDs were asked for as 3, 1 but are written in ascending order.
    EXPECT_EQ(reused->rewritten,
              (std::map<std::uint16_t, Bytes>{
                  {0x500, *BragiProfile::effect(blue, {1, 3}, std::nullopt, {1})}}));
    EXPECT_TRUE(reused->dropped.empty());
    EXPECT_EQ(reused->list(std::nullopt), lightsFileOf({0x500}));

    // LED 1 off: the effect keeps LED 2.
    const auto partly = BragiProfile::relight(off, {1}, lightsFileOf({0x500}),
                                              {{0x500, fixedEffectOver({1, 2})}}, {1});
    ASSERT_TRUE(partly);
    // The rewritten file keeps the old red head; just the LED list shrinks from 1, 2 to 2.
    EXPECT_EQ(partly->rewritten, (std::map<std::uint16_t, Bytes>{{0x500, fixedEffectOver({2})}}));
    EXPECT_TRUE(partly->dropped.empty());
    EXPECT_EQ(partly->freshEffect, std::nullopt);

    // Both off: the entry goes.
    const auto dropped = BragiProfile::relight(off, {1, 2}, lightsFileOf({0x500, 0x501}),
                                               {{0x500, fixedEffectOver({1, 2})}}, {1});
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->dropped, std::vector<std::uint16_t>{0x500});
    EXPECT_TRUE(dropped->rewritten.empty());
    // 0x501 has no entry in the map of effect files, yet it stays in the list: entries whose
    // content is not given are kept.
    EXPECT_EQ(dropped->list(std::nullopt), lightsFileOf({0x501}));

    // A new LED needs a fresh file; untouched effects stay.
    const auto fresh = BragiProfile::relight(blue, {9}, lightsFileOf({0x500}),
                                             {{0x500, fixedEffectOver({1})}}, {1});
    ASSERT_TRUE(fresh);
    // LED 9 is not driven by 0x500, so that file needs no rewrite and the new effect needs its
    // own.
    EXPECT_EQ(fresh->freshEffect, BragiProfile::effect(blue, {9}, std::nullopt, {1}));
    EXPECT_TRUE(fresh->rewritten.empty());

    // Three refusals: off combined with a speed, a lights file that counts one entry but holds
    // none, and a wave where just shape 1 is admitted.
    EXPECT_EQ(BragiProfile::relight(Effect(EffectKind::off, {}, 1), {1}, lightsFileOf({}), {}, {1}),
              std::nullopt);
    EXPECT_EQ(BragiProfile::relight(blue, {1}, Bytes{0, 0, 1, 0}, {}, {1}), std::nullopt);
    EXPECT_EQ(
        BragiProfile::relight(Effect(EffectKind::wave, {}, 0), {1}, lightsFileOf({}), {}, {1}),
        std::nullopt);
}

TEST(BragiRelight, ListsAFreshEntryFirst) {
    BragiProfile::Relight relight;
    relight.listHead = {0x77, 0x66};
    // The entries are raw bytes, so their leading 01 00 and 02 00 survive instead of becoming 08
    // 00. The count is worked out afresh: 2 kept + 1 new = 3.
    relight.entries = {{0x01, 0x00, 0x10, 0x00}, {0x02, 0x00, 0x11, 0x00}};
    // head | count 3 | 08 00 60 6D | the two kept entries
    EXPECT_EQ(relight.list(0x6D60), (Bytes{0x77, 0x66, 0x03, 0x00, 0x08, 0x00, 0x60, 0x6D, 0x01,
                                           0x00, 0x10, 0x00, 0x02, 0x00, 0x11, 0x00}));
}

TEST(BragiLightsFile, ListsEffectFilesAndDialFiles) {
    EXPECT_EQ(BragiProfile::effectFiles(lightsFileOf({0x500, 0x501})),
              (std::vector<std::uint16_t>{0x500, 0x501}));
    // The offsets point at the id inside an entry: 4 head bytes + 4 per earlier entry + 2.
    EXPECT_EQ(BragiProfile::effectOffsets(lightsFileOf({0x500, 0x501})),
              (std::vector<std::size_t>{6, 10}));
    // Two entries are counted but one is held. The lights reader then gives nothing, not even the
    // whole first entry.
    EXPECT_TRUE(BragiProfile::effectFiles(Bytes{0, 0, 2, 0, 8, 0, 1, 0}).empty());

    struct Row {
        const char* what;
        Bytes dial;
        std::vector<std::uint16_t> ids;
    };
    // Unlike the lights reader, this one keeps what it read before the file ran out. The group
    // count is at offset 2 and the first group's entry count at offset 9. Entries of six bytes
    // follow from offset 10 with the id in their last two bytes, here at 14 and 20.
    const std::vector<Row> rows{
        // groups 1 | header, 2 entries | entry naming 0x0601 | entry naming 0x0602
        {"whole",
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x01, 0x06, 0, 0, 0, 0, 0x02, 0x06},
         {0x601, 0x602}},
        {"second entry cut short",
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0x01, 0x06, 0, 0},
         {0x601}},
        {"second group header missing",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x01, 0x06, 0},
         {0x601}},
        {"no groups", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x01, 0x06}, {}},
        {"three bytes", {0, 0, 1}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BragiProfile::dialFiles(row.dial), row.ids) << row.what;
}

}  // namespace
}  // namespace cobaltine::corsair
