/*
 * Checks which capabilities a DeviceState reports as present and which sections it shows for them.
 * Each case fills in just the fields it needs, and one loop compares present() and sections() with
 * the expected values. The two answers can differ: a capability can be present without a section,
 * and a section can be shown with nothing present.
 */
#include <gtest/gtest.h>

#include "peripherals/device/DeviceState.h"

using namespace cobaltine;
using C = Capability;
using S = DeviceSection;

namespace {

InputLayout layout(std::vector<int> slots, bool accessible) {
    InputLayout::Fields f;
    f.slots = std::move(slots);
    f.isAccessible = accessible;
    return InputLayout(std::move(f));
}

}  // namespace

TEST(DeviceState, PresenceAndSections) {
    EXPECT_TRUE(DeviceState().present().empty());
    EXPECT_TRUE(DeviceState().sections().empty());

    struct Case {
        const char* what;
        DeviceState state;
        std::set<C> present;
        std::vector<S> sections;
    };
    DeviceState holdOnly;
    holdOnly.pointer = PointerSettings{};
    // Independent axes alone do not count as the pointer capability, so this state yields nothing
    // until a wheel is added to a copy of it.
    holdOnly.pointer->hasIndependentAxes = true;
    DeviceState holdAndWheel = holdOnly;
    holdAndWheel.wheel = WheelState({{WheelSetting::freeSpin, true}});
    DeviceState inputs;
    inputs.inputs = layout({1}, true);
    DeviceState locked;
    locked.inputs = layout({1}, false);
    DeviceState lockedWithProfiles = locked;
    lockedWithProfiles.profiles = ProfileState::derive(1, {}, std::nullopt, false, false, true, {});
    DeviceState failedLighting;
    failedLighting.unreadable = {C::lighting};
    DeviceState failedProfiles;
    failedProfiles.unreadable = {C::profiles};
    DeviceState response;
    // The result of make is dereferenced unchecked, so the arguments must form an accepted rate;
    // 1000 is in the list.
    response.rate = RateState{*PollingRate::make({125, 1000}, 1000), true};
    // The readable rate and the unreadable switches both lead to the response section, which must
    // still be listed once.
    response.unreadable = {C::switches};

    const Case cases[] = {
        {"pointer without dpi, stages or lift-off", holdOnly, {}, {}},
        {"wheel still shows the pointer section", holdAndWheel, {C::wheel}, {S::pointer}},
        {"accessible inputs", inputs, {C::inputs}, {S::inputs}},
        {"inaccessible inputs", locked, {C::inputs}, {}},
        {"profiles bring inputs back", lockedWithProfiles, {C::inputs, C::profiles}, {S::inputs}},
        {"a failed reading shows its section", failedLighting, {}, {S::lighting}},
        {"failed profiles show inputs", failedProfiles, {}, {S::inputs}},
        {"one section for two capabilities", response, {C::rate}, {S::response}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.present(), c.present) << c.what;
        EXPECT_EQ(c.state.sections(), c.sections) << c.what;
    }
}

TEST(DeviceState, EqualityComparesNotesInOrder) {
    DeviceState a, b;
    a.notes = {DeviceNote::asleep, DeviceNote::journalPending};
    b.notes = {DeviceNote::journalPending, DeviceNote::asleep};
    EXPECT_NE(a, b);
    // Same notes in the same order restore equality.
    b.notes = a.notes;
    EXPECT_EQ(a, b);
}
