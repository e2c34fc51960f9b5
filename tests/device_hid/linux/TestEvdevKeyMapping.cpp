#include <gtest/gtest.h>

#include <functional>

#include "device_hid/BluetoothSource.h"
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
constexpr auto taken = SystemKeyMapping::Answer::taken;
constexpr auto refused = SystemKeyMapping::Answer::refused;
constexpr auto keyHeld = SystemKeyMapping::Answer::keyHeld;
constexpr auto absent = SystemKeyMapping::Answer::absent;
constexpr auto changed = SystemKeyMapping::Answer::changed;
constexpr auto leftChanged = SystemKeyMapping::Answer::leftChanged;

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

    ASSERT_EQ(mapping.apply({{A, B}, {consumerKey(0xCD), consumerKey(0xE2)}}, device), taken);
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
    ASSERT_EQ(mapping.apply({{C, A}}, device), taken);
    EXPECT_EQ(first->codes, with(standard(), 0x70006, KEY_A));
    EXPECT_EQ(second->codes, with(standard(), 0x70006, KEY_A));

    // The empty list only puts back.
    ASSERT_EQ(mapping.apply({}, device), taken);
    EXPECT_EQ(first->codes, standard());
    EXPECT_EQ(second->codes, standard());
}

TEST(EvdevKeyMapping, TwoUnitsOfAModelAreMappedEachAtItsLocationAndAGoneOneGetsNothing) {
    EvdevDevices devices;
    const auto first = devices.device("2", 0, keyboardUsage, 1);  // hidraw1
    // The other unit carries another program's mapping, which only a write to it could reset.
    const auto second =
        devices.device("3", 0, keyboardUsage, 1, {.codes = with(standard(), 0x70004, KEY_LEFTALT)});
    const auto other = devices.device("4", 0, keyboardUsage, 1, EvdevDevices::standardKeys(),
                                      EvdevDevices::productID + 1);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_EQ(mapping.apply({{A, B}}, candidate(devices.location(1))), taken);
    EXPECT_EQ(first->codes, with(standard(), 0x70004, KEY_B));
    EXPECT_EQ(second->codes, with(standard(), 0x70004, KEY_LEFTALT));
    EXPECT_EQ(other->codes, standard());

    // A unit of the model that is not there (unplugged, or at no location the system reports):
    // neither a mapping nor a clearing reaches the units that are.
    const std::size_t writes = devices.evdev->sets().size();
    for (const std::int64_t gone : {devices.location(1) + 1, std::int64_t{0}}) {
        EXPECT_EQ(mapping.apply({{A, C}}, candidate(gone)), absent) << gone;
        EXPECT_EQ(mapping.apply({}, candidate(gone)), absent) << gone;
    }
    EXPECT_EQ(devices.evdev->sets().size(), writes);
    EXPECT_EQ(devices.evdev->openCount(), 0);
    EXPECT_EQ(first->codes, with(standard(), 0x70004, KEY_B));
    EXPECT_EQ(second->codes, with(standard(), 0x70004, KEY_LEFTALT));
}

// One keyboard of the model on each transport, each found by the candidate its source makes of
// it (its USB port, its Bluetooth address): the mapping, a key held on that unit alone holding it
// back, and the clearing reach it only, while its twins keep their keymaps.
TEST(EvdevKeyMapping, EachUnitOfAModelIsFoundByItsSourcesCandidateOnEveryTransport) {
    EvdevDevices devices;
    using Link = EvdevDevices::Link;
    const auto usb = devices.device("2", 0, keyboardUsage, 1);  // hidraw1, event1
    const auto classic = devices.bluetooth(Link::classic, "00:1b:66:00:00:07", keyboardUsage, 1);
    const auto lowEnergy =
        devices.bluetooth(Link::lowEnergy, "c0:ff:ee:00:00:01", keyboardUsage, 1);
    const struct {
        const char* name;
        DeviceCandidate candidate;
        std::shared_ptr<FakeEvdev::Keymap> keymap;
        std::string node;
    } units[] = {
        {"USB", candidate(devices.location(1)), usb, EvdevDevices::path(1)},
        {"classic Bluetooth", EvdevDevices::classicCandidate("00:1B:66:00:00:07"), classic,
         EvdevDevices::path(2)},
        {"Bluetooth LE", BluetoothSource::candidate(devices.node(3)), lowEnergy,
         EvdevDevices::path(3)},
    };
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.name);
        // A held on the twins holds nothing back here.
        for (const auto& twin : units)
            if (&twin != &unit) devices.evdev->key(twin.node, 0x70004, 1);
        ASSERT_EQ(mapping.apply({{A, B}}, unit.candidate), taken);
        for (const auto& twin : units) {
            if (&twin != &unit) devices.evdev->key(twin.node, 0x70004, 0);
            EXPECT_EQ(twin.keymap->codes,
                      &twin == &unit ? with(standard(), 0x70004, KEY_B) : standard())
                << twin.name;
        }
        // A held on the unit itself: the clearing waits for its release.
        devices.evdev->key(unit.node, 0x70004, 1);
        EXPECT_EQ(mapping.apply({}, unit.candidate), keyHeld);
        devices.evdev->key(unit.node, 0x70004, 0);
        EXPECT_EQ(mapping.apply({}, unit.candidate), taken);
        EXPECT_EQ(unit.keymap->codes, standard());
    }
}

TEST(EvdevKeyMapping, AKeyboardWithoutEventNodesDoesNotBlockTheOthers) {
    EvdevDevices devices;
    (void)devices.device("2", 0, keyboardUsage, 0);  // the kernel made no input device for it
    const auto board = devices.device("2", 1, keyboardUsage, 1);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_EQ(mapping.apply({{A, B}}, candidate(devices.location(1))), taken);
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
        ASSERT_EQ(crashed.apply({{A, B}, {consumerKey(0xCD), consumerKey(0xE2)}}, device), taken);
    }
    const Codes untouched = with(standard(), 0x70076, KEY_PROPS);
    EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);

    ASSERT_EQ(mapping.apply({{C, A}}, device), taken);
    EXPECT_EQ(board->codes, with(untouched, 0x70006, KEY_A));
    ASSERT_EQ(mapping.apply({}, device), taken);
    EXPECT_EQ(board->codes, untouched);
    // Both nodes were told the default again.
    const auto sets = devices.evdev->sets();
    for (int event : {1, 2})
        EXPECT_NE(std::find(sets.begin(), sets.end(),
                            FakeEvdev::Set{EvdevDevices::path(event), 0xC00CD, KEY_PLAYPAUSE}),
                  sets.end())
            << event;
}

// A mapped unit that leaves before a call, or while it runs (its nodes hang up one by one), on
// each transport: its keymaps went with it, so the call answers that it is absent rather than
// refused, and its twin of the same model, which stays, is not written to.
TEST(EvdevKeyMapping, AUnitThatLeavesBeforeOrDuringACallIsAbsent) {
    using Link = EvdevDevices::Link;
    enum class Transport { usb, lowEnergy, classic };
    enum class When { before, atItsFirstNode, atItsSecondNode };
    for (const Transport transport : {Transport::usb, Transport::lowEnergy, Transport::classic})
        for (const When when : {When::before, When::atItsFirstNode, When::atItsSecondNode}) {
            SCOPED_TRACE(::testing::Message() << "transport " << static_cast<int>(transport)
                                              << ", when " << static_cast<int>(when));
            EvdevDevices devices;
            // The unit (hidraw1, event1 and event2) and its twin of the model (hidraw2, event3).
            std::shared_ptr<FakeEvdev::Keymap> twin;
            switch (transport) {
                case Transport::usb:
                    devices.device("2", 0, keyboardUsage, 2);
                    twin = devices.device("3", 0, keyboardUsage, 1);
                    break;
                case Transport::lowEnergy:
                case Transport::classic: {
                    const Link link =
                        transport == Transport::classic ? Link::classic : Link::lowEnergy;
                    devices.bluetooth(link, "c0:ff:ee:00:00:01", keyboardUsage, 2);
                    twin = devices.bluetooth(link, "c0:ff:ee:00:00:02", keyboardUsage, 1);
                    break;
                }
            }
            EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
            const DeviceCandidate unit = candidate(devices.location(1));
            ASSERT_NE(unit.location, devices.location(2));
            ASSERT_EQ(mapping.apply({{A, B}}, unit), taken);
            const std::size_t written = devices.evdev->sets().size();

            if (when == When::before) {
                devices.unplug(1);
            } else {
                const std::string at = EvdevDevices::path(when == When::atItsFirstNode ? 1 : 2);
                devices.evdev->setBeforeOpen([&devices, at](const std::string& path) {
                    if (path == at) devices.unplug(1);
                });
            }
            EXPECT_EQ(mapping.apply({}, unit), absent);
            devices.evdev->setBeforeOpen(nullptr);
            EXPECT_EQ(devices.evdev->sets().size(), written);
            EXPECT_EQ(twin->codes, standard());
            EXPECT_EQ(devices.evdev->openCount(), 0);
            // Its twin is mapped as ever.
            EXPECT_EQ(mapping.apply({{A, C}}, candidate(devices.location(2))), taken);
            EXPECT_EQ(twin->codes, with(standard(), 0x70004, KEY_C));
        }
}

// A node that ends while the tree still lists it (its open answers "no such device"), a HID device
// that leaves wholly while the call writes, and a node name that another unit's keyboard takes
// between the look at the tree and the open (its node opening, or refusing its open, which is no
// refusal of the unit's): the call goes on with the unit's nodes that are there and rolls none of
// them back, answers `absent` only when none is left, and never writes to the other unit, which
// carries another program's mapping.
TEST(EvdevKeyMapping, ANodeThatEndsLeavesOrIsReusedWhileACallRunsIsSkipped) {
    using Keymap = std::shared_ptr<FakeEvdev::Keymap>;
    enum class Board { keysKeysVendor, keysConsumerVendor, keysAlone };
    struct Case {
        std::string name;
        Board board;
        std::function<void(EvdevDevices&, Keymap& other)> change;  // before the call
        SystemKeyMapping::Answer answer;
    };
    // Another unit's keyboard, mapped by another program, gets the freed name "event<hidraw>" of
    // HID device `hidraw` before it opens; its node refuses the open with `openError` when not 0.
    const auto reusedAtItsOpen = [](int hidraw, int openError = 0) {
        return [hidraw, openError](EvdevDevices& d, Keymap& other) {
            d.evdev->setBeforeOpen([&d, &other, hidraw, openError](const std::string& path) {
                if (path != EvdevDevices::path(hidraw)) return;
                d.evdev->setBeforeOpen(nullptr);
                d.unplug(hidraw);
                d.reusedEvent = hidraw;
                other = d.device("4", 0, keyboardUsage, 1,
                                 {.codes = with(standard(), 0x70004, KEY_LEFTALT)});
                if (openError != 0) d.evdev->setOpenError(path, openError);
            });
        };
    };
    const std::vector<Case> cases{
        {"the second keys device's node has ended", Board::keysKeysVendor,
         [](EvdevDevices& d, Keymap&) { d.evdev->end(EvdevDevices::path(2)); }, taken},
        {"the only keys device's node has ended", Board::keysConsumerVendor,
         [](EvdevDevices& d, Keymap&) { d.evdev->end(EvdevDevices::path(1)); }, absent},
        {"the second keys device leaves at the first key code write", Board::keysKeysVendor,
         [](EvdevDevices& d, Keymap&) {
             d.evdev->setBeforeCall([&d](FakeEvdev::Call call, const std::string&) {
                 if (call != FakeEvdev::Call::setKeyCode) return;
                 d.evdev->setBeforeCall(nullptr);
                 d.unplug(2);
             });
         },
         taken},
        {"the second keys device's name goes to another unit before its open",
         Board::keysKeysVendor, reusedAtItsOpen(2), taken},
        {"the keyboard's name goes to another unit before its open", Board::keysAlone,
         reusedAtItsOpen(1), absent},
        {"the second keys device's name goes to another unit's node refusing its open",
         Board::keysKeysVendor, reusedAtItsOpen(2, EACCES), taken},
        {"the keyboard's name goes to another unit's node refusing its open", Board::keysAlone,
         reusedAtItsOpen(1, EACCES), absent},
    };
    for (const Case& c : cases)
        for (const bool isClearing : {false, true}) {
            SCOPED_TRACE(c.name + (isClearing ? ", clearing" : ", mapping"));
            EvdevDevices devices;
            // The unit at port 2: event1, event2 and event3 by its HID devices' order.
            const auto first = devices.device("2", 0, keyboardUsage, 1);
            if (c.board == Board::keysKeysVendor) devices.device("2", 1, keyboardUsage, 1);
            if (c.board == Board::keysConsumerVendor) devices.device("2", 1, {0x0C, 0x01}, 1);
            if (c.board != Board::keysAlone) devices.device("2", 2, {0xFF00, 0x01}, 1);
            EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
            const DeviceCandidate unit = candidate(devices.location(1));
            ASSERT_EQ(mapping.apply({{A, B}}, unit), taken);

            Keymap other;
            c.change(devices, other);
            const std::vector<KeyRemap> remaps =
                isClearing ? std::vector<KeyRemap>{} : std::vector<KeyRemap>{{A, C}};
            EXPECT_EQ(mapping.apply(remaps, unit), c.answer);
            devices.evdev->setBeforeCall(nullptr);
            if (c.answer == taken) {
                EXPECT_EQ(first->codes, isClearing ? standard() : with(standard(), 0x70004, KEY_C));
            }
            EXPECT_EQ(devices.evdev->openCount(), 0);
            if (other) {
                EXPECT_EQ(other->writes, 0);
                EXPECT_EQ(other->codes, with(standard(), 0x70004, KEY_LEFTALT));
            }
        }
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
        {"a node whose key state does not read",
         true,
         [](EvdevDevices& d) {
             auto keymap = EvdevDevices::standardKeys();
             keymap.keyStateError = EIO;
             d.device("2", 1, keyboardUsage, 1, keymap);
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
        // A unit without keyboard nodes carries no keymap to set.
        EXPECT_EQ(mapping.apply({{A, B}}, device), c.isKeyboard ? taken : absent);
        c.more(devices);
        const Codes before = first->codes;
        const std::size_t written = devices.evdev->sets().size();

        EXPECT_EQ(mapping.apply(c.remaps, device), c.isKeyboard ? refused : absent);
        EXPECT_EQ(first->codes, before);
        EXPECT_EQ(devices.evdev->sets().size() > written, c.writes);
        EXPECT_EQ(devices.evdev->openCount(), 0);
        // What the earlier apply changed is still known, and put back by the empty list.
        if (c.isKeyboard) {
            devices.evdev->setOpenError(EvdevDevices::path(devices.events), 0);
            EXPECT_EQ(mapping.apply({}, device), taken);
            EXPECT_EQ(first->codes, standard());
        }
    }
}

// A refusal whose putting back the system refuses too: every other key is put back all the same,
// and the call answers that the unit is left changed; a signal interrupting the putting back is no
// refusal of it. The keyboard's own mapping is cleared by the next call whose writes work.
TEST(EvdevKeyMapping, APuttingBackTheSystemRefusesTooLeavesOnlyItsKeyAndIsTold) {
    struct Case {
        const char* name;
        int error;  // the first putting back write on the first keyboard answers it
        SystemKeyMapping::Answer answer;
        Codes first;  // the first keyboard's keymap after the call
    };
    const Codes mapped = with(with(standard(), 0x70004, KEY_B), 0x70006, KEY_A);
    const Case cases[] = {
        {"refused (EIO)", EIO, leftChanged, with(standard(), 0x70004, KEY_B)},
        {"refused (EACCES)", EACCES, leftChanged, with(standard(), 0x70004, KEY_B)},
        {"interrupted (EINTR)", EINTR, refused, standard()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvdevDevices devices;
        const auto first = devices.device("2", 0, keyboardUsage, 1);  // event1
        auto refusing = EvdevDevices::standardKeys();
        refusing.setError = EACCES;  // every write to the second keyboard
        const auto second = devices.device("2", 1, keyboardUsage, 1, refusing);
        EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
        const DeviceCandidate unit = candidate(devices.location(1));
        // The first keyboard takes A -> B and C -> A, the second refuses A -> B; the first
        // keyboard's putting back of A (its third write) fails once.
        int writes = 0;
        devices.evdev->setBeforeCall([&](FakeEvdev::Call call, const std::string& path) {
            if (call == FakeEvdev::Call::setKeyCode && path == EvdevDevices::path(1) &&
                ++writes == 3)
                devices.evdev->failNext(c.error);
        });
        EXPECT_EQ(mapping.apply({{A, B}, {C, A}}, unit), c.answer);
        devices.evdev->setBeforeCall(nullptr);
        EXPECT_EQ(first->codes, c.first);
        EXPECT_EQ(second->codes, standard());
        EXPECT_EQ(devices.evdev->openCount(), 0);
        // Nothing the second keyboard refused is put back: it never took it.
        for (const FakeEvdev::Set& set : devices.evdev->sets())
            if (set.path == EvdevDevices::path(2)) {
                EXPECT_EQ(set.code, KEY_B);
            }

        second->setError = 0;
        EXPECT_EQ(mapping.apply({}, unit), taken);
        EXPECT_EQ(first->codes, standard());
        EXPECT_EQ(mapping.apply({{A, B}, {C, A}}, unit), taken);
        EXPECT_EQ(second->codes, mapped);
    }
}

// A signal interrupting any call on a node (its open, a keymap read, a key state read, a write)
// is no refusal: the call is made again, up to its bound, beyond which it is the system's
// refusal, and nothing is left changed.
TEST(EvdevKeyMapping, ASignalInterruptingACallIsMadeAgain) {
    using Call = FakeEvdev::Call;
    for (const Call at : {Call::open, Call::keyCode, Call::keyState, Call::setKeyCode})
        for (const int times :
             {1, EvdevSyscalls::interruptedTries - 1, EvdevSyscalls::interruptedTries}) {
            SCOPED_TRACE(::testing::Message()
                         << "at call " << static_cast<int>(at) << ", " << times << " times");
            EvdevDevices devices;
            const auto first = devices.device("2", 0, keyboardUsage, 1);
            EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
            const DeviceCandidate unit = candidate(devices.location(1));
            bool isArmed = true;
            devices.evdev->setBeforeCall([&](Call call, const std::string&) {
                if (call != at || !std::exchange(isArmed, false)) return;
                devices.evdev->failNext(EINTR, times);
            });
            const bool isBeyond = times == EvdevSyscalls::interruptedTries;
            EXPECT_EQ(mapping.apply({{A, B}}, unit), isBeyond ? refused : taken);
            devices.evdev->setBeforeCall(nullptr);
            EXPECT_EQ(first->codes, isBeyond ? standard() : with(standard(), 0x70004, KEY_B));
            EXPECT_EQ(devices.evdev->openCount(), 0);
        }
}

// A unit that the look after the call does not find, though its nodes were there at the call's
// last calls on them, may be there still, carrying what the call wrote, where the look failed:
// the call answers `changed`, not `absent`, so its caller keeps its mark and tries again.
TEST(EvdevKeyMapping, AUnitTheLookAfterTheCallDoesNotFindIsUnsure) {
    for (const bool isClearing : {false, true}) {
        SCOPED_TRACE(isClearing ? "clearing" : "mapping");
        EvdevDevices devices;
        const auto first = devices.device("2", 0, keyboardUsage, 1);
        EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
        const DeviceCandidate unit = candidate(devices.location(1));
        if (isClearing) {
            ASSERT_EQ(mapping.apply({{A, B}}, unit), taken);
        }
        // The node's close is the call's last: the tree's list of HID devices reads empty from
        // then on.
        const std::filesystem::path list = devices.sysfs.root() / "class/hidraw";
        devices.evdev->setBeforeCall([&](FakeEvdev::Call call, const std::string&) {
            if (call == FakeEvdev::Call::close) std::filesystem::rename(list, list.string() + "~");
        });
        const std::vector<KeyRemap> remaps =
            isClearing ? std::vector<KeyRemap>{} : std::vector<KeyRemap>{{A, C}};
        EXPECT_EQ(mapping.apply(remaps, unit), changed);
        devices.evdev->setBeforeCall(nullptr);
        std::filesystem::rename(list.string() + "~", list);
        EXPECT_EQ(first->codes, isClearing ? standard() : with(standard(), 0x70004, KEY_C));
        EXPECT_EQ(mapping.apply(remaps, unit), taken);
    }
}

// A read of a scancode that the system refuses otherwise than as a key the keyboard lacks
// (EINVAL) may hide a code to put back: the call is refused and changes nothing, whether it maps
// or clears, and the scancode need not be one it remaps.
TEST(EvdevKeyMapping, AReadTheSystemRefusesIsARefusalNotAKeyTheKeyboardLacks) {
    for (const int error : {EACCES, EIO, EPERM})
        for (const bool isClearing : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "errno " << error << (isClearing ? ", clearing" : ", mapping"));
            EvdevDevices devices;
            const auto first = devices.device("2", 0, keyboardUsage, 1);
            const auto second = devices.device("2", 1, keyboardUsage, 1);
            EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
            const DeviceCandidate unit = candidate(devices.location(1));
            ASSERT_EQ(mapping.apply({{A, B}}, unit), taken);
            const Codes mapped = with(standard(), 0x70004, KEY_B);
            const std::size_t written = devices.evdev->sets().size();

            // The second keyboard's read of A, which carries this program's B.
            second->readErrors[0x70004] = error;
            const std::vector<KeyRemap> remaps =
                isClearing ? std::vector<KeyRemap>{} : std::vector<KeyRemap>{{C, A}};
            EXPECT_EQ(mapping.apply(remaps, unit), refused);
            EXPECT_EQ(devices.evdev->sets().size(), written);
            EXPECT_EQ(first->codes, mapped);
            EXPECT_EQ(second->codes, mapped);
            EXPECT_EQ(devices.evdev->openCount(), 0);

            second->readErrors.clear();
            EXPECT_EQ(mapping.apply(remaps, unit), taken);
            const Codes wanted = isClearing ? standard() : with(standard(), 0x70006, KEY_A);
            EXPECT_EQ(first->codes, wanted);
            EXPECT_EQ(second->codes, wanted);
        }
}

// An input device made again while a call runs (its HID driver bound again: the HID device stays)
// brings a fresh keymap at the same node name: the call answers `changed`, and the next one maps
// it.
TEST(EvdevKeyMapping, AnInputDeviceMadeAgainAtTheSameNameWhileACallRunsIsAChange) {
    using Call = FakeEvdev::Call;
    struct Case {
        std::string name;
        int devices;     // keyboard HID devices of the unit, one node each: event1, event2
        int remade;      // the hidraw number of the one made again
        Call at;         // before the first call of this kind
        std::string on;  // on this node
    };
    const std::vector<Case> cases{
        {"the only one, at its first read", 1, 1, Call::keyCode, EvdevDevices::path(1)},
        {"the only one, at its close", 1, 1, Call::close, EvdevDevices::path(1)},
        {"the second, before its open", 2, 2, Call::open, EvdevDevices::path(1)},
        {"the second, at the first write", 2, 2, Call::setKeyCode, EvdevDevices::path(1)},
    };
    for (const Case& c : cases)
        for (const bool isClearing : {false, true}) {
            SCOPED_TRACE(c.name + (isClearing ? ", clearing" : ", mapping"));
            EvdevDevices devices;
            std::vector<std::shared_ptr<FakeEvdev::Keymap>> keymaps;
            for (int i = 0; i < c.devices; ++i)
                keymaps.push_back(devices.device("2", i, keyboardUsage, 1));
            EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
            const DeviceCandidate unit = candidate(devices.location(1));
            ASSERT_EQ(mapping.apply({{A, B}}, unit), taken);

            devices.evdev->setBeforeCall([&](Call call, const std::string& path) {
                if (call != c.at || path != c.on) return;
                devices.evdev->setBeforeCall(nullptr);
                keymaps[c.remade - 1] = devices.remake(c.remade, EvdevDevices::standardKeys());
            });
            const std::vector<KeyRemap> remaps =
                isClearing ? std::vector<KeyRemap>{} : std::vector<KeyRemap>{{A, C}};
            EXPECT_EQ(mapping.apply(remaps, unit), changed);
            devices.evdev->setBeforeCall(nullptr);
            ASSERT_EQ(devices.tree().eventNames("hidraw" + std::to_string(c.remade),
                                                devices.node(c.remade).properties.registryID),
                      std::vector<std::string>{"event" + std::to_string(c.remade)});

            EXPECT_EQ(mapping.apply(remaps, unit), taken);
            for (const auto& keymap : keymaps)
                EXPECT_EQ(keymap->codes,
                          isClearing ? standard() : with(standard(), 0x70004, KEY_C));
            EXPECT_EQ(devices.evdev->openCount(), 0);
        }
}

// A code that the mapping replaces, down on any node of any keyboard it writes to, holds back
// the whole mapping: written now, the key's release would send the new code and leave the old
// one down.
TEST(EvdevKeyMapping, WritesNothingWhileACodeItReplacesIsDown) {
    struct Case {
        std::string name;
        int keyboard;  // whose node holds the key: 0 the first, 1 the second keyboard
        int node;      // which of its nodes
        std::uint32_t scancode;
        SystemKeyMapping::Answer answer;
    };
    const std::vector<Case> cases{
        {"A, which sends B and is to send C", 0, 0, 0x70004, keyHeld},
        {"A, on the keyboard's other node", 0, 1, 0x70004, keyHeld},
        {"A, on another keyboard of the device", 1, 0, 0x70004, keyHeld},
        {"B, whose code A sends now as well", 0, 0, 0x70005, keyHeld},
        {"C, which the mapping does not move", 0, 0, 0x70006, taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvdevDevices devices;
        const auto first = devices.device("2", 0, keyboardUsage, 2);  // event1, event2
        const auto second = devices.device("2", 1, keyboardUsage, 1);
        EvdevKeyMapping mapping(devices.tree(), EvdevDevices::inputFolder, devices.evdev);
        const DeviceCandidate device = candidate(devices.location(1));
        ASSERT_EQ(mapping.apply({{A, B}}, device), taken);
        const std::string node = EvdevDevices::path(c.keyboard == 0 ? 1 + c.node : 3);
        devices.evdev->key(node, c.scancode, 1);
        const std::size_t written = devices.evdev->sets().size();

        EXPECT_EQ(mapping.apply({{A, C}}, device), c.answer);
        if (c.answer == keyHeld) {
            EXPECT_EQ(devices.evdev->sets().size(), written);
            EXPECT_EQ(first->codes, with(standard(), 0x70004, KEY_B));
            EXPECT_EQ(second->codes, with(standard(), 0x70004, KEY_B));
            // Once the key is up, the mapping is written, and no code is left down.
            devices.evdev->key(node, c.scancode, 0);
            EXPECT_EQ(mapping.apply({{A, C}}, device), taken);
        }
        EXPECT_EQ(first->codes, with(standard(), 0x70004, KEY_C));
        EXPECT_EQ(second->codes, with(standard(), 0x70004, KEY_C));
        devices.evdev->key(node, c.scancode, 0);
        for (int event : {1, 2, 3})
            EXPECT_TRUE(devices.evdev->down(EvdevDevices::path(event)).empty()) << event;
        EXPECT_EQ(devices.evdev->openCount(), 0);
    }
}

// The stand-in itself, as the kernel behaves: a mapping written while its key is down leaves
// the old code down for good, unless no key sends that code any more.
TEST(FakeEvdev, KeepsTheKeyStateAsTheKernelDoes) {
    EvdevDevices devices;
    auto keymap = EvdevDevices::standardKeys();
    keymap.codes[0x70039] = KEY_CAPSLOCK;
    keymap.codes[0x700E0] = KEY_LEFTCTRL;
    (void)devices.device("2", 0, keyboardUsage, 1, keymap);
    const std::string node = EvdevDevices::path(1);
    const int fd = devices.evdev->open(node, 0);
    auto& evdev = *devices.evdev;
    const auto setKey = [&](std::uint32_t scancode, std::uint32_t code) {
        ASSERT_EQ(evdev.setKeyCode(fd, scancode, code), 0);
    };

    // Caps Lock sends Left Ctrl, is cleared while held: Left Ctrl is still sent by its own key,
    // so it stays down, and Caps Lock's release is dropped.
    setKey(0x70039, KEY_LEFTCTRL);
    evdev.key(node, 0x70039, 1);
    setKey(0x70039, KEY_CAPSLOCK);
    evdev.key(node, 0x70039, 0);
    EXPECT_EQ(evdev.down(node), (std::set<std::uint32_t>{KEY_LEFTCTRL}));
    evdev.key(node, 0x700E0, 1);  // pressed again: already down
    evdev.key(node, 0x700E0, 0);  // and its release ends it
    EXPECT_TRUE(evdev.down(node).empty());

    // A sends B; with A held, A is set to C: B stays down, as B's own key sends it.
    setKey(0x70004, KEY_B);
    evdev.key(node, 0x70004, 1);
    setKey(0x70004, KEY_C);
    evdev.key(node, 0x70004, 0);
    EXPECT_EQ(evdev.down(node), (std::set<std::uint32_t>{KEY_B}));
    evdev.key(node, 0x70005, 1);
    evdev.key(node, 0x70005, 0);

    // A sends F13, which no other key sends: set back to A while held, F13 is released at once.
    setKey(0x70004, KEY_F13);
    evdev.key(node, 0x70004, 1);
    EXPECT_EQ(evdev.down(node), (std::set<std::uint32_t>{KEY_F13}));
    setKey(0x70004, KEY_A);
    EXPECT_TRUE(evdev.down(node).empty());
    evdev.key(node, 0x70004, 0);  // A's release: A is not down, dropped
    EXPECT_TRUE(evdev.down(node).empty());

    EvdevSyscalls::KeyState state{};
    evdev.key(node, 0x70006, 1);
    ASSERT_EQ(evdev.keyState(fd, state), 0);
    EXPECT_TRUE(EvdevSyscalls::isDown(state, KEY_C));
    EXPECT_FALSE(EvdevSyscalls::isDown(state, KEY_A));
    evdev.close(fd);
}
