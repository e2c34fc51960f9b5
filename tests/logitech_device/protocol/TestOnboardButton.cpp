// The onboard button bindings: decoding, encoding and the default names of a model's buttons.
#include <gtest/gtest.h>

#include "logitech_device/protocol/OnboardButton.h"

namespace cobaltine::logitech {
namespace {

using A = InputAction;

// The first two bytes choose the form. After 80 01 comes a 16-bit button mask, high byte first, in
// which 0x0010 is forward and 0x0003, with two bits set, names no single button. After 80 02 come
// modifiers and a usage, and after 80 03 a 16-bit media usage, so 01 A2 reads as 0x1A2; a usage of
// 0 is not decoded in either. After 90 comes a function number, then a filler that may be 0x00 or
// 0xFF.
TEST(OnboardButton, DecodesEveryBindingForm) {
    struct Case {
        Bytes binding;
        InputAction action;
    };
    // A binding that cannot be expressed otherwise keeps its full data in a vendor action, so
    // nothing is lost in decoding. The label is a known function name or else the bytes in hex.
    const auto raw = [](const char* label, Bytes data) {
        return A::vendor(label, std::move(data));
    };
    const std::vector<Case> cases{
        {{0x80, 0x01, 0x00, 0x01}, A::mouse(MouseButton::left)},
        {{0x80, 0x01, 0x00, 0x10}, A::mouse(MouseButton::forward)},
        {{0x80, 0x01, 0x00, 0x03}, raw("80 01 00 03", {0x80, 0x01, 0x00, 0x03})},
        {{0x80, 0x01, 0x01, 0x00}, raw("80 01 01 00", {0x80, 0x01, 0x01, 0x00})},
        {{0x80, 0x02, 0x02, 0x04}, A::key(0x02, 0x04)},
        {{0x80, 0x02, 0x02, 0x00}, raw("80 02 02 00", {0x80, 0x02, 0x02, 0x00})},
        {{0x80, 0x03, 0x00, 0xE9}, A::media(0xE9)},
        {{0x80, 0x03, 0x01, 0xA2}, A::media(0x1A2)},
        {{0x80, 0x03, 0x00, 0x00}, raw("80 03 00 00", {0x80, 0x03, 0x00, 0x00})},
        {{0x80, 0x04, 0x00, 0x01}, raw("80 04 00 01", {0x80, 0x04, 0x00, 0x01})},
        {{0x90, 0x05, 0x00, 0x00}, A::device(DeviceAction::dpiCycle)},
        {{0x90, 0x05, 0xFF, 0x00}, A::device(DeviceAction::dpiCycle)},
        {{0x90, 0x05, 0x01, 0x00}, raw("90 05 01 00", {0x90, 0x05, 0x01, 0x00})},
        {{0x90, 0x05, 0x00, 0x01}, raw("90 05 00 01", {0x90, 0x05, 0x00, 0x01})},
        {{0x90, 0x11, 0x00, 0x00}, A::scroll(ScrollDirection::up)},
        {{0x90, 0x0A, 0xFF, 0x00}, A::device(DeviceAction::profileCycle)},
        {{0x90, 0x0C, 0x00, 0x00}, raw("batteryIndicator", {0x90, 0x0C, 0x00, 0x00})},
        {{0x90, 0x06, 0xFF, 0x01}, raw("defaultDPI", {0x90, 0x06, 0xFF, 0x01})},
        {{0x90, 0x20, 0x00, 0x00}, raw("90 20 00 00", {0x90, 0x20, 0x00, 0x00})},
        {{0x00, 0x00, 0x00, 0x00}, raw("00 00 00 00", {0x00, 0x00, 0x00, 0x00})},
        {{0x80, 0x01}, raw("80 01", {0x80, 0x01})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardButton::action(c.binding), c.action) << toText(c.action.kind());
}

TEST(OnboardButton, EncodesActionsPreferringTheDevicesOwnBinding) {
    struct Case {
        InputAction action;
        // Bindings to copy from: one that already means the wanted action is taken as it is,
        // before a new one is built.
        std::vector<Bytes> like;
        // The filler for the third byte of a newly built 90 binding: dpiHold becomes 90 07 FF 00
        // with 0xFF and 90 07 00 00 with 0x00.
        std::uint8_t reserved;
        std::optional<Bytes> binding;
    };
    // In the third dpiHold row the given binding wins with its 0x00 although the filler is 0xFF.
    // The two-byte entry in the scroll row matches nothing, so a binding is built. Vendor data
    // passes through only when it is four bytes long, and actions without an onboard form give
    // nothing.
    const std::vector<Case> cases{
        {A::mouse(MouseButton::back), {}, 0xFF, Bytes{0x80, 0x01, 0x00, 0x08}},
        {A::key(0x01, 0x04), {}, 0xFF, Bytes{0x80, 0x02, 0x01, 0x04}},
        {A::key(0x01, 0x00), {}, 0xFF, std::nullopt},
        {A::media(0x1A2), {}, 0xFF, Bytes{0x80, 0x03, 0x01, 0xA2}},
        {A::media(0), {}, 0xFF, std::nullopt},
        {A::device(DeviceAction::dpiHold), {}, 0xFF, Bytes{0x90, 0x07, 0xFF, 0x00}},
        {A::device(DeviceAction::dpiHold), {}, 0x00, Bytes{0x90, 0x07, 0x00, 0x00}},
        {A::device(DeviceAction::dpiHold),
         {{0x90, 0x07, 0x00, 0x00}},
         0xFF,
         Bytes{0x90, 0x07, 0x00, 0x00}},
        {A::scroll(ScrollDirection::down), {{0x80, 0x01}}, 0xFF, Bytes{0x90, 0x10, 0xFF, 0x00}},
        {A::vendor("x", {1, 2, 3, 4}), {}, 0xFF, Bytes{1, 2, 3, 4}},
        {A::vendor("x", {1, 2, 3}), {}, 0xFF, std::nullopt},
        {A::systemControl(SystemControl::sleep), {}, 0xFF, std::nullopt},
        {A::device(DeviceAction::wheelMode), {}, 0xFF, std::nullopt},
        {A::disabled(), {}, 0xFF, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardButton::bytes(c.action, c.like, c.reserved), c.binding)
            << toText(c.action.kind());
    // Every offered choice encodes and decodes back to itself.
    for (const InputAction& choice : OnboardButton::choices())
        EXPECT_EQ(OnboardButton::action(*OnboardButton::bytes(choice, {}, 0xFF)), choice);
    // The order of the choices is fixed as well as their number: index 5, right after the leading
    // group of five, is media usage 0x6F.
    EXPECT_EQ(OnboardButton::choices().size(), 5u + 9u + 11u);
    EXPECT_EQ(OnboardButton::choices()[5], A::media(0x6F));
    EXPECT_EQ(OnboardButton::proven().kinds,
              (std::set<InputAction::Kind>{InputAction::Kind::key, InputAction::Kind::media}));
    EXPECT_EQ(OnboardButton::proven().own->kind, Provenance::Kind::thirdParty);
}

TEST(OnboardButton, NamesButtonsFromTheFactoryProfile) {
    const std::vector<Bytes> factory{{0x80, 0x01, 0x00, 0x01}, {0x80, 0x01, 0x00, 0x02},
                                     {0x80, 0x01, 0x00, 0x04}, {0x90, 0x05, 0x00, 0x00},
                                     {0x90, 0x05, 0xFF, 0x00}, {0x80, 0x01, 0x00, 0x08},
                                     {0x90, 0x03, 0x00, 0x00}};
    // A button whose factory binding gives no name is called side, numbered by its position
    // counted from 1. The two dpiCycle buttons at indexes 3 and 4 therefore become side 4 and side
    // 5, not side 1 and side 2.
    const std::map<int, SlotName> expected{
        {0, {SlotLabel::left}},    {1, {SlotLabel::right}},   {2, {SlotLabel::wheelClick}},
        {3, {SlotLabel::side, 4}}, {4, {SlotLabel::side, 5}}, {5, {SlotLabel::back}},
    };
    // The count limits the result: with 6, the seventh factory binding is left out, and with 7 it
    // appears as dpiUp.
    EXPECT_EQ(OnboardButton::names(factory, 6), expected);
    EXPECT_EQ(OnboardButton::names(factory, 7).at(6), (SlotName{SlotLabel::dpiUp}));
    // Without a factory profile, all the buttons fall back to their numbers.
    EXPECT_EQ(
        OnboardButton::names(std::nullopt, 3),
        (std::map<int, SlotName>{
            {0, {SlotLabel::side, 1}}, {1, {SlotLabel::side, 2}}, {2, {SlotLabel::side, 3}}}));
}

}  // namespace
}  // namespace cobaltine::logitech
