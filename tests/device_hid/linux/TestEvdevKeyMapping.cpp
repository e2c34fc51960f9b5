#include <gtest/gtest.h>

#include <functional>

#include "device_hid/linux/EvdevDevices.h"
#include "device_hid/linux/EvdevKeyMapping.h"
#include "device_hid/linux/HidKeyCodes.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr HIDUsage keyboardUsage{0x01, 0x06};
constexpr HIDUsage pointerUsage{0x01, 0x02};

constexpr std::uint64_t key(std::uint64_t usage) {
    return 0x7'0000'0000 | usage;
}
constexpr std::uint64_t consumerKey(std::uint64_t usage) {
    return 0xC'0000'0000 | usage;
}
constexpr std::uint64_t A = key(0x04), B = key(0x05), C = key(0x06);

using Codes = std::map<std::uint32_t, std::uint32_t>;

DeviceCandidate candidate(std::int64_t location) {
    return {.location = location,
            .vendorID = EvdevDevices::vendorID,
            .productID = EvdevDevices::productID};
}

Codes standard() {
    return EvdevDevices::standardKeys().codes;
}

Codes with(Codes codes, std::uint32_t scancode, std::uint32_t code) {
    codes[scancode] = code;
    return codes;
}

}  // namespace

TEST(HidKeyCodes, KeyboardAndConsumerUsagesHaveTheirKeyCodes) {
    const std::vector<std::pair<std::uint64_t, std::optional<std::uint16_t>>> cases{
        {key(0x04), KEY_A},
        {key(0x1D), KEY_Z},
        {key(0x1E), KEY_1},
        {key(0x27), KEY_0},
        {key(0x28), KEY_ENTER},
        {key(0x39), KEY_CAPSLOCK},
        {key(0x45), KEY_F12},
        {key(0x46), KEY_SYSRQ},
        {key(0x64), KEY_102ND},
        {key(0x73), KEY_F24},
        {key(0xE0), KEY_LEFTCTRL},
        {key(0xE7), KEY_RIGHTMETA},
        {consumerKey(0xCD), KEY_PLAYPAUSE},
        {consumerKey(0xB5), KEY_NEXTSONG},
        {consumerKey(0xE9), KEY_VOLUMEUP},
        {consumerKey(0x6F), KEY_BRIGHTNESSUP},
        {consumerKey(0x192), KEY_CALC},
        {key(0x00), std::nullopt},
        {key(0x01), std::nullopt},
        {key(0xE8), std::nullopt},
        {consumerKey(0x238), std::nullopt},  // AC Pan is a wheel, not a key
        {0x9'0000'0001, std::nullopt},
        {0x7'0001'0004, std::nullopt},
    };
    for (const auto& [usage, code] : cases)
        EXPECT_EQ(HidKeyCodes::keyCode(usage), code) << std::hex << usage;
}

TEST(EvdevKeyMapping, MapsEveryKeyboardAtTheLocationThroughEveryNodeAndPutsBack) {
    EvdevDevices devices;
    const auto first = devices.device("2", 0, keyboardUsage, 2);  // event1, event2
    const auto second = devices.device("2", 1, keyboardUsage, 1);
    const auto mouse = devices.device("2", 2, pointerUsage, 1);
    const auto elsewhere = devices.device("3", 0, keyboardUsage, 1);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
    const DeviceCandidate device = candidate(devices.location(1));

    ASSERT_TRUE(mapping.apply({{A, B}, {consumerKey(0xCD), consumerKey(0xE2)}}, device));
    const Codes mapped = with(with(standard(), 0x70004, KEY_B), 0xC00CD, KEY_MUTE);
    EXPECT_EQ(first->codes, mapped);
    EXPECT_EQ(second->codes, mapped);
    EXPECT_EQ(mouse->codes, standard());
    EXPECT_EQ(elsewhere->codes, standard());
    // Every node of a HID device is told, since each announces only its own keys.
    for (int event : {1, 2, 3}) {
        const std::string path = EvdevDevices::path(event);
        const auto sets = devices.evdev->sets();
        EXPECT_NE(std::find(sets.begin(), sets.end(), FakeEvdev::Set{path, 0x70004, KEY_B}),
                  sets.end())
            << path;
    }
    EXPECT_EQ(devices.evdev->openCount(), 0);

    // A new list puts back what the last one changed, then sets its own.
    ASSERT_TRUE(mapping.apply({{C, A}}, device));
    EXPECT_EQ(first->codes, with(standard(), 0x70006, KEY_A));
    EXPECT_EQ(second->codes, with(standard(), 0x70006, KEY_A));

    // The empty list only puts back.
    ASSERT_TRUE(mapping.apply({}, device));
    EXPECT_EQ(first->codes, standard());
    EXPECT_EQ(second->codes, standard());
}

TEST(EvdevKeyMapping, WithoutAKeyboardAtTheLocationMapsEveryKeyboardOfTheProduct) {
    EvdevDevices devices;
    const auto first = devices.device("2", 0, keyboardUsage, 1);
    const auto second = devices.device("3", 0, keyboardUsage, 1);
    const auto other = devices.device("4", 0, keyboardUsage, 1, EvdevDevices::standardKeys(),
                                      EvdevDevices::productID + 1);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_TRUE(mapping.apply({{A, B}}, candidate(0)));
    EXPECT_EQ(first->codes, with(standard(), 0x70004, KEY_B));
    EXPECT_EQ(second->codes, with(standard(), 0x70004, KEY_B));
    EXPECT_EQ(other->codes, standard());
}

TEST(EvdevKeyMapping, AKeyboardWithoutEventNodesDoesNotBlockTheOthers) {
    EvdevDevices devices;
    (void)devices.device("2", 0, keyboardUsage, 0);  // the kernel made no input device for it
    const auto board = devices.device("2", 1, keyboardUsage, 1);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_TRUE(mapping.apply({{A, B}}, candidate(devices.location(1))));
    EXPECT_EQ(board->codes, with(standard(), 0x70004, KEY_B));
}

TEST(EvdevKeyMapping, ANewListReplacesAndTheEmptyListClearsWhatAnEarlierRunLeft) {
    EvdevDevices devices;
    auto keymap = EvdevDevices::standardKeys();
    keymap.codes[0x70076] = KEY_PROPS;  // a code the kernel chose that no remap sets
    const auto board = devices.device("2", 0, keyboardUsage, 2, keymap);
    const DeviceCandidate device = candidate(devices.location(1));
    {
        // A run that remapped and ended without clearing.
        EvdevKeyMapping crashed(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
        ASSERT_TRUE(crashed.apply({{A, B}, {consumerKey(0xCD), consumerKey(0xE2)}}, device));
    }
    const Codes untouched = with(standard(), 0x70076, KEY_PROPS);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_TRUE(mapping.apply({{C, A}}, device));
    EXPECT_EQ(board->codes, with(untouched, 0x70006, KEY_A));
    ASSERT_TRUE(mapping.apply({}, device));
    EXPECT_EQ(board->codes, untouched);
    // Both nodes were told the default again.
    const auto sets = devices.evdev->sets();
    for (int event : {1, 2})
        EXPECT_NE(std::find(sets.begin(), sets.end(),
                            FakeEvdev::Set{EvdevDevices::path(event), 0xC00CD, KEY_PLAYPAUSE}),
                  sets.end())
            << event;
}

TEST(EvdevKeyMapping, RefusalsLeaveEveryKeyboardAsItWas) {
    struct Case {
        std::string name;
        bool isKeyboard;                          // the device at the location is a keyboard
        std::function<void(EvdevDevices&)> more;  // devices plugged in after the first apply
        std::vector<KeyRemap> remaps;
        bool writes;  // something was written (and put back)
    };
    const auto secondKeyboard = [](EvdevDevices& d) { d.device("2", 1, keyboardUsage, 1); };
    const std::vector<Case> cases{
        {"only a mouse of the product", false, [](EvdevDevices&) {}, {{A, B}}, false},
        {"a destination without a key code",
         true,
         secondKeyboard,
         {{C, A}, {A, consumerKey(0x238)}},
         false},
        {"a source that is no scancode", true, secondKeyboard, {{0x7'0001'0004, B}}, false},
        {"a key the keyboard lacks", true, secondKeyboard, {{C, A}, {key(0x68), B}}, false},
        {"a node that does not open",
         true,
         [](EvdevDevices& d) {
             d.device("2", 1, keyboardUsage, 1);
             d.evdev->setOpenError(EvdevDevices::path(d.events), EACCES);
         },
         {{C, A}},
         false},
        {"a second keyboard that refuses",
         true,
         [](EvdevDevices& d) {
             auto keymap = EvdevDevices::standardKeys();
             keymap.setError = EIO;
             d.device("2", 1, keyboardUsage, 1, keymap);
         },
         {{C, A}, {B, C}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvdevDevices devices;
        const auto first = devices.device("2", 0, c.isKeyboard ? keyboardUsage : pointerUsage, 1);
        EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
        const DeviceCandidate device = candidate(devices.location(1));
        // The first keyboard carries an earlier mapping.
        EXPECT_EQ(mapping.apply({{A, B}}, device), c.isKeyboard);
        c.more(devices);
        const Codes before = first->codes;
        const std::size_t written = devices.evdev->sets().size();

        EXPECT_FALSE(mapping.apply(c.remaps, device));
        EXPECT_EQ(first->codes, before);
        EXPECT_EQ(devices.evdev->sets().size() > written, c.writes);
        EXPECT_EQ(devices.evdev->openCount(), 0);
        // What the earlier apply changed is still known, and put back by the empty list.
        if (c.isKeyboard) {
            devices.evdev->setOpenError(EvdevDevices::path(devices.events), 0);
            EXPECT_TRUE(mapping.apply({}, device));
            EXPECT_EQ(first->codes, standard());
        }
    }
}
