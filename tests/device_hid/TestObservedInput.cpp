/*
 * Checks how a raw HID usage, given as a page, a usage and in some cases a direction flag, becomes
 * the action it stands for, and how that action is compared with assigned ones. The first test
 * walks the edges of each accepted range, and the second tries near misses against matches.
 */
#include <gtest/gtest.h>

#include "device_hid/ObservedInput.h"

using namespace cobaltine;

// Accepted are buttons 2 to 5 on page 0x09, keys 0x04 to 0x73 on page 0x07, and usages 1 to 0xFFFF
// on page 0x0C. Usage 0x238 lies inside that last range but must become a scroll, its direction
// taken from the flag, so it has to be told apart before the media rule applies.
TEST(ObservedInput, StandsForTheActionOfItsUsage) {
    const std::vector<std::pair<RawInput, std::optional<InputAction>>> cases{
        {{0x09, 1}, std::nullopt},  // the primary button never picks a slot
        {{0x09, 2}, InputAction::mouse(MouseButton::right)},
        {{0x09, 3}, InputAction::mouse(MouseButton::middle)},
        {{0x09, 4}, InputAction::mouse(MouseButton::back)},
        {{0x09, 5}, InputAction::mouse(MouseButton::forward)},
        {{0x09, 6}, std::nullopt},
        {{0x07, 0x01}, std::nullopt},
        {{0x07, 0x03}, std::nullopt},
        {{0x07, 0x04}, InputAction::key(0, 0x04)},
        {{0x07, 0x73}, InputAction::key(0, 0x73)},
        {{0x07, 0x74}, std::nullopt},
        {{0x07, 0xE0}, std::nullopt},
        {{0x0C, 0x238, true}, InputAction::scroll(ScrollDirection::left)},
        {{0x0C, 0x238, false}, InputAction::scroll(ScrollDirection::right)},
        {{0x0C, 0xCD}, InputAction::media(0xCD)},
        {{0x0C, 0x01}, InputAction::media(0x01)},
        {{0x0C, 0xFFFF}, InputAction::media(0xFFFF)},
        {{0x0C, 0x10000}, std::nullopt},
        {{0x0C, 0}, std::nullopt},
        {{0x01, 0x30}, std::nullopt},
        {{0xFF00, 3}, std::nullopt},
    };
    for (const auto& [raw, action] : cases) {
        const auto observed = ObservedInput::make(raw);
        EXPECT_EQ(observed ? std::optional(observed->action) : std::nullopt, action)
            << std::hex << raw.page << ":" << raw.usage;
    }
}

// An observed key is made with modifiers 0, so matches has to ignore the modifiers of the other
// action. The kind of action still counts: a holdTap with the same key code is no match.
TEST(ObservedInput, MatchesAKeyWhateverItsModifiers) {
    const auto a = ObservedInput::make({0x07, 0x04}).value();
    EXPECT_TRUE(a.matches(InputAction::key(0x02, 0x04)));  // with shift
    EXPECT_TRUE(a.matches(InputAction::key(0, 0x04)));
    EXPECT_FALSE(a.matches(InputAction::key(0x02, 0x05)));
    EXPECT_FALSE(a.matches(InputAction::holdTap(0, 0x04)));

    const auto middle = ObservedInput::make({0x09, 3}).value();
    EXPECT_TRUE(middle.matches(InputAction::mouse(MouseButton::middle)));
    EXPECT_FALSE(middle.matches(InputAction::mouse(MouseButton::right)));
    EXPECT_FALSE(middle.matches(InputAction::key(0, 0x04)));
    EXPECT_TRUE(ObservedInput::make({0x0C, 0xCD})->matches(InputAction::media(0xCD)));
}
