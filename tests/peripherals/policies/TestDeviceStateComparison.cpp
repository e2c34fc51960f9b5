/*
 * Compares two device states at different depths. isSame() looks at one setting, differences()
 * collects the keys for which it fails, unexpected() removes the changes that a write to given
 * keys explains, and hasSameContent() compares the states more broadly while leaving out what
 * surrounds the settings. Each test copies fullState() and changes a few fields, so a reported
 * difference can be traced to that change.
 */
#include <gtest/gtest.h>

#include "tests/peripherals/StateFixtures.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using P = PointerSetting;

namespace {

// Only the slots vary, so two of these layouts differ in nothing else.
InputLayout comparedLayout(std::vector<int> slots) {
    return InputLayout(InputLayout::Fields{
        .sets = {InputSet{1, InputSet::Kind::profile, 1, std::nullopt, std::nullopt}},
        .activeSet = 1,
        .slots = std::move(slots),
        .editable = {InputAction::Kind::mouse},
    });
}

}  // namespace

// Hosts, notes, unreadable entries and the sets describing how settings behave may change between
// two reads without any setting having changed, so neither comparison reports them.
TEST(DeviceStateComparison, ContentIgnoresWhatNoSettingTouches) {
    const DeviceState a = fullState();
    DeviceState b = a;
    b.hosts = HostState{};
    b.unreadable = {Capability::audio};
    b.notes = {DeviceNote::asleep};
    b.persistent = {Stored::rate};
    b.restarting = {Stored::rate};
    b.transient = {Stored::rate};
    b.means = {{Stored::rate, Means::available()}};
    b.canRestore = true;
    EXPECT_TRUE(b.hasSameContent(a));
    EXPECT_TRUE(b.differences(a).empty());

    DeviceState c = a, d = a;
    // The two comparisons part here: different slots make the content differ, but the inputs key
    // does not report it and differences() stays empty.
    c.inputs = comparedLayout({1, 2});
    d.inputs = comparedLayout({1});
    EXPECT_FALSE(c.hasSameContent(d));
    EXPECT_TRUE(c.isSame(Stored::inputs, d));
    EXPECT_TRUE(c.differences(d).empty());
    d.name.reset();
    EXPECT_FALSE(c.hasSameContent(d));
}

// Each case changes one thing and asks about one key. The value of the setting counts, while its
// options, limits and standard value do not.
TEST(DeviceStateComparison, SameSettingTable) {
    struct Case {
        const char* what;
        Stored key;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*change)(DeviceState&);
        bool same;
    };
    // Some pairs apply one change to two keys to show which key owns it. A vertical of 400 on the
    // first stage repeats its DPI and so counts as none, while 1000 on the second is a real
    // difference.
    const std::vector<Case> cases{
        {"vertical equal to the DPI counts as none", Stored::pointer(P::stageValues),
         [](DeviceState& s) { s.pointer->stages->stages[0].vertical = 400; }, true},
        {"a stage's vertical", Stored::pointer(P::stageValues),
         [](DeviceState& s) { s.pointer->stages->stages[1].vertical = 1000; }, false},
        {"stages gone, whatever the active id", Stored::pointer(P::activeStage),
         [](DeviceState& s) { s.pointer->stages.reset(); }, false},
        {"the vertical DPI", Stored::pointer(P::dpi),
         [](DeviceState& s) { s.pointer->vertical = 700; }, false},
        {"a stage colour", Stored::pointer(P::stageColors),
         [](DeviceState& s) { s.pointer->stages->stages[1].color.reset(); }, false},
        {"the hold colour", Stored::pointer(P::stageColors),
         [](DeviceState& s) {
             // The colour of the hold stage is compared together with the stage colours.
             s.pointer->hold->color = RGB{9, 9, 9};
         },
         false},
        {"the hold colour is not the hold", Stored::pointer(P::hold),
         [](DeviceState& s) {
             // The same change as above, asked about the hold key, which covers the hold's own
             // values and not its colour.
             s.pointer->hold->color = RGB{9, 9, 9};
         },
         true},
        {"no hold equals a hold without colour", Stored::pointer(P::stageColors),
         [](DeviceState& s) { s.pointer->hold.reset(); }, true},
        {"the hold's flag", Stored::pointer(P::hold),
         [](DeviceState& s) { s.pointer->hold->isEnabled = false; }, false},
        {"lift-off level", Stored::pointer(P::liftOff),
         [](DeviceState& s) { s.pointer->liftOff->level = 0; }, false},
        {"power options only", Stored::power(PowerSetting::idle),
         [](DeviceState& s) { s.power->settings.at(PowerSetting::idle).standard = 30; }, true},
        {"a missing power entry", Stored::power(PowerSetting::idle),
         [](DeviceState& s) { s.power->settings.erase(PowerSetting::idle); }, false},
        {"absent on both sides", Stored::power(PowerSetting::lowBattery), [](DeviceState&) {},
         true},
        {"a switch", Stored::powerSwitch(PowerSwitch::saving),
         [](DeviceState& s) { s.power->switches[PowerSwitch::saving] = false; }, false},
        {"the rate's options only", Stored::rate,
         [](DeviceState& s) { s.rate->polling = *PollingRate::make({1000}, 1000); }, true},
        {"a zone brightness", Stored::brightness,
         [](DeviceState& s) { s.lighting->zones[2].brightness->value = 10; }, false},
        {"an effect's colour", Stored::effect,
         [](DeviceState& s) {
             // One zone is enough: the other zones keep their effects, and the setting still
             // counts as changed.
             s.lighting->zones[0].effect->colors = {RGB{1, 1, 1}};
         },
         false},
        {"the idle effect", Stored::lightIdle,
         [](DeviceState& s) { s.lighting->idle->effect.reset(); }, false},
        {"the idle options", Stored::lightIdle,
         [](DeviceState& s) { s.lighting->idle->effects.clear(); }, true},
        {"rapid trigger release", Stored::rapidTrigger,
         [](DeviceState& s) { s.keys->travel.rapidTrigger->release.reset(); }, false},
        {"snap tap keys", Stored::snapTap,
         [](DeviceState& s) {
             s.keys->snapTap = SnapTap::make(true, std::vector<int>{7, 4});
         },
         false},
        {"indicator options", Stored::indicators,
         [](DeviceState& s) { s.indicators->options.clear(); }, true},
        {"the name's limit", Stored::deviceName, [](DeviceState& s) { s.name->maximumBytes = 4; },
         true},
    };
    for (const Case& c : cases) {
        const DeviceState a = fullState();
        // Each case gets a fresh copy, so that the changes do not add up over the table.
        DeviceState b = a;
        c.change(b);
        EXPECT_EQ(a.isSame(c.key, b), c.same) << c.what;
        // Asked the other way round as well, because a value missing on one side must give the
        // same answer from either state.
        EXPECT_EQ(b.isSame(c.key, a), c.same) << c.what;
    }
}

// unexpected() takes the differences and drops those that belong to the written keys, together
// with the pointer settings that may move along with them.
TEST(DeviceStateComparison, DifferencesAndUnexpectedChanges) {
    const DeviceState before = fullState();
    DeviceState after = before;
    after.pointer->dpi = 1600;
    after.pointer->stages->activeID = 1;
    EXPECT_EQ(after.differences(before),
              (std::set<Stored>{Stored::pointer(P::dpi), Stored::pointer(P::activeStage)}));
    // Only the DPI was written, but the active stage is in the same pointer group, so its change
    // is accepted too.
    EXPECT_TRUE(after.unexpected(before, {Stored::pointer(P::dpi)}).empty());

    DeviceState lit = before;
    lit.rate->polling.hertz = 500;
    lit.lighting->zones[0].brightness->value = 10;
    // The rate was written and is dropped. The brightness has nothing to do with it and remains.
    EXPECT_EQ(lit.unexpected(before, {Stored::rate}), (std::set<Stored>{Stored::brightness}));

    // The lift-off is outside the pointer group.
    DeviceState lifted = after;
    lifted.pointer->liftOff->level = 0;
    // Three settings differ from the old state. Writing the hold explains the DPI and the active
    // stage through the group, which leaves the lift-off.
    EXPECT_EQ(lifted.unexpected(before, {Stored::pointer(P::hold)}),
              (std::set<Stored>{Stored::pointer(P::liftOff)}));

    // A key declared only in the old state is a difference.
    DeviceState silent = before;
    // The new state no longer has this key, so differences() has to gather keys from both states
    // and not just from the one it is called on.
    silent.audio.reset();
    EXPECT_EQ(silent.differences(before),
              (std::set<Stored>{Stored::audio(AudioSetting::sidetone)}));
}
