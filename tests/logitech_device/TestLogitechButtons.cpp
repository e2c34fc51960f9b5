// The button assignments of a Logitech mouse against the HID++ emulator: the layout of its
// profiles, writes into the running profile, the kept originals, and the button file.
#include <gtest/gtest.h>

#include "logitech_device/protocol/OnboardButton.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using ButtonEmulator = LogitechEmulator;

// In a profile sector and in the button file this action is the four bytes 80 01 00 04, which the
// tests below compare against.
const InputAction middleClick = InputAction::mouse(MouseButton::middle);

// Edits a copy of the emulated model and hands it back whole, then replaces the mouse object, so
// nothing the previous one had read carries over. A reference to the old *unit.mouse must not be
// used afterwards.
void changeButtonModel(EmulatedMouse& unit,
                       const std::function<void(ButtonEmulator::Model&)>& change) {
    auto model = unit.model();
    change(model);
    unit.device->setModel(unit.index, std::move(model));
    unit.connect();
}

// Bindings are four bytes each from byte 48 on, the layout withBinding writes: slot 3 takes bytes
// 60 to 63. The sector has to reach past the slot's last byte, as nothing here checks its length.
Bytes bindingOf(const Bytes& sector, int slot) {
    const auto at = sector.begin() + 48 + 4 * slot;
    return Bytes(at, at + 4);
}

TEST(LogitechButtons, TheLayoutShowsTheProfilesAndLocksThePrimaryClick) {
    EmulatedMouse unit;
    const auto layout = valueOf(unit.mouse->inputLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->profileSets(), (std::vector<int>{1, 2}));
    EXPECT_EQ(layout->activeSet(), 1);
    EXPECT_EQ(layout->slots(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(layout->isLocked(0, 1));
    // Slot 0 is the one locked above, so the change is refused as a value; the write count at the
    // end of the test shows that nothing was written for it.
    EXPECT_EQ(unit.mouse->setInput({0, middleClick}, 1), fail(PeripheralError::invalidValue));

    // A directory without the running profile: that profile alone.
    unit.setMemory(0x0000, ButtonEmulator::directorySector({{2, true}}));
    unit.connect();
    EXPECT_EQ(valueOf(unit.mouse->inputLayout())->profileSets(), (std::vector<int>{1}));

    // A keyboard has no buttons to edit.
    changeButtonModel(unit, [](ButtonEmulator::Model& m) { m.type = 0; });
    // valueOf fails the test on an error, so the empty layout checked next is a successful answer
    // of "none", not a failed read.
    ASSERT_TRUE(unit.mouse->identify().has_value());
    EXPECT_FALSE(valueOf(unit.mouse->inputLayout()));
    EXPECT_EQ(unit.device->writeCount(), 0);
}

// Another model behind the same mouse object (a receiver slot paired anew) names every one of
// its buttons once identified again.
TEST(LogitechButtons, AReidentifiedMouseNamesEveryButton) {
    EmulatedMouse unit;
    ASSERT_EQ(valueOf(unit.mouse->inputLayout())->labels().size(), 5u);
    auto model = unit.model();
    model.buttons = 8;
    // There is no connect() here on purpose: the same mouse object has already given a layout for
    // five buttons, and identify() alone has to bring it up to eight.
    unit.device->setModel(unit.index, std::move(model));
    ASSERT_TRUE(unit.mouse->identify().has_value());
    const auto layout = valueOf(unit.mouse->inputLayout());
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->slots().size(), 8u);
    for (const int slot : layout->slots())
        EXPECT_TRUE(layout->labels().contains(slot)) << slot;
    // Slot 5 is the first one beyond the original five, so its name can't come from the earlier
    // layout.
    EXPECT_EQ(layout->labels().at(5), SlotName{SlotLabel::dpiCycle});
}

TEST(LogitechButtons, WritesGoIntoTheRunningProfileOnly) {
    EmulatedMouse unit;
    const Bytes before = unit.memory(0x0001);
    // The same action again sends nothing.
    ASSERT_EQ(unit.mouse->setInput({2, middleClick}, 1), ok());
    EXPECT_TRUE(unit.onboard(6).empty());
    // Profile 2 is not running.
    EXPECT_EQ(unit.mouse->setInput({3, middleClick}, 2), fail(PeripheralError::stale));
    // Covers both calls above: neither the unchanged action nor the refused profile caused a
    // write.
    EXPECT_EQ(unit.device->writeCount(), 0);

    ASSERT_EQ(unit.mouse->setInput({3, middleClick}, 1), ok());
    EXPECT_EQ(bindingOf(unit.memory(0x0001), 3), (Bytes{0x80, 0x01, 0x00, 0x04}));
    // New binding bytes alone would break the sector's seal, so the write has to seal it again.
    EXPECT_TRUE(OnboardProfile::isSealed(unit.memory(0x0001)));
    EXPECT_EQ(valueOf(unit.mouse->inputTable(1)).entries[3].action, middleClick);

    // The original gives the assignments from before the first change.
    const auto original = valueOf(unit.mouse->inputSnapshot(InputSnapshot::original, 1));
    ASSERT_TRUE(original);
    // Compared with the bytes read before any write, because the sector itself now holds the
    // middle click.
    EXPECT_EQ((*original)[3].action, OnboardButton::action(bindingOf(before, 3)));
    EXPECT_FALSE(valueOf(unit.mouse->inputSnapshot(InputSnapshot::factory, 1)));
    // Profile 2 has no kept original: its current assignments.
    EXPECT_EQ(valueOf(unit.mouse->inputSnapshot(InputSnapshot::original, 2)),
              valueOf(unit.mouse->inputTable(2)).entries);
}

TEST(LogitechButtons, AnOriginalThatDoesNotParseIsDamagedAndTheProfileStaysEditable) {
    EmulatedMouse unit;
    // Profile 3 is created on an erased sector: its kept original never parses.
    ASSERT_EQ(unit.mouse->createProfile(3), ok());
    // Only the running profile takes button changes (profile 2 was refused as stale above), so
    // profile 3 must run before setInput can succeed on it.
    ASSERT_EQ(unit.mouse->activateProfile(3), ok());
    EXPECT_EQ(unit.mouse->inputSnapshot(InputSnapshot::original, 3),
              fail(PeripheralError::damaged));
    ASSERT_EQ(unit.mouse->setInput({3, middleClick}, 3), ok());
    EXPECT_EQ(bindingOf(unit.memory(0x0003), 3), (Bytes{0x80, 0x01, 0x00, 0x04}));
}

TEST(LogitechButtons, TheButtonFile) {
    EmulatedMouse unit;
    ASSERT_TRUE(valueOf(unit.mouse->inputLayout()));
    // A case without entries is a file that must be refused with the given error, which is
    // invalidValue unless the case names another.
    struct Case {
        const char* what;
        Bytes file;
        std::optional<std::vector<InputEntry>> entries;
        PeripheralError error = PeripheralError::invalidValue;
    };
    // A file is the three magic bytes, a version byte of 1, then five bytes per entry: the slot
    // and its binding. One entry makes 4 + 5 = 9 bytes and no entries make 4; the ten-byte case
    // leaves one byte over and is refused.
    const std::vector<Case> cases{
        {"slot 3, middle", {'C', 'B', 'L', 1, 3, 0x80, 0x01, 0x00, 0x04},
         std::vector<InputEntry>{{3, middleClick}}},
        {"no entries", {'C', 'B', 'L', 1}, std::vector<InputEntry>{}},
        {"a sixth byte", {'C', 'B', 'L', 1, 3, 0x80, 0x01, 0x00, 0x04, 0x00}, std::nullopt},
        {"version 2", {'C', 'B', 'L', 2, 3, 0x80, 0x01, 0x00, 0x04}, std::nullopt,
         PeripheralError::notSupported},
        {"another magic", {'C', 'B', 'M', 1}, std::nullopt},
        {"three bytes", {'C', 'B', 'L'}, std::nullopt},
        {"slot beyond the buttons", {'C', 'B', 'L', 1, 5, 0x80, 0x01, 0x00, 0x04}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entries = unit.mouse->inputEntries(c.file, 1);
        if (c.entries) {
            EXPECT_EQ(entries, *c.entries);
            // Writing the entries again must give the same bytes, so an accepted file is checked
            // in both directions.
            EXPECT_EQ(valueOf(unit.mouse->inputArchive(*c.entries, 1)), c.file);
        } else {
            EXPECT_EQ(entries, fail(c.error));
        }
    }
    // An entry has a single byte for its slot, so 256 does not fit and would become slot 0 if it
    // were cut down; it has to be refused instead.
    EXPECT_EQ(unit.mouse->inputArchive({{256, middleClick}}, 1),
              fail(PeripheralError::invalidValue));
    // Slot 1 is a valid slot, so it is the macro action that the file cannot hold.
    EXPECT_EQ(unit.mouse->inputArchive({{1, InputAction::macro(3)}}, 1),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(unit.device->writeCount(), 0);
}

}  // namespace
}  // namespace cobaltine::logitech
