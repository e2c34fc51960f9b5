// The action button of the Bose headphones (its layout, table and assignment, with the exact
// bytes written) and the write-back of a setting's value for probing.
#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "BoseBench.h"
#include "bose_device/BoseHeadphones.h"
#include "peripherals/contract/JobCancellation.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// Prepares an emulator whose button currently has the given action code. The bytes in codes are
// the mask of offered codes that ends the button reply; an empty one gives a reply without a mask.
BoseHeadsetEmulator::State boseButtonState(std::uint8_t action, Bytes codes) {
    BoseHeadsetEmulator::State state;
    state.buttonAction = action;
    state.buttonCodes = std::move(codes);
    return state;
}

const InputAction boseVoice = InputAction::device(DeviceAction::voiceAssistant);
const InputAction boseNoise = InputAction::device(DeviceAction::noiseCycle);

}  // namespace

// Pins the translation from code to displayed action without a headset. A code without a name of
// its own is shown as a vendor action named by its decimal number and carrying the code as its
// byte: 48 becomes "48" with 0x30. No code is therefore dropped or mistaken for disabled.
TEST(BoseButton, ShowsEveryActionCode) {
    const std::vector<std::pair<std::uint8_t, InputAction>> table{
        {1, boseVoice},
        {2, boseNoise},
        {3, InputAction::vendor("batteryIndicator", {3})},
        {4, InputAction::media(0xCD)},
        {5, InputAction::vendor("noiseUp", {5})},
        {6, InputAction::vendor("noiseDown", {6})},
        {7, InputAction::vendor("wakeWord", {7})},
        {8, InputAction::vendor("switchDevice", {8})},
        {9, InputAction::vendor("conversationMode", {9})},
        {10, InputAction::media(0xB5)},
        {11, InputAction::media(0xB6)},
        {12, InputAction::vendor("notifications", {12})},
        {13, InputAction::vendor("windMode", {13})},
        {14, InputAction::disabled()},
        {0, InputAction::vendor("0", {0})},
        {48, InputAction::vendor("48", {0x30})},
        {255, InputAction::vendor("255", {0xFF})},
    };
    for (const auto& [code, shown] : table)
        EXPECT_EQ(Bmap::shown(code), shown) << int(code);
    // The way from a code to an assignable action is narrower than the display: code 4 is shown as
    // a media key but has no DeviceAction, so it can be displayed and not assigned.
    EXPECT_EQ(Bmap::action(1), DeviceAction::voiceAssistant);
    EXPECT_EQ(Bmap::action(2), DeviceAction::noiseCycle);
    EXPECT_EQ(Bmap::action(4), std::nullopt);
}

// Follows one button reply through three views: button() with the raw codes, inputLayout() with
// what may be chosen, and inputTable() with what is set now. The current action may lie outside
// the choices and still has to be shown.
TEST(BoseButton, ReadsTheButtonAsLayoutAndTable) {
    struct Case {
        std::string name;
        BoseHeadsetEmulator::State state;
        // The codes left after the mask has been reduced to those the driver can assign.
        std::vector<int> offered;
        std::vector<InputAction> choices;
        // The kinds of action the user may change. In these cases it holds the device kind where
        // two actions are offered and is empty where there is one or none.
        std::set<InputAction::Kind> editable;
        InputAction shown;
    };
    // The case names give the reply: two bytes of button id, the current code, then the mask. Bit
    // n of the mask stands for code n, counted from the end of the last byte: 06 has bits 1 and 2
    // set and offers both actions, 04 has bit 2 alone. In the nine-byte mask the final 3C has bits
    // 2 to 5 set, and of those codes only 2 remains; reading just the first eight bytes would lose
    // it.
    const std::vector<Case> cases{
        {"00 80 01 06", boseButtonState(1, {0x06}), {1, 2}, {boseVoice, boseNoise},
         {InputAction::Kind::device}, boseVoice},
        {"00 80 04 04", boseButtonState(4, {0x04}), {2}, {boseNoise}, {}, InputAction::media(0xCD)},
        {"00 80 30 06", boseButtonState(48, {0x06}), {1, 2}, {boseVoice, boseNoise},
         {InputAction::Kind::device}, InputAction::vendor("48", {0x30})},
        // Only the codes 1 and 2 are offered; a mask longer than eight bytes is read whole.
        {"a 9-byte mask", boseButtonState(2, {0x80, 0, 0, 0, 0, 0, 0, 0, 0x3C}), {2}, {boseNoise},
         {}, boseNoise},
        {"no mask", boseButtonState(1, {}), {}, {}, {}, boseVoice},
    };
    for (const auto& c : cases) {
        BoseBench bench(c.state);
        auto device = bench.headphones();
        const auto button = bench.run([&] { return device->button(); });
        // Two checks in one: the exchange worked, and the headset has a button.
        ASSERT_TRUE(button && *button) << c.name;
        EXPECT_EQ((*button)->id, (std::array<std::uint8_t, 2>{0x00, 0x80})) << c.name;
        EXPECT_EQ((*button)->offered, c.offered) << c.name;

        const auto layout = bench.run([&] { return device->inputLayout(); });
        ASSERT_TRUE(layout && *layout) << c.name;
        const InputLayout& l = **layout;
        EXPECT_EQ(l.choices(), c.choices) << c.name;
        EXPECT_EQ(l.editable(), c.editable) << c.name;
        // The single button is modelled as slot 0 in one profile set numbered 0. The table and the
        // assignments below use the same two numbers.
        EXPECT_EQ(l.slots(), std::vector<int>{0});
        EXPECT_EQ(l.sets(), (std::vector<InputSet>{InputSet{0, InputSet::Kind::profile, 1}}));
        EXPECT_EQ(l.activeSet(), 0);
        EXPECT_EQ(l.labels(), (std::map<int, SlotName>{{0, SlotName{SlotLabel::action}}}));
        EXPECT_TRUE(l.isAccessible());
        EXPECT_FALSE(l.isSoftware());
        EXPECT_TRUE(l.allowsModifiers());

        // The entry comes from the current code and not from the choices, so code 48 appears here
        // although it cannot be picked.
        EXPECT_EQ(bench.run([&] { return device->inputTable(0); }),
                  (InputTable{0, {InputEntry{0, c.shown}}}))
            << c.name;
    }
}

// A refused button function and a reply that stops after the two id bytes count alike as having no
// button. The layout is then a successful empty result, while reading the table gives notSupported
// and assigning gives invalidValue.
TEST(BoseButton, WithoutAButtonThereIsNoLayout) {
    for (const bool isAbsent : {true, false}) {
        BoseBench bench;
        if (isAbsent)
            bench.headset->setError(1, 9, 3);
        else
            bench.headset->setReply(1, 9, Bytes{0x00, 0x80});
        auto device = bench.headphones();
        const auto layout = bench.run([&] { return device->inputLayout(); });
        ASSERT_TRUE(layout);
        EXPECT_EQ(*layout, std::nullopt);
        EXPECT_EQ(bench.run([&] { return device->inputTable(0); }),
                  fail(PeripheralError::notSupported));
        EXPECT_EQ(bench.run([&] { return device->setInput({0, boseNoise}, 0); }),
                  fail(PeripheralError::invalidValue));
    }
    BoseBench bench;
    auto device = bench.headphones();
    // Called outside bench.run because a set other than 0 has to be turned down without talking to
    // the headset; the empty request list confirms it.
    EXPECT_EQ(device->inputTable(1), fail(PeripheralError::notSupported));
    EXPECT_TRUE(bench.headset->requests().empty());
}

// An assignment has to pass two tests before anything is written: the action must have a code of
// its own, and the mask must offer that code.
TEST(BoseButton, AssignsAnOfferedActionWithTheExactBytes) {
    struct Case {
        std::string name;
        BoseHeadsetEmulator::State state;
        InputEntry entry;
        int set;
        Status expected;
        std::vector<Bytes> writes;
    };
    // The payload is the button id 00 80 followed by the new code, so its length is 03. Voice
    // assistant is code 1, which mask 04 does not contain. The media key is refused even though
    // code 4 is displayed as that very action, because it is no device action.
    const std::vector<Case> cases{
        {"noise cycle on 00 80 01 06", boseButtonState(1, {0x06}), {0, boseNoise}, 0, ok(),
         {{0x01, 0x09, 0x02, 0x03, 0x00, 0x80, 0x02}}},
        {"the voice assistant back", boseButtonState(2, {0x06}), {0, boseVoice}, 0, ok(),
         {{0x01, 0x09, 0x02, 0x03, 0x00, 0x80, 0x01}}},
        {"an action not offered", boseButtonState(4, {0x04}), {0, boseVoice}, 0,
         fail(PeripheralError::invalidValue), {}},
        {"not a device action", boseButtonState(1, {0x06}), {0, InputAction::media(0xCD)}, 0,
         fail(PeripheralError::invalidValue), {}},
    };
    for (const auto& c : cases) {
        BoseBench bench(c.state);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->setInput(c.entry, c.set); }), c.expected)
            << c.name;
        EXPECT_EQ(bench.writes(), c.writes) << c.name;
    }

    // Another set or slot is refused before any exchange.
    BoseBench bench;
    auto device = bench.headphones();
    EXPECT_EQ(device->setInput({0, boseNoise}, 1), fail(PeripheralError::invalidValue));
    EXPECT_EQ(device->setInput({1, boseNoise}, 0), fail(PeripheralError::invalidValue));
    EXPECT_TRUE(bench.headset->requests().empty());

    // The batch goes through the same write.
    const auto batch = bench.run([&] { return device->setInputs({{0, boseNoise}}, 0); });
    // The emulator starts with code 1 and the refused calls above sent nothing, so the 2 below can
    // come from the batch alone.
    ASSERT_TRUE(batch);
    EXPECT_EQ(bench.headset->state().buttonAction, 2);
}

// A rewrite reads a setting and sends the same value again, which tests that writing works without
// changing what the user has set. The expected frames therefore carry the emulator's own values.
TEST(BoseRewrite, WritesTheCurrentValueBack) {
    // Built from the emulator's default name, so that the expected length byte and text follow if
    // that default changes.
    const Bytes nameRequest = [] {
        const std::string name = BoseHeadsetEmulator::State().name;
        Bytes request{0x01, 0x02, 0x02, static_cast<std::uint8_t>(name.size())};
        request.insert(request.end(), name.begin(), name.end());
        return request;
    }();
    struct Case {
        std::string name;
        Stored key;
        // Minutes until switch-off, as stored by the emulator. The cases about other settings use
        // 20.
        std::uint8_t autoOff;
        std::optional<std::pair<std::uint8_t, Bytes>> reply;  // a function's reply, replaced
        Status expected;
        std::vector<Bytes> writes;
    };
    // Switch-off goes out as one byte of minutes: 20 is 14, and 00 means never, which is addressed
    // by its own key, powerActive. Prompts and language share a byte, so both keys send the same
    // 21. A value that could not be written back as a valid setting, such as 30 minutes, an empty
    // name or a sidetone without its level byte, is notSupported and leaves the write list empty.
    const std::vector<Case> cases{
        {"switch-off 20 minutes", Stored::power(PowerSetting::powerOff), 20, std::nullopt, ok(),
         {{0x01, 0x04, 0x02, 0x01, 0x14}}},
        {"switch-off never", Stored::powerActive(PowerSetting::powerOff), 0, std::nullopt, ok(),
         {{0x01, 0x04, 0x02, 0x01, 0x00}}},
        {"switch-off 30 minutes is no standard time", Stored::power(PowerSetting::powerOff), 0x1E,
         std::nullopt, fail(PeripheralError::notSupported), {}},
        {"another power setting", Stored::power(PowerSetting::idle), 20, std::nullopt,
         fail(PeripheralError::notSupported), {}},
        {"noise", Stored::audio(AudioSetting::noiseCancelling), 20, std::nullopt, ok(),
         {{0x01, 0x06, 0x02, 0x01, 0x01}}},
        {"prompts", Stored::audio(AudioSetting::voicePrompts), 20, std::nullopt, ok(),
         {{0x01, 0x03, 0x02, 0x01, 0x21}}},
        {"prompt language", Stored::audio(AudioSetting::promptLanguage), 20, std::nullopt, ok(),
         {{0x01, 0x03, 0x02, 0x01, 0x21}}},
        {"sidetone", Stored::audio(AudioSetting::sidetone), 20, std::nullopt, ok(),
         {{0x01, 0x0B, 0x02, 0x02, 0x01, 0x02}}},
        {"button", Stored::inputs, 20, std::nullopt, ok(),
         {{0x01, 0x09, 0x02, 0x03, 0x00, 0x80, 0x01}}},
        {"name", Stored::deviceName, 20, std::nullopt, ok(), {nameRequest}},
        {"an empty name 00", Stored::deviceName, 20, std::pair{std::uint8_t{2}, Bytes{0x00}},
         fail(PeripheralError::notSupported), {}},
        {"a short sidetone", Stored::audio(AudioSetting::sidetone), 20,
         std::pair{std::uint8_t{11}, Bytes{0x01}}, fail(PeripheralError::notSupported), {}},
    };
    for (const auto& c : cases) {
        BoseHeadsetEmulator::State state;
        state.autoOff = c.autoOff;
        BoseBench bench(state);
        // The replaced function is in block 1, like the settings in this table, so a case names
        // the function alone.
        if (c.reply) bench.headset->setReply(1, c.reply->first, c.reply->second);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->rewrite(c.key); }), c.expected) << c.name;
        EXPECT_EQ(bench.writes(), c.writes) << c.name;
    }
}

TEST(BoseRewrite, RefusesOtherKeysWithoutAnExchangeAndChecksTheReadBack) {
    BoseBench bench;
    auto device = bench.headphones();
    // Keys this driver does not handle are refused up front, which is why these calls need no
    // bench.run.
    EXPECT_EQ(device->rewrite(Stored::rate), fail(PeripheralError::notSupported));
    EXPECT_EQ(device->rewrite(Stored::brightness), fail(PeripheralError::notSupported));
    EXPECT_TRUE(bench.headset->requests().empty());
    EXPECT_TRUE(device->probeRevisions().empty());

    // A missing function fails as the read did.
    bench.headset->setError(1, 6, 4);
    EXPECT_EQ(bench.run([&] { return device->rewrite(Stored::audio(AudioSetting::noiseCancelling)); }),
              fail(PeripheralError::notSupported));

    // Asked to stop, each refusal before any write says that nothing was sent: a stopped probe
    // ends at once.
    std::stop_source stop;
    stop.request_stop();
    // Both keys gave notSupported above, and the error on the noise function is still in place.
    // With the stop requested the same refusals have to turn into cancelled, whether they come
    // before an exchange or from one.
    for (const Stored& key : {Stored::brightness, Stored::audio(AudioSetting::noiseCancelling)}) {
        EXPECT_EQ(bench.run([&] {
            // The token is not passed to rewrite, so this object has to be a named local that
            // lives until the call returns.
            const JobCancellation job(stop.get_token());
            return device->rewrite(key);
        }),
                  fail(PeripheralError::cancelled))
            << key.name();
    }
    EXPECT_TRUE(bench.writes().empty());

    // Stored clamped: the read-back differs from what was read before.
    BoseHeadsetEmulator::State state;
    // Starting from 3 makes the clamp visible: 3 is read and written back, the headset stores 1,
    // and the read-back differs. The default level 1 would pass through the clamp unchanged.
    state.noise = 3;
    BoseBench clamped(state);
    clamped.headset->setClampsTo(1);
    auto other = clamped.headphones();
    EXPECT_EQ(clamped.run(
                  [&] { return other->rewrite(Stored::audio(AudioSetting::noiseCancelling)); }),
              fail(PeripheralError::unverified));
}
