// The two fixed Corsair keyboard drawings and how an arrangement gets its caps and legends.
#include <gtest/gtest.h>

#include "corsair_device/files/CorsairKeyboards.h"

namespace cobaltine::corsair {
namespace {

TEST(CorsairKeyboards, ClipperUsesItsOwnModifierSlots) {
    const KeyboardArrangement& clipper = CorsairKeyboards::clipperMini60ISO();
    // The 62 keys split exactly into 61 with a cap and one, slot 122, with only a legend. A key
    // added to the drawing shifts both counts, so the two sizes must move together.
    EXPECT_EQ(clipper.keys.size(), 62u);
    // The Clipper's slots 105 and 110 are not the HID usages of their modifiers, so the cap has to
    // translate: 105 gives 0xE0 (224) and 110 gives 0xE5 (229). Slot 101 goes through unchanged.
    EXPECT_EQ(clipper.caps.at(105), InputAction::key(0, 0xE0));
    EXPECT_EQ(clipper.caps.at(110), InputAction::key(0, 0xE5));
    EXPECT_EQ(clipper.caps.at(101), InputAction::key(0, 101));
    EXPECT_EQ(clipper.legends, (std::map<int, std::string>{{122, "Fn"}}));
    EXPECT_FALSE(clipper.caps.contains(122));
    EXPECT_EQ(clipper.caps.size(), 61u);
    // The space bar sits between the left modifiers and Fn; ISO Return spans two rows.
    const auto space = std::find_if(clipper.keys.begin(), clipper.keys.end(),
                                    [](const auto& key) { return key.slot == 44; });
    ASSERT_NE(space, clipper.keys.end());
    EXPECT_EQ(*space, (KeyboardArrangement::Key{44, 3.75, 4, 6.25, 1, 0}));
    EXPECT_EQ((space - 1)->slot, 107);
    EXPECT_EQ((space + 1)->slot, 122);
    EXPECT_EQ(clipper.width(), 15);
    EXPECT_EQ(clipper.height(), 5);
}

TEST(CorsairKeyboards, K65PlusHasFnAtSlotZeroAndModifiersAtTheirUsages) {
    const KeyboardArrangement& k65 = CorsairKeyboards::k65PlusUK();
    EXPECT_EQ(k65.keys.size(), 82u);
    // Slot 0 is a real key here, not a mark for "no slot", so code that tests a slot for zero
    // would lose Fn.
    EXPECT_EQ(k65.legends, (std::map<int, std::string>{{0, "Fn"}}));
    EXPECT_FALSE(k65.caps.contains(0));
    EXPECT_EQ(k65.caps.at(225), InputAction::key(0, 225));
    EXPECT_EQ(k65.caps.size(), 81u);
    EXPECT_EQ(k65.keys.front(), (KeyboardArrangement::Key{41, 0, 0, 1, 1, 0}));
    EXPECT_EQ(k65.keys.back(), (KeyboardArrangement::Key{79, 15.25, 5.25, 1, 1, 0}));
    const auto isoReturn = std::find_if(k65.keys.begin(), k65.keys.end(),
                                        [](const auto& key) { return key.slot == 40; });
    EXPECT_EQ(*isoReturn, (KeyboardArrangement::Key{40, 13.5, 2.25, 1.5, 2, 0.25}));
    // The right edge of the last key sets the width: 15.25 + 1 = 16.25.
    EXPECT_EQ(k65.width(), 16.25);
}

}  // namespace
}  // namespace cobaltine::corsair
