/*
 * Checks the values behind the app's navigation: when two MainSection values are equal, and which
 * InputsEntry a device gets. The entry is chosen from the peripheral kind and the input layout in
 * the device's state; its label key and symbol then follow from the entry alone. The choice is
 * tested once with kind and state passed separately and once with a whole device, both on states
 * built by withInputs().
 */
#include <array>
#include <unordered_set>

#include <gtest/gtest.h>

#include "app/state/InputsEntry.h"
#include "app/state/MainSection.h"

namespace cobaltine {
namespace {

TEST(MainSection, EqualOnlyForTheSamePageAndDeviceSection) {
    EXPECT_NE(MainSection::device(DeviceSection::inputs),
              MainSection::device(DeviceSection::pointer));
    EXPECT_EQ(MainSection::device(DeviceSection::keys), MainSection::device(DeviceSection::keys));
    EXPECT_EQ(MainSection::summary, MainSection::summary);
    EXPECT_NE(MainSection::summary, MainSection::about);
    EXPECT_NE(MainSection::summary, MainSection::device(DeviceSection::inputs));
    // The set also needs equal values to hash alike: four distinct sections go in, and inserting
    // two of them again must leave the size at 4.
    std::unordered_set<MainSection> sections{MainSection::summary, MainSection::software,
                                             MainSection::device(DeviceSection::inputs),
                                             MainSection::device(DeviceSection::pointer)};
    sections.insert(MainSection::device(DeviceSection::inputs));
    sections.insert(MainSection::summary);
    EXPECT_EQ(sections.size(), 4u);
}

// Fields the caller does not name keep their defaults, so a test states only what matters to it.
DeviceState withInputs(InputLayout::Fields fields) {
    DeviceState state;
    state.inputs = InputLayout(std::move(fields));
    return state;
}

TEST(InputsEntry, FromTheDevicesKindAndInputLayout) {
    const DeviceState noLayout;
    const DeviceState assignable = withInputs({.slots = {1, 2}});
    const DeviceState noSlots = withInputs({.slots = {}, .isAccessible = false});
    const DeviceState unreadable = withInputs({.slots = {1}, .isAccessible = false});
    const DeviceState keyboardShaped =
        withInputs({.arrangement = KeyboardArrangement{}, .slots = {4}});
    struct Case {
        PeripheralKind kind;
        const DeviceState* state;
        InputsEntry expected;
    };
    // No state, no layout or an inaccessible layout gives profiles, even when slots are listed.
    // Otherwise a keyboard arrangement gives keys even on a mouse, and a keyboard gets keys
    // without one; for the rest the kind decides between mouseButtons and otherButtons. The cases
    // hold pointers, so the states above must outlive the array.
    const std::array cases{
        Case{PeripheralKind::mouse, nullptr, InputsEntry::profiles},
        Case{PeripheralKind::mouse, &noLayout, InputsEntry::profiles},
        Case{PeripheralKind::keyboard, &noSlots, InputsEntry::profiles},
        Case{PeripheralKind::keyboard, &unreadable, InputsEntry::profiles},
        Case{PeripheralKind::keyboard, &assignable, InputsEntry::keys},
        Case{PeripheralKind::mouse, &keyboardShaped, InputsEntry::keys},
        Case{PeripheralKind::mouse, &assignable, InputsEntry::mouseButtons},
        Case{PeripheralKind::headset, &assignable, InputsEntry::otherButtons},
        Case{PeripheralKind::trackpad, &assignable, InputsEntry::otherButtons},
        Case{PeripheralKind::unknown, &assignable, InputsEntry::otherButtons},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(inputsEntry(cases[i].kind, cases[i].state), cases[i].expected) << "case " << i;
}

TEST(InputsEntry, OfAPublishedDevice) {
    EXPECT_EQ(inputsEntry(nullptr), InputsEntry::profiles);
    DeviceStore::Device headset;
    headset.kind = PeripheralKind::headset;
    headset.state = withInputs({.slots = {1}});
    EXPECT_EQ(inputsEntry(&headset), InputsEntry::otherButtons);
    // Its state is left unset, so being a keyboard is not enough to get keys.
    DeviceStore::Device keyboard;
    keyboard.kind = PeripheralKind::keyboard;
    EXPECT_EQ(inputsEntry(&keyboard), InputsEntry::profiles);
}

TEST(InputsEntry, LabelKeysAndSymbols) {
    struct Case {
        InputsEntry entry;
        std::string_view key;
        std::string_view symbol;
    };
    // The two button entries share the label key nav.buttons and differ only in their symbol.
    for (const auto& c : std::array{
             Case{InputsEntry::keys, "nav.keys", "square.grid.3x2"},
             Case{InputsEntry::mouseButtons, "nav.buttons", "computermouse"},
             Case{InputsEntry::otherButtons, "nav.buttons", "button.programmable"},
             Case{InputsEntry::profiles, "nav.profiles", "square.stack"},
         }) {
        EXPECT_EQ(labelKey(c.entry), c.key);
        EXPECT_EQ(symbolName(c.entry), c.symbol);
    }
}

}  // namespace
}  // namespace cobaltine
