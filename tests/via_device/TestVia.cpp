/*
 * Checks the translation between 16-bit keycodes and input actions, the 32-byte requests built
 * from them, and the rule that tells whether a reply belongs to its request. The high byte of a
 * keycode selects its family and the low byte carries the usage, layer or list index. Vendor
 * function codes are resolved through a list that the caller passes in, so both directions need
 * the same list. The hand-picked tables cover the edges, and a sweep over all 65536 codes ties
 * decoding and encoding together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "via_device/Via.h"
#include "via_device/ViaModels.h"

using namespace cobaltine;
using namespace cobaltine::via;

namespace {

using Named = std::vector<std::optional<KeyFunction>>;

// Entry 3 of the vendor codes has no function; 0, 1 and 5 have one.
const Named viaTestNamed{
    KeyFunction::bluetooth1,   KeyFunction::bluetooth2, std::nullopt, std::nullopt, std::nullopt,
    KeyFunction::macScreenLock};

// Takes the head by value, pads it with zeros to the fixed report length of 32 bytes and returns
// it.
Bytes requestOf(Bytes head) {
    head.resize(32, 0);
    return head;
}

}  // namespace

TEST(Via, DecodesKeycodes) {
    struct Case {
        std::uint16_t code;
        InputAction action;
    };
    // Bit 0x10 of the high byte selects the right-hand modifiers: 0x1204 has modifier 0x2 on the
    // right, which is 0x20 in the action. Hold-taps follow the same scheme from 0x20 and 0x30.
    // Layer codes add the layer to a base: 0x5221 is 0x5220 + 1 for hold, 0x5263 is 0x5260 + 3 for
    // toggle, 0x521F is 0x5200 + 31 for switch. Codes from 0x7E00 use the low byte as index into
    // the named list.
    const std::vector<Case> cases{
        {0x0000, InputAction::disabled()},
        {0x0001, InputAction::transparent()},
        {0x0004, InputAction::key(0, 0x04)},
        {0x00E7, InputAction::key(0, 0xE7)},
        {0x0204, InputAction::key(0x02, 0x04)},
        {0x1204, InputAction::key(0x20, 0x04)},
        {0x1004, InputAction::key(0, 0x04)},  // right-hand with no modifier
        {0x2104, InputAction::holdTap(0x01, 0x04)},
        {0x3104, InputAction::holdTap(0x10, 0x04)},
        {0x3004, InputAction::holdTap(0, 0x04)},
        {0x2004, InputAction::vendor("2004", {0x20, 0x04})},  // 0x20 is no hold-tap
        {0x5221, InputAction::layerHold(1)},
        {0x5263, InputAction::layerToggle(3)},
        {0x521F, InputAction::layerSwitch(31)},
        {0x00A8, InputAction::media(0xE2)},
        {0x00BE, InputAction::media(0x70)},
        {0x00A5, InputAction::systemControl(SystemControl::powerDown)},
        {0x00A6, InputAction::systemControl(SystemControl::sleep)},
        {0x00A7, InputAction::systemControl(SystemControl::wakeUp)},
        {0x00FF, InputAction::vendor("FF", {0x00, 0xFF})},
        {0x00C1, InputAction::vendor("C1", {0x00, 0xC1})},
        {0x01A8, InputAction::vendor("1A8", {0x01, 0xA8})},  // a media byte takes no modifiers
        {0x7C16, InputAction::vendor("7C16", {0x7C, 0x16})},
        {0x7E00, InputAction::named(KeyFunction::bluetooth1)},
        {0x7E05, InputAction::named(KeyFunction::macScreenLock)},
        {0x7E03, InputAction::vendor("7E03", {0x7E, 0x03})},  // entry without a function
        {0x7E06, InputAction::vendor("7E06", {0x7E, 0x06})},  // beyond the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(Via::Code::action(c.code, viaTestNamed), c.action) << std::hex << c.code;
    // With the model's list entry 3 is absent too, and entry 23 names the battery level.
    EXPECT_EQ(Via::Code::action(0x7E17, ViaModels::keychronNamed()),
              InputAction::named(KeyFunction::batteryLevel));
}

TEST(Via, EncodesActions) {
    struct Case {
        InputAction action;
        std::optional<std::uint16_t> code;
    };
    // An action gets no code when its code would mean something else. Usage 0xA5 as a key would be
    // 0x00A5, which is power down. Layer 32 on the hold base 0x5220 would give 0x5240, past the 32
    // hold codes. Left and right modifiers cannot be mixed, because one bit chooses the hand for
    // all of them. Vendor actions are not encoded either, even when they carry the two bytes of a
    // code.
    const std::vector<Case> cases{
        {InputAction::disabled(), 0x0000},
        {InputAction::transparent(), 0x0001},
        {InputAction::key(0, 0x04), 0x0004},
        {InputAction::key(0x02, 0x04), 0x0204},
        {InputAction::key(0x20, 0x04), 0x1204},
        {InputAction::key(0x22, 0x04), std::nullopt},  // left and right mixed
        {InputAction::key(0, 0xA5), std::nullopt},     // not a key usage
        {InputAction::holdTap(0x01, 0x04), 0x2104},
        {InputAction::holdTap(0x10, 0x04), 0x3104},
        {InputAction::holdTap(0, 0x04), std::nullopt},
        {InputAction::holdTap(0x11, 0x04), std::nullopt},
        {InputAction::media(0xE2), 0x00A8},
        {InputAction::media(0x0183), std::nullopt},
        {InputAction::systemControl(SystemControl::sleep), 0x00A6},
        {InputAction::layerHold(1), 0x5221},
        {InputAction::layerHold(32), std::nullopt},
        {InputAction::layerHold(-1), std::nullopt},
        {InputAction::layerToggle(31), 0x527F},
        {InputAction::layerSwitch(0), 0x5200},
        {InputAction::named(KeyFunction::macScreenLock), 0x7E05},
        {InputAction::named(KeyFunction::fn), std::nullopt},
        {InputAction::native(), std::nullopt},
        {InputAction::mouse(MouseButton::left), std::nullopt},
        {InputAction::macro(1), std::nullopt},
        {InputAction::vendor("7C16", {0x7C, 0x16}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Via::Code::code(c.action, viaTestNamed), c.code) << toText(c.action.kind());
}

TEST(Via, DecodedCodesEncodeBackExceptTheModifierlessHighBytesAndVendorCodes) {
    const Named& named = ViaModels::keychronNamed();
    // The counter is an int because a 16-bit one would wrap after 0xFFFF and the loop would not
    // end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        const auto value = static_cast<std::uint16_t>(code);
        const InputAction action = Via::Code::action(value, named);
        const int high = code >> 8;
        // With high byte 0x10 the hand bit is lost: 0x1004 decodes to the plain key and encodes as
        // 0x0004. With 0x30 the result is a hold-tap without modifier, which has no code.
        const bool isException =
            action.kind() == InputAction::Kind::vendor || high == 0x10 || high == 0x30;
        // The exceptions are checked as well, so a code that starts to encode back to itself fails
        // here until the condition is updated.
        if (isException)
            EXPECT_NE(Via::Code::code(action, named), std::optional(value)) << std::hex << code;
        else
            EXPECT_EQ(Via::Code::code(action, named), std::optional(value)) << std::hex << code;
    }
}

TEST(Via, BuildsRequestsWithTheirEcho) {
    struct Case {
        std::string name;
        Via::Request request;
        Bytes head;
        // The number of leading bytes that the reply has to repeat before its data counts.
        int echo;
    };
    const std::uint8_t sleepRecord[] = {0x01, 0x02, 0x2C, 0x01, 0x03, 0x04};
    // Key requests split the slot into row and column with 18 columns: 89 = 4 x 18 + 17 gives 0x04
    // 0x11, and 4607 = 255 x 18 + 17 is the last slot whose row fits a byte. Offsets and keycodes
    // go high byte first, so 0x0120 is sent as 01 20 and 0x5221 as 52 21. Settings put their
    // number after 0xA7 and copy the payload unchanged behind it.
    const std::vector<Case> cases{
        {"setting",
         Via::Request::setting(Via::Setting::debounce, Bytes{0xFF}),
         {0xA7, 0x05, 0xFF},
         2},
        {"setting without payload",
         Via::Request::setting(Via::Setting::sleep, {}),
         {0xA7, 0x0B},
         2},
        {"set sleep",
         Via::Request::setting(Via::Setting::setSleep, sleepRecord),
         {0xA7, 0x0C, 0x01, 0x02, 0x2C, 0x01, 0x03, 0x04},
         2},
        {"key", Via::Request::key(2, 89), {0x04, 0x02, 0x04, 0x11}, 4},
        {"key at the last slot", Via::Request::key(255, 4607), {0x04, 0xFF, 0xFF, 0x11}, 4},
        {"set key", Via::Request::setKey(1, 37, 0x5221), {0x05, 0x01, 0x02, 0x01, 0x52, 0x21}, 4},
        {"keys", Via::Request::keys(0x0120, 28), {0x12, 0x01, 0x20, 0x1C}, 4},
        {"command", Via::Request::command(Via::Order::receiverState), {0xB2}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request.bytes, requestOf(c.head)) << c.name;
        EXPECT_EQ(c.request.echoLength, c.echo) << c.name;
    }
}

TEST(Via, AppliesTheReplyRuleAndKnowsItsFormats) {
    const Via::Request keys = Via::Request::keys(28, 28);
    // The four echoed bytes are command, offset 0x001C and size 0x1C; 0xAA is the first byte of
    // data.
    EXPECT_TRUE(Via::yieldsData(keys, requestOf({0x12, 0x00, 0x1C, 0x1C, 0xAA})));
    // 0xFF in place of the command marks a refusal, so the matching offset and size do not help.
    EXPECT_FALSE(Via::yieldsData(keys, requestOf({0xFF, 0x00, 0x1C, 0x1C})));
    EXPECT_FALSE(Via::yieldsData(keys, requestOf({0x12, 0x00, 0x38, 0x1C})));  // another offset

    // Input is judged by its length and first byte, and the generic format accepts a different set
    // of first bytes: 0xA1 is refused there.
    EXPECT_TRUE(Via::format().acceptsInput(requestOf({0xB3})));
    EXPECT_TRUE(Via::format().acceptsInput(requestOf({0xFF})));
    EXPECT_FALSE(Via::format().acceptsInput(requestOf({0x02})));
    EXPECT_FALSE(Via::format().acceptsInput(Bytes(31, 0x01)));
    EXPECT_TRUE(Via::genericFormat().acceptsInput(requestOf({0x12})));
    EXPECT_FALSE(Via::genericFormat().acceptsInput(requestOf({0xA1})));

    EXPECT_EQ(Via::order(0xA3), Via::Order::baseLayer);
    // A byte that is no known order gives an empty result instead of a made-up enumerator.
    EXPECT_EQ(Via::order(0x02), std::nullopt);
}
