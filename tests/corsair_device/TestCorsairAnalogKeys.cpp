/*
 * Checks how a keyboard's analog key settings are read from and written to the files of an
 * emulated device. Each test opens a preset, calls the keyboard object and then compares the
 * device's files, often byte by byte, with what the call should have left there. Actuation points,
 * release points and rapid trigger values sit in three separate files with one entry per key, so a
 * single call may have to keep two of them in step. The refusal tests rely on everything being
 * checked before the first write: after an error the files must be unchanged.
 */
#include <gtest/gtest.h>

#include "CorsairDeviceFixture.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

class CorsairAnalogKeysTest : public CorsairDeviceFixture {};

TEST_F(CorsairAnalogKeysTest, StateWithAndWithoutATriggerFile) {
    auto& keyboard = open(CorsairPresets::clipper());
    auto state = keyboard.analogKeysState();
    ASSERT_TRUE(state) << toText(state.error());
    ASSERT_TRUE(*state);
    EXPECT_EQ((*state)->travel, Travel(20, RapidTrigger(true, 5, 7)));
    EXPECT_EQ((*state)->isContinuous, true);
    EXPECT_FALSE((*state)->snapTap);
    EXPECT_EQ((*state)->keys, (std::vector<int>{0x10, 0x11, 0x12}));
    EXPECT_EQ((*state)->actuation, (ClosedRange{2, 38}));
    EXPECT_EQ((*state)->sensitivity, (ClosedRange{1, 10}));
    EXPECT_EQ((*state)->profile, 1);
    // No actuation point is reported for 0x12, the key that cannot be adjusted, though its trigger
    // values are still given.
    EXPECT_EQ(keyboard.keyTravel(0x12), Travel(std::nullopt, RapidTrigger(false, 5, 5)));

    auto& plain = open(CorsairPresets::clipper(false));
    state = plain.analogKeysState();
    ASSERT_TRUE(state) << toText(state.error());
    ASSERT_TRUE(*state);
    // Without a trigger file the travel is the actuation point alone.
    EXPECT_EQ((*state)->travel, Travel(20));
    EXPECT_FALSE((*state)->isContinuous);
}

TEST_F(CorsairAnalogKeysTest, WritesTheTravelFiles) {
    auto& keyboard = open(CorsairPresets::clipper());
    ASSERT_TRUE(keyboard.setActuation(30, std::vector<int>{0x10, 0x11}, 1));
    // After two leading bytes and the number of entries, each entry holds a key, a flag and its
    // point. 30 is 0x1E for the two keys named; 0x12 keeps its 0x0A.
    EXPECT_EQ(device->files().at(CorsairPresets::actuationFile),
              (Bytes{0x30, 0x00, 0x03, 0x10, 0x01, 0x1E, 0x11, 0x01, 0x1E, 0x12, 0x00, 0x0A}));
    // Release points follow one tenth above.
    EXPECT_EQ(device->files().at(CorsairPresets::releaseFile),
              (Bytes{0x30, 0x00, 0x03, 0x10, 0x01, 0x1D, 0x11, 0x01, 0x1D, 0x12, 0x00, 0x09}));
    ASSERT_TRUE(keyboard.setRapidTrigger(RapidTrigger(true, 4), std::vector<int>{0x10}, 1));
    // Entries have five bytes here: key, flags, a zero and two sensitivities. Only 4 was given, so
    // it serves for both; 0x11 was not named and keeps 5 and 7.
    EXPECT_EQ(device->files().at(CorsairPresets::triggerFile),
              (Bytes{0x36, 0x00, 0x03, 0x10, 0x03, 0x00, 0x04, 0x04, 0x11, 0x03, 0x00, 0x05, 0x07,
                     0x12, 0x00, 0x00, 0x05, 0x05}));
    ASSERT_TRUE(keyboard.setContinuousRapidTrigger(false, std::nullopt));
    // Offset 4 holds the flags of key 0x10: 0x03 loses the bit 0x02 for continuous and stays on
    // with 0x01. Offset 14 belongs to 0x12, which was off and stays off.
    EXPECT_EQ(device->files().at(CorsairPresets::triggerFile)[4], 0x01);
    EXPECT_EQ(device->files().at(CorsairPresets::triggerFile)[14], 0x00);
    // No journal may remain once the writes are done, while the saved original stays.
    EXPECT_FALSE(unit(0x2B31).journal("journal"));
    EXPECT_TRUE(unit(0x2B31).original("0-110"));
}

TEST_F(CorsairAnalogKeysTest, RefusalsWriteNothing) {
    using Write = std::function<Status(CorsairPeripheral&)>;
    struct Case {
        std::string name;
        bool hasTrigger;
        Write write;
        PeripheralError error;
        bool isSilent;  // refused before any device traffic
    };
    // The silent cases break rules that hold without asking the device, such as an actuation
    // outside 2 to 38. The others depend on its files or its active profile. A request for every
    // key fails as a whole when one of them cannot be adjusted.
    const std::vector<Case> cases{
        {"actuation 1", true, [](auto& k) { return k.setActuation(1, std::nullopt, 1); },
         PeripheralError::invalidValue, true},
        {"actuation 39", true, [](auto& k) { return k.setActuation(39, std::nullopt, 1); },
         PeripheralError::invalidValue, true},
        {"sensitivity 11", true,
         [](auto& k) { return k.setRapidTrigger(RapidTrigger(true, 11), std::nullopt, 1); },
         PeripheralError::invalidValue, true},
        {"release sensitivity 0", true,
         [](auto& k) { return k.setRapidTrigger(RapidTrigger(true, 4, 0), std::nullopt, 1); },
         PeripheralError::invalidValue, true},
        {"snap tap", true,
         [](auto& k) {
             return k.setSnapTap(*SnapTap::make(true, std::vector<int>{1, 2}), 1);
         },
         PeripheralError::notSupported, true},
        {"profile 2 while 1 is active", true,
         [](auto& k) { return k.setActuation(20, std::nullopt, 2); }, PeripheralError::stale,
         false},
        {"a key that is not adjustable", true,
         [](auto& k) { return k.setActuation(15, std::vector<int>{0x12}, 1); },
         PeripheralError::invalidValue, false},
        {"every key, one not adjustable", true,
         [](auto& k) { return k.setActuation(15, std::nullopt, std::nullopt); },
         PeripheralError::invalidValue, false},
        {"no trigger file", false,
         [](auto& k) { return k.setRapidTrigger(RapidTrigger(true, 4), std::nullopt, 1); },
         PeripheralError::invalidValue, false},
        {"a key the trigger file lacks", true,
         [](auto& k) {
             return k.setRapidTrigger(RapidTrigger(true, 4), std::vector<int>{0x20}, 1);
         },
         PeripheralError::invalidValue, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& keyboard = open(CorsairPresets::clipper(c.hasTrigger));
        // `auto` makes a copy, so later changes on the device cannot alter what is compared.
        const auto before = device->files();
        EXPECT_EQ(c.write(keyboard), fail(c.error));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(device->files(), before);
        if (c.isSilent) {
            EXPECT_TRUE(device->requests().empty());
        }
    }
}

TEST_F(CorsairAnalogKeysTest, AnUnsoundReleaseFileIsAnInvalidResponse) {
    auto config = CorsairPresets::clipper();
    config.files[CorsairPresets::releaseFile].pop_back();  // one byte short of its entries
    auto& keyboard = open(config);
    // The damage is in the release file, yet the actuation file must stay untouched too. Writing
    // one before checking the other would leave the two disagreeing.
    EXPECT_EQ(keyboard.setActuation(25, std::vector<int>{0x10}, 1),
              fail(PeripheralError::invalidResponse));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), config.files);
}

}  // namespace cobaltine::corsair
