/*
 * Pins the byte layouts of the Kone protocol classes: requests are compared as whole 64-byte
 * reports, and hand-built answers are given to the request they might belong to. The sensor, light
 * and button tests write fields into raw blocks and read them back, so encoder and decoder are
 * held to the same offsets and codes. The profile tests work on the 112-byte image that holds
 * those blocks side by side. Several inputs are numbered by offset, so a wrong position shows up
 * as a wrong value.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "turtle_beach_device/protocol/Kone.h"
#include "turtle_beach_device/protocol/KoneButton.h"
#include "turtle_beach_device/protocol/KoneLight.h"
#include "turtle_beach_device/protocol/KoneProfile.h"
#include "turtle_beach_device/protocol/KoneRequest.h"
#include "turtle_beach_device/protocol/KoneSensor.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using Kone::Request;

namespace {

// The listed bytes padded with zeros to 64.
Bytes konePadded(Bytes listed) {
    listed.resize(64, 0x00);
    return listed;
}

// A 64-byte answer: the listed bytes, zeros after.
Bytes koneAnswer(Bytes listed) {
    return konePadded(std::move(listed));
}

// A profile image whose every byte is its offset, but for the light block given.
Kone::Profile koneProfile(std::uint8_t number, const Bytes& light = Bytes(11, 0x00)) {
    // The image holds the table entry in bytes 0 to 4, the sensor block from 5, the light block
    // from 25, the functions from 36, the entries from 64 and the shifted entries from 88. Byte 5
    // is thus both the profile number and the sensor block's first byte.
    Bytes image(112);
    std::iota(image.begin(), image.end(), std::uint8_t{0});
    image[5] = number;
    std::copy(light.begin(), light.end(), image.begin() + 25);
    return *Kone::Profile::make(image);
}

}  // namespace

// Each expected list is a four-byte header and a payload: 0x90 reads and 0x10 writes, then come
// the command and the payload length. For entry(5, ...) the payload is the index and five bytes,
// so byte 2 is 6; the light write carries 11 bytes, so it is 0x0B.
TEST(KoneRequest, Bytes) {
    const std::tuple<const char*, std::optional<Request>, Bytes> cases[] = {
        {"sync", Request::sync(), {0x90, 0x00, 0x00, 0x00}},
        // The header is kept: the token lands in bytes 4 to 7, the profile and the switch in 4.
        {"info", Request::info(), {0x90, 0x00, 0x04, 0x00, 0x18, 0x25, 0x51, 0x32}},
        {"select(3)", Request::select(3), {0x10, 0x13, 0x01, 0x00, 0x03}},
        {"activate(3)", Request::activate(3), {0x10, 0x03, 0x01, 0x00, 0x03}},
        {"saving(true)", Request::saving(true), {0x10, 0x72, 0x01, 0x00, 0xAA}},
        {"saving(false)", Request::saving(false), {0x10, 0x72, 0x01, 0x00, 0x00}},
        {"saving", Request::saving(), {0x90, 0x72, 0x00, 0x00}},
        {"battery", Request::battery(), {0x90, 0x0A, 0x00, 0x00}},
        {"table", Request::table(), {0x90, 0x11, 0x00, 0x00}},
        {"sensor block",
         Request::contents(Kone::Block::sensor),
         {0x90, 0x00, 0x04, 0x00, 0x18, 0x25, 0x51, 0x32}},
        {"light block", Request::contents(Kone::Block::light), {0x90, 0x01, 0x00, 0x00}},
        {"functions block", Request::contents(Kone::Block::functions), {0x90, 0x02, 0x00, 0x00}},
        {"entries block", Request::contents(Kone::Block::entries), {0x90, 0x04, 0x00, 0x00}},
        {"shifted block", Request::contents(Kone::Block::shifted), {0x90, 0x05, 0x00, 0x00}},
        {"entry",
         Request::entry(5, Bytes{1, 2, 3, 4, 5}),
         {0x10, 0x11, 0x06, 0x00, 0x05, 1, 2, 3, 4, 5}},
        {"light block write",
         Request::blockWrite(Kone::Block::light, Bytes{9, 0, 0, 100, 5, 1, 2, 3, 4, 5, 6}),
         {0x10, 0x50, 0x0B, 0x01, 9, 0, 0, 100, 5, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto& [name, request, listed] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->bytes(), konePadded(listed));
    }
    EXPECT_EQ(Request::select(0), std::nullopt);
    EXPECT_EQ(Request::activate(6), std::nullopt);
    EXPECT_EQ(Request::entry(1, Bytes{1, 2, 3, 4}), std::nullopt);
    EXPECT_EQ(Request::entry(1, Bytes{1, 2, 3, 4, 5, 6}), std::nullopt);
    // The sensor block ends at index 19, so 19 bytes are one short of it.
    EXPECT_EQ(Request::blockWrite(Kone::Block::sensor, Bytes(19, 1)), std::nullopt);
    EXPECT_TRUE(Kone::format().acceptsOutput(Request::saving(true).bytes()));
    EXPECT_FALSE(Kone::format().acceptsInput(koneAnswer({0x11, 0x00})));
    // Raw values count the blocks and are not their commands: shifted is 4 here but is read with
    // command 0x05, while 0x04 reads the entries.
    EXPECT_EQ(fromRawValue<Kone::Block>(4), Kone::Block::shifted);
    EXPECT_EQ(fromRawValue<Kone::Block>(5), std::nullopt);
    EXPECT_EQ(toText(Kone::Block::functions), "functions");
}

// An answer has two layers. An empty optional means the report does not answer this request; a
// filled one holds either the data, which is empty for a bare done status, or the refusal.
TEST(KoneRequest, Answers) {
    using Answer = Request::Answer;
    const Request& read = Request::battery();
    const Request write = *Request::select(2);
    Bytes data = koneAnswer({0x90, 0x0A, 0x05, 0x00, 0x55, 0x01});
    // Byte 2 says 5, yet the expected data is all 60 bytes after the header. The mark in the last
    // byte shows that nothing is cut off at that count.
    data[63] = 0x77;
    // Status answers carry 3 in byte 2 and 0xEC in byte 4. After that, 0xAC means done, while 0x00
    // puts a refusal code in byte 6, where 0x0D means asleep. A write accepts a status but no
    // data, and the first two bytes must repeat those of the request.
    const std::tuple<const char*, const Request*, Bytes, std::optional<Answer>> cases[] = {
        {"data of a read", &read, data, Answer(Bytes(data.begin() + 4, data.end()))},
        {"done status on a read", &read, koneAnswer({0x90, 0x0A, 0x03, 0x00, 0xEC, 0xAC}),
         Answer(Bytes{})},
        {"done status on a write", &write, koneAnswer({0x10, 0x13, 0x03, 0x00, 0xEC, 0xAC}),
         Answer(Bytes{})},
        {"data answer to a write is ignored", &write, koneAnswer({0x10, 0x13, 0x01, 0x00, 0x02}),
         std::nullopt},
        {"asleep", &write, koneAnswer({0x10, 0x13, 0x03, 0x00, 0xEC, 0x00, 0x0D}),
         Answer(std::unexpected(Kone::Refusal::asleep()))},
        {"refused 0E", &read, koneAnswer({0x90, 0x0A, 0x03, 0x00, 0xEC, 0x00, 0x0E}),
         Answer(std::unexpected(Kone::Refusal::refused(0x0E)))},
        {"other command", &read, koneAnswer({0x90, 0x0B, 0x03, 0x00, 0xEC, 0xAC}), std::nullopt},
        {"other prefix", &read, koneAnswer({0x10, 0x0A, 0x03, 0x00, 0xEC, 0xAC}), std::nullopt},
        {"63 bytes", &read, Bytes(data.begin(), data.end() - 1), std::nullopt},
        {"65 bytes", &read,
         [&] {
             // Lengthened by hand because koneAnswer would cut the list back to 64 bytes.
             Bytes longer = data;
             longer.push_back(0);
             return longer;
         }(),
         std::nullopt},
    };
    for (const auto& [name, request, report, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(request->answer(report), expected);
    }
    EXPECT_TRUE(Kone::Refusal::refused(0x0D).isAsleep());
    EXPECT_FALSE(Kone::Refusal::refused(0x0E).isAsleep());
}

TEST(KoneSensor, InfoRateValuesAndIdle) {
    Bytes answer(38);
    // Byte n holds 0x40 + n, so a value in the block names the answer offset it came from: 0x46 is
    // offset 6 and 0x58 is offset 24. Block byte 19 is 0x65, offset 37, which is why an answer of
    // 37 bytes is too short.
    std::iota(answer.begin(), answer.end(), std::uint8_t{0x40});
    const auto sensor = Kone::Sensor::info(answer);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->bytes[0], 0x46);
    EXPECT_EQ(sensor->bytes[18], 0x58);
    EXPECT_EQ(sensor->bytes[19], 0x65);
    EXPECT_EQ(Kone::Sensor::info(Bytes(37, 0)), std::nullopt);

    Kone::Sensor block;
    block.bytes[1] = 1;
    EXPECT_EQ(block.hertz(), 500);
    block.setHertz(125);
    EXPECT_EQ(block.bytes[1], 3);
    // Neither a rate without a code nor an empty one changes the byte, so it keeps the 3 written
    // for 125 Hz.
    block.setHertz(300);
    block.setHertz(std::nullopt);
    EXPECT_EQ(block.bytes[1], 3);
    block.bytes[1] = 4;
    EXPECT_EQ(block.hertz(), std::nullopt);

    // Five steps of two bytes start at byte 4, low byte first, in units of 50 DPI. 16 gives 800,
    // and 0x7C, 0x01 is 0x017C = 380, giving 19000; steps left at zero are still listed as 0.
    block.bytes[4] = 16;  // 800
    block.bytes[12] = 0x7C;
    block.bytes[13] = 0x01;  // 380 × 50
    EXPECT_EQ(block.values(), (std::vector<int>{800, 0, 0, 0, 19000}));

    using K = LightEffect::Kind;
    // Byte 18 is 0xFF while idling is switched off. Setting a time without an effect must replace
    // it with 0x00, which reads as off. Byte 17 counts whole minutes, so 90 seconds become 1 and
    // read back as 60.
    block.bytes[18] = 0xFF;
    block.setIdle(90, std::nullopt);
    EXPECT_EQ(block.bytes[17], 1);
    EXPECT_EQ(block.bytes[18], 0x00);
    EXPECT_EQ(block.idle(), (Kone::Sensor::Idle{60, K::off}));
    block.setIdle(600, K::breathing);
    EXPECT_EQ(block.idle(), (Kone::Sensor::Idle{600, K::breathing}));
    block.setIdle(120, K::spectrum);  // no code: keeps breathing
    EXPECT_EQ(block.idle(), (Kone::Sensor::Idle{120, K::breathing}));
    block.setIdle(120, K::wave);  // a code, but no idle effect
    EXPECT_EQ(block.idle(), (Kone::Sensor::Idle{120, std::nullopt}));
    // A time of 0 switches idling off and wins over the effect given with it: 0xFF is stored, not
    // the code of fixed.
    block.setIdle(0, K::fixed);
    EXPECT_EQ(block.bytes[17], 0x00);
    EXPECT_EQ(block.bytes[18], 0xFF);
    // 1000 minutes do not fit in the byte, so the time is capped at 255 instead of wrapping to
    // 232.
    block.setIdle(60 * 1000, std::nullopt);
    EXPECT_EQ(block.bytes[17], 255);
}

// Byte 0 is the effect code, byte 4 the speed plus one, and bytes 5 to 7 and 8 to 10 are the two
// colours. set writes these bytes and effect reads them, so accepted effects are checked by a
// round trip.
TEST(KoneLight, SetAndRead) {
    using K = LightEffect::Kind;
    const RGB red{255, 0, 0};
    const RGB blue{0, 0, 255};
    const std::set<int> both{0, 1};

    Kone::Light light;
    // A single colour is written to both slots, and two equal slots read back as one colour. Speed
    // 4 is stored as 5.
    ASSERT_TRUE(light.set(LightEffect(K::breathing, {red}, 4), both));
    EXPECT_EQ(light.bytes, (std::array<std::uint8_t, 11>{0x02, 0, 0, 0, 5, 255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(light.effect(), LightEffect(K::breathing, {red}, 4));

    ASSERT_TRUE(light.set(LightEffect(K::fixed, {red, blue}), both));
    EXPECT_EQ(light.effect(), LightEffect(K::fixed, {red, blue}));

    ASSERT_TRUE(light.set(LightEffect(K::battery), both));
    EXPECT_EQ(light.bytes[0], 0x0A);
    EXPECT_EQ(light.bytes[3], 100);
    EXPECT_EQ(light.effect(), LightEffect(K::battery));

    ASSERT_TRUE(light.set(LightEffect(K::wave, {}, 10), both));
    EXPECT_EQ(light.effect(), LightEffect(K::wave, {}, 10));

    // set has to check an effect before it writes any of it, or a refusal would leave the record
    // half changed.
    const Kone::Light before = light;
    const std::tuple<const char*, LightEffect, std::set<int>> refused[] = {
        {"reversed", LightEffect(K::breathing, {red}, 1, true), both},
        {"one zone", LightEffect(K::fixed, {red}), {0}},
        {"three zones", LightEffect(K::fixed, {red}), {0, 1, 2}},
        {"speed 11", LightEffect(K::breathing, {red}, 11), both},
        {"speed without speeds", LightEffect(K::fixed, {red}, 1), both},
        {"colours on wave", LightEffect(K::wave, {red}), both},
        {"three colours", LightEffect(K::fixed, {red, blue, red}), both},
        {"kind without code", LightEffect(K::spectrum), both},
    };
    for (const auto& [name, effect, zones] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(light.set(effect, zones));
        EXPECT_EQ(light, before);
    }

    Kone::Light unknown;
    unknown.bytes[0] = 0x03;
    EXPECT_EQ(unknown.effect(), std::nullopt);
    unknown.bytes = {0x01, 0, 0, 0, 12, 1, 2, 3, 1, 2, 3};  // speed byte ignored without speeds
    EXPECT_EQ(unknown.effect(), LightEffect(K::fixed, {RGB{1, 2, 3}}));
    // The stored 12 would be speed 11, past the top speed of 10, so breathing is still read but
    // without a speed.
    unknown.bytes[0] = 0x02;  // speed 12 is no speed
    EXPECT_EQ(unknown.effect(), LightEffect(K::breathing, {RGB{1, 2, 3}}));

    std::vector<K> order;
    for (const auto& option : Kone::Light::options())
        order.push_back(option.kind());
    EXPECT_EQ(order, (std::vector{K::off, K::fixed, K::breathing, K::heartbeat, K::wave,
                                  K::blinking, K::automatic, K::battery}));
    EXPECT_EQ(Kone::Light::options()[4].speeds().size(), 11U);
    EXPECT_EQ(Kone::Light::options()[4].initialSpeed(), 5);
}

// Decoding turns a code, three entry bytes and the button's place into an action; binding goes the
// other way. Code 0x40 means that the entry holds the action, and its first byte chooses the sort:
// 0x00 pointer, 0x01 key, 0x02 media, 0x0C held DPI.
TEST(KoneButton, DecodeAndBind) {
    using Entry = Kone::Button::Entry;
    // Slot, profile and layer flag are inputs because 0xFF and 0x45 mean different things
    // depending on where they stand.
    struct Case {
        const char* name;
        std::uint8_t code;
        Entry entry;
        int slot;
        int profile;
        bool isLayer;
        InputAction action;
    };
    // What cannot be read becomes a vendor action that keeps the code and the three entry bytes.
    // 0x45 in profile 2 is layer 16 + 2 = 18. Entry 0C 04 00 is 4 × 50 = 200 DPI, but 7D 01 is
    // 0x017D = 381, and 381 × 50 = 19050 is above the limit of 19000, so it stays vendor.
    const Case cases[] = {
        {"0xFF on base slot 5",
         0xFF,
         {0, 0, 0},
         5,
         1,
         false,
         InputAction::device(DeviceAction::profileCycle)},
        {"0xFF on layer slot 5", 0xFF, {0, 0, 0}, 5, 1, true, InputAction::transparent()},
        {"0xFF on base slot 8",
         0xFF,
         {0, 0, 0},
         8,
         1,
         false,
         InputAction::vendor("ff 0 0 0", {0xFF, 0, 0, 0})},
        {"0x45 of profile 2", 0x45, {0, 0, 0}, 0, 2, false, InputAction::layerHold(18)},
        {"0x45 of profile 0",
         0x45,
         {0, 0, 0},
         0,
         0,
         false,
         InputAction::vendor("45 0 0 0", {0x45, 0, 0, 0})},
        {"entry 0C 04 00", 0x40, {0x0C, 0x04, 0x00}, 0, 1, false, InputAction::dpiHeld(200)},
        {"entry of 19050 DPI",
         0x40,
         {0x0C, 0x7D, 0x01},
         0,
         1,
         false,
         InputAction::vendor("40 c 7d 1", {0x40, 0x0C, 0x7D, 0x01})},
        {"held preset", 0x56, {0, 0, 0}, 0, 1, false, InputAction::dpiHeld(900)},
        {"function", 0x4F, {0, 0, 0}, 0, 1, false, InputAction::wheelHeld(WheelRole::volume)},
        {"media", 0x40, {0x02, 0xCD, 0x00}, 0, 1, false, InputAction::media(0xCD)},
        {"key", 0x40, {0x01, 0x02, 0x04}, 0, 1, false, InputAction::key(0x02, 0x04)},
        {"key with modifiers 16",
         0x40,
         {0x01, 0x10, 0x04},
         0,
         1,
         false,
         InputAction::vendor("40 1 10 4", {0x40, 0x01, 0x10, 0x04})},
        {"double click",
         0x40,
         {0x00, 0x06, 0x00},
         0,
         1,
         false,
         InputAction::device(DeviceAction::doubleClick)},
        {"back", 0x40, {0x00, 0x04, 0x00}, 0, 1, false, InputAction::mouse(MouseButton::back)},
        {"pointer with a third byte",
         0x40,
         {0x00, 0x04, 0x01},
         0,
         1,
         false,
         InputAction::vendor("40 0 4 1", {0x40, 0x00, 0x04, 0x01})},
        {"lower-case label",
         0x40,
         {0x0A, 0x00, 0x05},
         0,
         1,
         false,
         InputAction::vendor("40 a 0 5", {0x40, 0x0A, 0x00, 0x05})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kone::Button::action(c.code, c.entry, c.slot, c.profile, c.isLayer), c.action);
    }

    using Binding = Kone::Button::Binding;
    // 200 DPI has a preset code, so 0x54 is chosen even though an 0x0C entry would read back the
    // same. 19000 DPI goes into an entry as 380 steps, 7C 01, while 125 is no multiple of 50. A
    // layer is accepted only in its own profile, as 16 plus the number, and 0 is no profile.
    const std::tuple<const char*, InputAction, int, std::optional<Binding>> bindings[] = {
        {"dpiHeld(200)", InputAction::dpiHeld(200), 1, Binding{0x54, std::nullopt}},
        {"dpiHeld(19000)", InputAction::dpiHeld(19000), 1, Binding{0x40, Entry{0x0C, 0x7C, 0x01}}},
        {"dpiHeld(19050)", InputAction::dpiHeld(19050), 1, std::nullopt},
        {"dpiHeld(125)", InputAction::dpiHeld(125), 1, std::nullopt},
        {"key with modifiers 16", InputAction::key(16, 4), 1, std::nullopt},
        {"key without usage", InputAction::key(0, 0), 1, std::nullopt},
        {"media 0", InputAction::media(0), 1, std::nullopt},
        {"media 0x223", InputAction::media(0x223), 1, Binding{0x40, Entry{0x02, 0x23, 0x02}}},
        {"own layer", InputAction::layerHold(18), 2, Binding{0x45, std::nullopt}},
        {"another layer", InputAction::layerHold(18), 1, std::nullopt},
        {"layer of profile 0", InputAction::layerHold(16), 0, std::nullopt},
        {"vendor of 4 bytes", InputAction::vendor("x", {0x40, 1, 2, 3}), 1,
         Binding{0x40, Entry{1, 2, 3}}},
        {"vendor of 3 bytes", InputAction::vendor("x", {0x40, 1, 2}), 1, std::nullopt},
        {"profile 4", InputAction::profile(4), 1, std::nullopt},
        {"transparent", InputAction::transparent(), 1, std::nullopt},
    };
    for (const auto& [name, action, profile, expected] : bindings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Kone::Button::binding(action, profile), expected);
    }

    EXPECT_EQ(Kone::Button::choices().size(), 20U);
    // A choice on offer must survive binding and decoding unchanged, and be both editable and
    // proven. Otherwise a user could pick something that cannot be written or that reads back as
    // another action.
    for (const InputAction& action : Kone::Button::choices()) {
        const auto binding = Kone::Button::binding(action, 1);
        ASSERT_TRUE(binding) << toText(action.kind());
        const Entry entry = binding->entry.value_or(Entry{0, 0, 0});
        EXPECT_EQ(Kone::Button::action(binding->code, entry, 0, 1, false), action);
        EXPECT_TRUE(Kone::Button::editable().contains(action.kind()));
        EXPECT_TRUE(Kone::Button::proven().allows(action));
    }
    EXPECT_EQ(Kone::Button::proven().sources().size(), 3U);
    EXPECT_TRUE(Kone::Button::proven().allows(InputAction::media(0x6F)));
    EXPECT_TRUE(Kone::Button::proven().allows(InputAction::key(0, 4)));
}

TEST(KoneProfile, ImageBlocksAndButtons) {
    EXPECT_EQ(Kone::Profile::make(Bytes(111, 0)), std::nullopt);
    EXPECT_EQ(Kone::Profile::make(Bytes(113, 0)), std::nullopt);

    Kone::Profile profile = koneProfile(2);
    EXPECT_EQ(profile.bytes().size(), 112U);
    // The values read here are offsets in the image, so 36 and 64 are where functions and entries
    // begin and 111 is the last shifted byte. The light block is the exception, since the helper
    // zeroed it.
    EXPECT_EQ(profile.tableEntry()[4], 4);
    EXPECT_EQ(profile.block(Kone::Block::light)[0], 0);
    EXPECT_EQ(profile.block(Kone::Block::functions)[0], 36);
    EXPECT_EQ(profile.block(Kone::Block::entries)[0], 64);
    EXPECT_EQ(profile.block(Kone::Block::shifted).size(), 24U);
    EXPECT_EQ(profile.block(Kone::Block::shifted)[23], 111);
    EXPECT_EQ(profile.number(), 2);
    EXPECT_EQ(profile.sensor().bytes[1], 6);
    // This has to come before layerHold(19) below: that is 16 + 3, and only the profile's own
    // layer can be bound.
    profile.setNumber(3);
    EXPECT_EQ(profile.bytes()[5], 3);

    ASSERT_TRUE(profile.assign(InputAction::layerHold(19), 7, false));
    ASSERT_TRUE(profile.assign(InputAction::key(0x02, 0x04), 1, true));
    ASSERT_TRUE(profile.assign(InputAction::disabled(), 0, false));
    // Slots run from 0 to 7, and an action without a binding is refused too. base[0] still reads
    // as disabled afterwards, so the failed assignment left slot 0 alone.
    EXPECT_FALSE(profile.assign(InputAction::disabled(), 8, false));
    EXPECT_FALSE(profile.assign(InputAction::disabled(), -1, true));
    EXPECT_FALSE(profile.assign(InputAction::dpiHeld(19050), 0, false));
    EXPECT_EQ(profile.bytes()[36 + 7], 0x45);
    EXPECT_EQ(profile.bytes()[64 + 21], 0);  // an entry-less binding clears the entry
    // Layer codes follow the eight base codes, so layer slot 1 is at 36 + 8 + 1. Its three entry
    // bytes start at 88 + 3 × 1 = 91.
    EXPECT_EQ(profile.bytes()[36 + 9], 0x40);
    EXPECT_EQ(Bytes(profile.bytes().begin() + 91, profile.bytes().begin() + 94), (Bytes{1, 2, 4}));

    const auto base = profile.buttons(false);
    const auto layer = profile.buttons(true);
    ASSERT_EQ(base.size(), 8U);
    EXPECT_EQ(base[0], (InputEntry{0, InputAction::disabled()}));
    EXPECT_EQ(base[7], (InputEntry{7, InputAction::layerHold(19)}));
    EXPECT_EQ(layer[1], (InputEntry{1, InputAction::key(0x02, 0x04)}));
    EXPECT_EQ(base[2].action.kind(), InputAction::Kind::vendor);  // code 38 (0x26): no function
    EXPECT_EQ(Kone::Profile::make(profile.bytes()), profile);
}

// steady zeroes the light bytes that an effect drives by itself, and settled takes them from
// another record instead. Which bytes these are depends on the code in byte 0: for automatic the
// colours in 5 to 10, for battery everything after the code, for fixed none.
TEST(KoneProfile, SteadyAndSettled) {
    const Bytes automatic{0x09, 1, 2, 100, 5, 9, 9, 9, 8, 8, 8};
    const Bytes battery{0x0A, 1, 2, 100, 5, 9, 9, 9, 8, 8, 8};
    const Bytes fixed{0x01, 1, 2, 100, 5, 9, 9, 9, 8, 8, 8};

    const auto light = [](const Kone::Profile& p) {
        return Bytes(p.block(Kone::Block::light).begin(), p.block(Kone::Block::light).end());
    };
    EXPECT_EQ(light(koneProfile(1, automatic).steady()),
              (Bytes{0x09, 1, 2, 100, 5, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(light(koneProfile(1, battery).steady()), (Bytes{0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(koneProfile(1, fixed).steady(), koneProfile(1, fixed));

    // The self-driven bytes come from the other record when it runs the same effect.
    const Bytes driven{0x09, 7, 7, 7, 7, 1, 2, 3, 4, 5, 6};
    // Bytes 1 to 4 stay the profile's own although the other record has 7s there; only the colours
    // are taken over.
    EXPECT_EQ(light(koneProfile(1, automatic).settled(koneProfile(2, driven))),
              (Bytes{0x09, 1, 2, 100, 5, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(koneProfile(1, automatic).settled(koneProfile(1, battery)),
              koneProfile(1, automatic));
    EXPECT_EQ(koneProfile(1, fixed).settled(koneProfile(1, driven)), koneProfile(1, fixed));
    // Settling never touches anything but the light block.
    EXPECT_EQ(koneProfile(1, automatic).settled(koneProfile(2, driven)).number(), 1);
}
