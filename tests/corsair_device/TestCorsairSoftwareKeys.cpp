/*
 * Checks how a keyboard's layout property and keys file become the key arrangement that the driver
 * offers for remapping in software. Each test alters a preset before opening it and then compares
 * the answer with a table drawing or with StandardKeyboard::arrangement. A known model gets its
 * drawing from the table, while an unknown one has its keys deduced from the codes in the active
 * profile's keys file. The answers are nested: the outer level says whether the reading worked,
 * the inner one whether there is anything to offer.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "CorsairDeviceFixture.h"
#include "corsair_device/files/CorsairKeyboards.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/input/StandardKeyboard.h"

namespace cobaltine::corsair {

namespace {

constexpr std::uint16_t softwareKeysLayout = 0x0041;
constexpr std::uint16_t softwareKeysProduct = 0x0012;
// A keyboard product the model table does not know.
constexpr std::uint32_t unknownKeyboard = 0x2B99;
// The profile file offset of the assignments file id.
constexpr std::size_t softwareKeysAssignmentsOffset = 6;

// A keys file holding exactly `codes`.
Bytes keysFileOf(const std::vector<int>& codes) {
    // Two leading zero bytes, then one byte for each code from 0 to 120, where 1 means present.
    // Code 4 therefore lands at index 6. A code above 120 would write past the end of the buffer.
    Bytes bytes{0, 0};
    bytes.resize(2 + 121, 0);
    for (const int code : codes)
        bytes[2 + static_cast<std::size_t>(code)] = 0x01;
    return bytes;
}

// Every letter, the digits, Return and Space, and the codes given.
std::vector<int> lettersWith(std::vector<int> extra, int leftOut = 0) {
    // Codes 4 to 29 are the letters A to Z in USB HID order, 30 to 39 the digits, 40 Return and 44
    // Space. The default `leftOut` of 0 lies outside the loop, so it drops nothing.
    std::vector<int> codes;
    for (int code = 4; code <= 40; ++code)
        if (code != leftOut) codes.push_back(code);
    codes.push_back(44);
    codes.insert(codes.end(), extra.begin(), extra.end());
    return codes;
}

}  // namespace

class CorsairSoftwareKeysTest : public CorsairDeviceFixture {
  protected:
    // A keyboard the table does not know, its active profile's keys file holding `codes`.
    static Config unknownKeyboardWith(const std::vector<int>& codes,
                                      std::optional<std::uint32_t> layout = 1) {
        // Starts from a known keyboard so that the remaining properties and files are complete,
        // then changes the product so that the table lookup fails and the keys must be deduced.
        auto config = CorsairPresets::model(0x2B31, true);
        config.peripheral[softwareKeysProduct] = unknownKeyboard;
        if (layout)
            config.peripheral[softwareKeysLayout] = *layout;
        else
            config.peripheral.erase(softwareKeysLayout);
        config.files[CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::keysPart] =
            keysFileOf(codes);
        return config;
    }
    // The K65 PLUS with profiles that have no assignments file: its keys are remapped in
    // software.
    static Config softwareK65() {
        auto config = CorsairPresets::model(0x2B11, true);
        for (int index = 0; index < CorsairPresets::factoryProfiles; ++index) {
            // A reference into the config, so the two zeros below change the stored file itself.
            // They clear both bytes of the assignments file id in each factory profile; the file
            // must already be at least 8 bytes long.
            Bytes& profile = config.files[static_cast<std::uint16_t>(
                CorsairFactoryFiles::firstProfileFile + index * CorsairFactoryFiles::filesPerProfile)];
            profile[softwareKeysAssignmentsOffset] = 0;
            profile[softwareKeysAssignmentsOffset + 1] = 0;
        }
        return config;
    }
};

TEST_F(CorsairSoftwareKeysTest, DeclaredLayoutByteTable) {
    struct Case {
        std::optional<std::uint32_t> layout;
        std::optional<bool> declared;
    };
    // Only 1 and 2 declare a layout. 3, 0 and a missing property are successful readings that
    // declare nothing.
    for (const Case& row : std::vector<Case>{{1, false}, {2, true}, {3, std::nullopt},
                                             {0, std::nullopt}, {std::nullopt, std::nullopt}}) {
        auto config = CorsairPresets::model(0x2B31, true);
        if (row.layout)
            config.peripheral[softwareKeysLayout] = *row.layout;
        else
            config.peripheral.erase(softwareKeysLayout);
        auto declared = open(config).declaredISO();
        ASSERT_TRUE(declared);
        // 999 merely labels the row without a layout in a failure message.
        EXPECT_EQ(*declared, row.declared) << (row.layout ? *row.layout : 999U);
    }
}

TEST_F(CorsairSoftwareKeysTest, OwnKeysGiveNoSoftwareKeysAndTheTableDrawingOtherwise) {
    // A successful answer with nothing inside: this keyboard needs no software keys.
    auto clipper = open(CorsairPresets::model(0x2B31, true)).softwareKeys();
    ASSERT_TRUE(clipper);
    EXPECT_FALSE(*clipper);

    auto k65 = open(softwareK65()).softwareKeys();
    ASSERT_TRUE(k65);
    ASSERT_TRUE(*k65);
    EXPECT_EQ(**k65, CorsairKeyboards::k65PlusUK());

    // With the factory assignments file the K65 remaps its keys on the device.
    auto onDevice = open(CorsairPresets::model(0x2B11, true)).softwareKeys();
    ASSERT_TRUE(onDevice);
    EXPECT_FALSE(*onDevice);
}

TEST_F(CorsairSoftwareKeysTest, DeducedKeysTurnModifierSlotsIntoUsages) {
    // 105 and 110 are modifier slots, 119 below their HID usages: 105 + 119 = 0xE0 and 110 + 119 =
    // 0xE5. For 120 the same sum would be 0xEF, past the last modifier 0xE7, and no cap may come
    // of it.
    auto& peripheral = open(unknownKeyboardWith(lettersWith({105, 110, 120}), 2));
    auto deduced = peripheral.softwareKeys();
    ASSERT_TRUE(deduced);
    ASSERT_TRUE(*deduced);
    std::set<int> usages;
    for (int code = 4; code <= 40; ++code)
        usages.insert(code);
    usages.insert({44, 0xE0, 0xE5});
    // Layout 2 arrives here as the `true` argument; the test with an unreadable layout passes
    // nullopt in its place.
    EXPECT_EQ(**deduced, StandardKeyboard::arrangement(usages, true, false));
    const auto& caps = (*deduced)->caps;
    // The raw slot numbers must not survive beside the usages they were turned into.
    EXPECT_FALSE(caps.contains(105));
    EXPECT_FALSE(caps.contains(120));
}

TEST_F(CorsairSoftwareKeysTest, NoDeducedKeysWithoutEveryLetter) {
    // 29 is Z. One missing letter is enough to deduce nothing, and that is still a successful
    // answer, not an error.
    auto withoutZ = open(unknownKeyboardWith(lettersWith({}, 29))).deducedKeys();
    ASSERT_TRUE(withoutZ);
    EXPECT_FALSE(*withoutZ);
    auto noKeys = open(unknownKeyboardWith({})).deducedKeys();
    ASSERT_TRUE(noKeys);
    EXPECT_FALSE(*noKeys);
}

TEST_F(CorsairSoftwareKeysTest, AnUnreadableLayoutStillDeducesKeys) {
    auto& peripheral = open(unknownKeyboardWith(lettersWith({}), std::nullopt));
    // The device still answers the Windows-key lock, so it is taken as a keyboard.
    auto deduced = peripheral.deducedKeys();
    ASSERT_TRUE(deduced);
    ASSERT_TRUE(*deduced);
    std::set<int> usages;
    for (int code = 4; code <= 40; ++code)
        usages.insert(code);
    // No modifier slots were added, so Space is the only usage outside the loop's range.
    usages.insert(44);
    EXPECT_EQ(**deduced, StandardKeyboard::arrangement(usages, std::nullopt, false));
}

}  // namespace cobaltine::corsair
