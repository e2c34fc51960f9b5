// Analog keys of the channel against an emulated analog keyboard: the key and range checks, the
// profile check, the readings, and the profile-wide switches.
#include <functional>

#include <gtest/gtest.h>

#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;
using Keys = std::optional<std::vector<int>>;
using Write = std::function<Status(Channel&)>;

// Wraps the keys in an optional that holds a value even when the list is empty. That keeps "no
// key", which is refused, apart from std::nullopt, which stands for every key.
Keys listed(std::vector<int> keys) {
    return keys;
}

constexpr int keypadKey = 0x5A;  // not an analog key of a tenkeyless keyboard

// Profile 2 has to be stored here, so that a refusal is about it not being active rather than not
// existing.
Model keyboardWithTwoProfiles() {
    Model model = Model::analogKeyboard();
    model.storedProfiles = {1, 2};
    return model;
}

TEST(ChannelAnalogKeys, RefusedArgumentsSendNothing) {
    struct Case {
        std::string name;
        // Two layers tell three cases apart: an empty outer optional keeps the model's own id, an
        // empty inner one gives the channel no product id, and a number would replace it.
        std::optional<std::optional<int>> productID;  // none: the model's own
        Write write;
    };
    // The type matters. As an optional int, this fills the outer layer with an empty inner one,
    // whereas a bare std::nullopt in the table leaves the outer layer empty.
    const std::optional<int> withoutModel = std::nullopt;
    // The pair itself can be made, because only the channel knows that the second key has no
    // travel on this keyboard.
    const auto on = *SnapTap::make(true, std::vector{0x1F, keypadKey});
    // The actuation range depends on the model: 0 and 41 are refused even without one, and the
    // known model already stops at 28. Key lists must be non-empty, free of duplicates and made up
    // of analog keys.
    const std::vector<Case> cases{
        {"actuation 0 without a model", withoutModel,
         [](Channel& c) { return c.setActuation(0, std::nullopt, std::nullopt); }},
        {"actuation 41 without a model", withoutModel,
         [](Channel& c) { return c.setActuation(41, std::nullopt, std::nullopt); }},
        {"actuation 29 on a model up to 28", std::nullopt,
         [](Channel& c) { return c.setActuation(29, std::nullopt, std::nullopt); }},
        {"no key", std::nullopt, [](Channel& c) { return c.setActuation(10, listed({}), 1); }},
        {"a key twice", std::nullopt,
         [](Channel& c) {
             return c.setActuation(10, listed({0x1F, 0x1F}), 1);
         }},
        {"key 256", std::nullopt, [](Channel& c) { return c.setActuation(10, listed({256}), 1); }},
        {"key -1", std::nullopt, [](Channel& c) { return c.setActuation(10, listed({-1}), 1); }},
        {"a key without travel", std::nullopt,
         [](Channel& c) {
             return c.setActuation(10, listed({0x1F, keypadKey}), 1);
         }},
        {"rapid trigger 11", std::nullopt,
         [](Channel& c) { return c.setRapidTrigger(RapidTrigger(true, 11), std::nullopt, 1); }},
        {"rapid trigger 0", std::nullopt,
         [](Channel& c) { return c.setRapidTrigger(RapidTrigger(true, 0), std::nullopt, 1); }},
        {"a snap-tap key without travel", std::nullopt,
         [on](Channel& c) { return c.setSnapTap(on, std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel keyboard(Model::analogKeyboard(), c.productID);
        EXPECT_EQ(c.write(keyboard.channel), fail(PeripheralError::invalidValue));
        // An empty request record shows that the check comes before any traffic, even before
        // reading the active profile.
        EXPECT_TRUE(keyboard.device->requests().empty());
    }
    EmulatedChannel keyboard(Model::analogKeyboard());
    // Reading a key's travel applies the same key check as the writes, for a key that is not
    // analog and for a number beyond a byte.
    EXPECT_EQ(keyboard.channel.keyTravel(keypadKey).error(), PeripheralError::invalidValue);
    EXPECT_EQ(keyboard.channel.keyTravel(300).error(), PeripheralError::invalidValue);
    EXPECT_TRUE(keyboard.device->requests().empty());
}

TEST(ChannelAnalogKeys, AProfileOtherThanTheActiveOneIsStale) {
    // Even switching off, which would change nothing, is refused for the wrong profile.
    const auto off = *SnapTap::make(false, std::nullopt);
    const std::vector<std::pair<std::string, Write>> cases{
        {"actuation", [](Channel& c) { return c.setActuation(10, std::nullopt, 2); }},
        {"rapid trigger",
         [](Channel& c) { return c.setRapidTrigger(RapidTrigger(true, 2), listed({0x1F}), 2); }},
        {"continuous rapid trigger",
         [](Channel& c) { return c.setContinuousRapidTrigger(true, 2); }},
        {"snap tap", [off](Channel& c) { return c.setSnapTap(off, 2); }},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        EmulatedChannel keyboard(keyboardWithTwoProfiles());
        EXPECT_EQ(write(keyboard.channel), fail(PeripheralError::stale));
        EXPECT_EQ(keyboard.device->writeCount(), 0);
        // Not even the current values were read: the profile check comes before the batch reads
        // 0x99 for actuation and 0x9A for rapid trigger.
        EXPECT_EQ(keyboard.requestsOf(0x02, 0x99) + keyboard.requestsOf(0x02, 0x9A), 0);
    }
}

TEST(ChannelAnalogKeys, AnUnchangedRequestOnlyReadsTheBatches) {
    struct Case {
        std::string name;
        Write write;
        std::uint8_t readID;
        int reads;
    };
    // The values asked for are the ones the keyboard starts with, actuation 15 and rapid trigger
    // off at 3, so nothing is left to write. The number of reads follows the keys: all of them
    // take six batches, 0x1F alone takes one, and 0x6E and 0x81 lie in two different ones.
    const std::vector<Case> cases{
        {"every key's actuation", [](Channel& c) { return c.setActuation(15, std::nullopt, 1); },
         0x99, 6},
        {"one key's actuation",
         [](Channel& c) { return c.setActuation(15, listed({0x1F}), std::nullopt); }, 0x99, 1},
        // The release distance is neither checked nor sent.
        {"rapid trigger with any release",
         [](Channel& c) {
             return c.setRapidTrigger(RapidTrigger(false, 3, 250), listed({0x6E, 0x81}), 1);
         },
         0x9A, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel keyboard(Model::analogKeyboard());
        EXPECT_EQ(c.write(keyboard.channel), ok());
        EXPECT_EQ(keyboard.requestsOf(0x02, c.readID), c.reads);
        // A count of zero shows that the values read are compared with the request before anything
        // is written.
        EXPECT_EQ(keyboard.device->writeCount(), 0);
    }
}

TEST(ChannelAnalogKeys, TheStateHoldsTheReferenceKeyAndTheSwitches) {
    // Each value differs from the keyboard's default, so a state filled with defaults would not
    // pass.
    Model model = Model::analogKeyboard();
    model.storedProfiles = {1, 2};
    model.activeProfile = 2;
    model.actuationTenths = 12;
    model.isRapidTriggerOn = true;
    model.rapidTriggerTenths = 4;
    EmulatedChannel keyboard(model);
    const auto state = keyboard.channel.analogKeysState();
    // The outer layer says whether the reading worked, the inner one whether the device has analog
    // keys at all. Both must hold before the double dereference below.
    ASSERT_TRUE(state.has_value() && state->has_value());
    const AnalogKeysState& keys = **state;
    EXPECT_EQ(keys.travel, Travel(12, RapidTrigger(true, 4)));
    EXPECT_EQ(keys.isContinuous, false);
    EXPECT_EQ(keys.snapTap, SnapTap::make(false, std::nullopt));
    // The range comes from the model and is the one that made an actuation of 29 fail above.
    EXPECT_EQ(keys.actuation, (ClosedRange{1, 28}));
    EXPECT_EQ(keys.sensitivity, (ClosedRange{1, 10}));
    EXPECT_EQ(keys.keys.size(), 89U);
    EXPECT_EQ(keys.keys.front(), 0x6E);
    // The state names the profile its values belong to, here the active one, and the channel's
    // store has to agree with it.
    EXPECT_EQ(keys.profile, 2);
    EXPECT_EQ(keyboard.channel.store(), 2);

    // Without the switches the settings leave them out.
    Model plain = Model::analogKeyboard();
    // Taking both commands away makes the keyboard one that does not know the switches. The
    // settings then still succeed, with the travel filled in and the two switches empty.
    plain.commands.erase({0x02, 0xA0});
    plain.commands.erase({0x02, 0xA1});
    EmulatedChannel older(plain);
    const auto settings = older.channel.keyboardSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(*settings,
              (KeyboardSettings{Travel(15, RapidTrigger(false, 3)), std::nullopt, std::nullopt}));
}

TEST(ChannelAnalogKeys, AMouseHasNoAnalogKeysAndIsNotAsked) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    const auto state = mouse.channel.analogKeysState();
    ASSERT_TRUE(state.has_value());
    // A success with nothing inside, not an error. The empty request record below shows that this
    // was decided without asking the device.
    EXPECT_FALSE(state->has_value());
    EXPECT_TRUE(mouse.device->requests().empty());
}

TEST(ChannelAnalogKeys, TheSwitchesAreWrittenToTheActiveProfileAndReadBack) {
    const auto pair = *SnapTap::make(true, std::vector{0x1F, 0x21});
    const auto off = *SnapTap::make(false, std::nullopt);
    struct Case {
        std::string name;
        Write write;
        RazerEmulator::Faults faults;
        Setting setting;
        // The stored bytes are the profile, the switch and, for snap tap, the two keys. 02 01 1F
        // 21 is therefore profile 2, on, with keys 0x1F and 0x21; without a pair both key bytes
        // are zero.
        Bytes kept;
    };
    const std::vector<Case> cases{
        {"continuous on",
         [](Channel& c) { return c.setContinuousRapidTrigger(true, 2); },
         {},
         Setting::continuousRapidTrigger,
         {0x02, 0x01}},
        {"snap tap on a pair",
         [pair](Channel& c) { return c.setSnapTap(pair, std::nullopt); },
         {},
         Setting::snapTap,
         {0x02, 0x01, 0x1F, 0x21}},
        {"snap tap off without a pair",
         [off](Channel& c) { return c.setSnapTap(off, 2); },
         {},
         Setting::snapTap,
         {0x02, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = keyboardWithTwoProfiles();
        // With profile 2 active, naming it is valid, and leaving the profile out has to lead to
        // the same one.
        model.activeProfile = 2;
        EmulatedChannel keyboard(model);
        EXPECT_EQ(c.write(keyboard.channel), ok());
        EXPECT_EQ(keyboard.device->stored(c.setting, {2}), c.kept);
        // Byte 1 is the switch, so profile 1 must still be off after the write to profile 2.
        EXPECT_EQ(keyboard.device->stored(c.setting, {1}).value()[1], 0x00);

        // A second keyboard is needed because the first already holds the new value. This one does
        // not store the setting, so reading back gives the old value and the write ends as
        // unverified.
        EmulatedChannel forgetful(model);
        forgetful.device->setFaults({.notStored = {c.setting}});
        const Status result = c.write(forgetful.channel);
        // Switching snap tap off is what the device holds already.
        EXPECT_EQ(result, c.kept[1] == 0 ? ok() : fail(PeripheralError::unverified));
    }
}

}  // namespace
}  // namespace cobaltine::razer
