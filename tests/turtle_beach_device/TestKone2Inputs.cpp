// The Kone II's button assignments against its emulator: the layout, the record bytes of a set
// and its layer, the plain key record, the refusals and the original snapshot.
#include <gtest/gtest.h>

#include "Kone2Rig.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// Runs button assignments through a device object and checks both what the device reports and the
// bytes the emulated mouse stores. Sets 1 to 5 stand for profiles 0 to 4 and sets 17 to 21 for
// their layers, so sets 1 and 17 share profile 0's block. The slice helper copies the half-open
// range from `from` up to `to`, which must lie within the bytes, so that a test can pin a changed
// record and compare its surroundings.
Bytes kone2InputsSlice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST(Kone2Inputs, LayoutHasFiveProfilesAndTheirLayersWithTheLeftClickLocked) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(1);
    const auto layout = rig.device->inputLayout();
    ASSERT_TRUE(layout.has_value());
    // The outer value says the call succeeded, the inner one that there is a layout; both must
    // hold before the double dereference.
    ASSERT_TRUE(layout->has_value());
    const InputLayout& map = **layout;
    ASSERT_EQ(map.sets().size(), 10u);
    EXPECT_EQ(map.sets()[5].id, 17);
    EXPECT_EQ(map.sets()[5].label, "Easy-Shift");
    EXPECT_EQ(map.sets()[5].parent, 1);
    // Set ids of profiles are one above the profile number, so running profile 1 gives set 2.
    EXPECT_EQ(map.activeSet(), 2);
    EXPECT_EQ(map.slots().size(), 12u);
    EXPECT_TRUE(map.locked().contains(0));
    EXPECT_EQ(map.unlabeled(), (std::set<int>{17, 18, 19, 20, 21}));
}

TEST(Kone2Inputs, LayerSetEditsTheSecondHalfOfItsProfilesBlock) {
    Kone2Rig rig;
    const Bytes before = rig.mouse->buttons(0);
    ASSERT_TRUE(rig.device->setInput({1, InputAction::key(0, 0x04)}, 17).has_value());
    const Bytes after = rig.mouse->buttons(0);
    // The layer's twelve four-byte records fill bytes 51 to 98, so slot 1 sits at 51 + 4 * 1 = 55.
    EXPECT_EQ(kone2InputsSlice(after, 55, 59), (Bytes{0x00, 0x04, 0x00, 0x06}));
    EXPECT_EQ(kone2InputsSlice(after, 2, 51), kone2InputsSlice(before, 2, 51));
    EXPECT_EQ(kone2InputsSlice(after, 59, 99), kone2InputsSlice(before, 59, 99));
    const auto table = rig.device->inputTable(17);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->entries[1].action, InputAction::key(0, 0x04));
}

TEST(Kone2Inputs, RefusalsAndEntriesThatChangeNothing) {
    Kone2Rig rig;
    // 16 falls between the profile sets and the layer sets, so it names neither.
    EXPECT_EQ(rig.device->inputTable(16).error(), PeripheralError::invalidValue);
    EXPECT_EQ(rig.device->setInput({1, InputAction::key(0, 0x04)}, 16).error(),
              PeripheralError::invalidValue);
    // Sets 2 and 18 exist but belong to profile 1 while the mouse runs profile 0, hence stale and
    // not invalidValue.
    EXPECT_EQ(rig.device->setInput({1, InputAction::key(0, 0x04)}, 2).error(),
              PeripheralError::stale);
    EXPECT_EQ(rig.device->setInput({1, InputAction::key(0, 0x04)}, 18).error(),
              PeripheralError::stale);
    // Slot 0 is the locked one, so no other action can be put on it.
    EXPECT_EQ(rig.device->setInput({0, InputAction::mouse(MouseButton::right)}, 1).error(),
              PeripheralError::invalidValue);
    // Slot 1 already holds the right click: the call succeeds without a 0x07 report. The check
    // below covers the refusals above as well.
    ASSERT_TRUE(rig.device->setInput({1, InputAction::mouse(MouseButton::right)}, 1).has_value());
    EXPECT_TRUE(rig.sent(0x07).empty());
}

TEST(Kone2Inputs, PlainKeyHasItsOwnRecordAndAModifiedKeyTheSharedOne) {
    const InputAction plain = InputAction::key(0, 0x04);
    EXPECT_EQ(Kone2Mouse::buttonRecord(plain, 0), (Swarm2::Button::Record{0x00, 0x04, 0x00, 0x06}));
    const InputAction shifted = InputAction::key(0x02, 0x04);
    EXPECT_EQ(Kone2Mouse::buttonRecord(shifted, 3), BurstAir::Buttons::record(shifted, 3));
    EXPECT_NE(Kone2Mouse::buttonRecord(shifted, 3), Kone2Mouse::buttonRecord(plain, 3));
}

TEST(Kone2Inputs, OriginalSnapshotIsTheCurrentTableUntilAWriteKeepsTheOriginal) {
    Kone2Rig rig;
    const auto factory = rig.device->inputTable(1);
    ASSERT_TRUE(factory.has_value());
    const auto before = rig.device->inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(*before, std::optional(factory->entries));
    // The call succeeds and holds nullopt: having no factory snapshot is an answer here, not an
    // error.
    EXPECT_EQ(rig.device->inputSnapshot(InputSnapshot::factory, 1).value(), std::nullopt);

    ASSERT_TRUE(rig.device->setInput({3, InputAction::key(0, 0x05)}, 1).has_value());
    const auto after = rig.device->inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, std::optional(factory->entries));
    // Shows that the write did change the live table, without which the equal original above would
    // prove nothing.
    EXPECT_NE(rig.device->inputTable(1)->entries, factory->entries);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
