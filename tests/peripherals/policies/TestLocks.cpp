/*
 * Checks which settings a device state declares, what locks them and in which order they are
 * probed and restored. `settings` derives from the state whether each setting is editable and
 * bounded; `locks` combines that with the means, the recorded findings and the firmware version,
 * and lists a setting only if something blocks it. The last test covers which input actions are
 * proven and how they narrow the choices of an input layout.
 */
#include <gtest/gtest.h>

#include "peripherals/device/DeviceState.h"
#include "peripherals/input/ProvenActions.h"
#include "tests/peripherals/InputPrinting.h"

using namespace cobaltine;

namespace cobaltine {
// GoogleTest finds these printers through the namespace of the printed type, so they must stay in
// `cobaltine` for failures to show names.
inline void PrintTo(const Stored& key, std::ostream* os) {
    *os << key.name();
}
inline void PrintTo(const Lock& lock, std::ostream* os) {
    *os << lock.name();
}
inline void PrintTo(const Declared& d, std::ostream* os) {
    *os << "editable " << d.isEditable << " bounded " << d.isBounded;
}
}  // namespace cobaltine

namespace {

const Stored dpiSetting = Stored::pointer(PointerSetting::dpi);
const Stored stageValues = Stored::pointer(PointerSetting::stageValues);
const Stored activeStage = Stored::pointer(PointerSetting::activeStage);
const Stored stageColors = Stored::pointer(PointerSetting::stageColors);
const Stored idleSetting = Stored::power(PowerSetting::idle);
const Stored powerOff = Stored::power(PowerSetting::powerOff);

Adjustable options(int value, std::vector<int> allowed) {
    return Adjustable(value, std::move(allowed), Adjustable::Unit::seconds);
}

}  // namespace

TEST(Locks, DeclaredSettings) {
    DeviceState state;
    // There are stages but no DPI range, so neither the DPI nor the stage values are bounded.
    // Stage values are still editable, because the set below names them.
    state.pointer = PointerSettings(800, DPIStages(1, {{1, 800}, {2, 1600}}), std::nullopt);
    state.pointer->hold = HoldStage(400, true, RGB{1, 2, 3});
    state.pointer->editable = {PointerSetting::stageValues, PointerSetting::hold};
    // Three shapes of value: a single allowed one is bounded but can't be edited, an unbounded one
    // is neither, and two allowed values make `lowBattery` both.
    state.power =
        PowerState({{PowerSetting::idle, options(60, {60})},
                    {PowerSetting::powerOff, Adjustable::unbounded(600, Adjustable::Unit::seconds)},
                    {PowerSetting::lowBattery, options(5, {5, 10})}});
    state.power->switches = {{PowerSwitch::saving, true}, {PowerSwitch::motionSaving, false}};
    // Both switches are declared, but only the one named here is editable.
    state.power->editableSwitches = {PowerSwitch::saving};
    state.power->active = {{PowerSetting::lowBattery, true}};
    state.wheel = WheelState({{WheelSetting::freeSpin, false}});
    state.indicators = IndicatorState{{IndicatorMode::battery}, {IndicatorMode::battery}};
    state.name = EditableName("Desk", 0);
    state.lighting = LightingState(
        {LightingState::Zone(LightZone(1), std::nullopt, LightEffect(LightEffect::Kind::off))},
        Adjustable::unbounded(255, Adjustable::Unit::level));
    state.lighting->zones.push_back(LightingState::Zone(LightZone(2), options(3, {1, 2, 3})));
    state.keys = AnalogKeysState{Travel(15), true, std::nullopt, {1, 40}, {1, 20}, {}, {}};
    InputLayout::Fields software;
    software.slots = {4};
    software.editable = {InputAction::Kind::key};
    software.isSoftware = true;
    state.inputs = InputLayout(software);
    state.hosts = HostState{};

    // Each pair is {editable, bounded}. The maps are compared whole, so a setting declared by
    // mistake fails the test as much as a missing one.
    const std::map<Stored, Declared> expected{
        {dpiSetting, {false, false}},
        {stageValues, {true, false}},
        {activeStage, {false, true}},
        {Stored::pointer(PointerSetting::hold), {true, true}},
        {stageColors, {false, true}},  // from the hold stage's colour alone
        {idleSetting, {false, true}},
        {powerOff, {false, false}},
        {Stored::power(PowerSetting::lowBattery), {true, true}},
        {Stored::powerSwitch(PowerSwitch::saving), {true, true}},
        {Stored::powerSwitch(PowerSwitch::motionSaving), {false, true}},
        {Stored::powerActive(PowerSetting::lowBattery), {false, true}},
        {Stored::wheel(WheelSetting::freeSpin), {true, true}},
        {Stored::indicators, {false, true}},
        {Stored::deviceName, {false, true}},
        // Any brightness editable, but not all bounded.
        {Stored::brightness, {true, false}},
        // A current effect but no zone offering one.
        {Stored::effect, {false, true}},
        {Stored::actuation, {true, true}},
        {Stored::continuousRapidTrigger, {true, true}},
        // No inputs: a software layout declares no setting; nor do host slots.
    };
    EXPECT_EQ(state.settings(), expected);

    DeviceState stored;
    InputLayout::Fields device = software;
    // The same layout held by the device does declare `inputs`, though with no editable kinds it
    // can't be edited.
    device.isSoftware = false;
    device.editable = {};
    stored.inputs = InputLayout(device);
    stored.profiles = ProfileState{};
    // A profile that can be created is enough to make the active profile editable.
    stored.profiles->creatable = {2};
    // Two rates are allowed, yet the false flag keeps the rate from being editable.
    stored.rate = RateState{*PollingRate::make({125, 1000}, 1000), false};
    EXPECT_EQ(stored.settings(),
              (std::map<Stored, Declared>{{Stored::rate, {false, true}},
                                          {Stored::inputs, {false, true}},
                                          {Stored::activeProfile, {true, true}}}));
}

TEST(Locks, RulesPerSettingAndFinding) {
    const std::string version = "2.1";
    const Means available = Means::available();
    const Means needs = Means::needs(SystemPermission::inputMonitoring);
    Findings recorded;
    // `powerOff` is rejected here but the tested state doesn't declare it, so its verdict must not
    // show up in the locks.
    recorded.verdicts = {{"power.idle", Finding::editable}, {"power.powerOff", Finding::rejected}};
    recorded.withMeans = {"power.idle", "power.powerOff"};

    struct Case {
        const char* what;
        Adjustable value;
        std::optional<Means> means;
        // No findings at all differs from empty ones: the former gives `unproven`, the latter
        // `checking`.
        std::optional<Findings> findings;
        std::optional<Lock> lock;
    };
    // Builds findings from empty ones, so each case holds only the entries it sets and no means
    // mark.
    const auto with = [&](auto change) {
        Findings f;
        change(f);
        return std::optional<Findings>(f);
    };
    const Adjustable editable = options(60, {60, 120});
    // The rules apply in order. A missing permission comes first, then a value that can't be
    // edited, which an editable verdict doesn't outweigh. Only then do the findings count. With
    // version 2.1, a side effect or unprobed mark from 2.0 no longer applies and the setting is
    // back to `checking`, while an unprobed mark from 2.1 leaves it unlocked.
    const Case cases[] = {
        {"one allowed value, bounded", options(60, {60}), {}, recorded, Lock::unproven},
        {"one allowed value, unbounded",
         Adjustable::unbounded(60, Adjustable::Unit::seconds),
         {},
         recorded,
         Lock::unbounded},
        {"no findings", editable, {}, std::nullopt, Lock::unproven},
        {"permission first, even without findings", editable, needs, std::nullopt,
         Lock::permission(SystemPermission::inputMonitoring)},
        {"permission before not editable", options(60, {60}), needs, recorded,
         Lock::permission(SystemPermission::inputMonitoring)},
        {"editable verdict", editable, {}, recorded, std::nullopt},
        {"editable verdict made with the means", editable, available, recorded, std::nullopt},
        {"editable verdict made without the means", editable, available, with([](Findings& f) {
             // The verdict exists but has no means mark. As the means are available now, it is out
             // of date and must be checked again.
             f.verdicts = {{"power.idle", Finding::editable}};
         }),
         Lock::checking},
        {"rejected verdict",
         editable,
         {},
         with([](Findings& f) {
             f.verdicts = {{"power.idle", Finding::rejected}};
         }),
         Lock::rejected},
        {"side effect under this version",
         editable,
         {},
         with([&](Findings& f) {
             f.sideEffects = {{"power.idle", version}};
         }),
         Lock::sideEffect},
        {"side effect under an earlier version",
         editable,
         {},
         with([](Findings& f) {
             f.sideEffects = {{"power.idle", "2.0"}};
         }),
         Lock::checking},
        {"unprobed under this version",
         editable,
         {},
         with([&](Findings& f) {
             f.unprobed = {{"power.idle", version}};
         }),
         std::nullopt},
        {"unprobed under an earlier version",
         editable,
         {},
         with([](Findings& f) {
             f.unprobed = {{"power.idle", "2.0"}};
         }),
         Lock::checking},
        {"nothing recorded", editable, {}, Findings{}, Lock::checking},
    };
    for (const auto& c : cases) {
        DeviceState state;
        state.power = PowerState({{PowerSetting::idle, c.value}});
        if (c.means) state.means.insert_or_assign(idleSetting, *c.means);
        // Means of a setting the state does not declare are ignored.
        state.means.insert_or_assign(Stored::rate, needs);
        const auto locks = state.locks(c.findings, version);
        std::map<Stored, Lock> expected;
        // An unlocked setting is absent from the result, so the expected map stays empty for it.
        if (c.lock) expected.emplace(idleSetting, *c.lock);
        EXPECT_EQ(locks, expected) << c.what;
    }

    // The pointer DPI without its part in `editable`.
    DeviceState pointer;
    pointer.pointer = PointerSettings(800, std::nullopt, DPIRange::make(100, {{26000, 50}}));
    // The range makes the DPI bounded, so the lock is `unproven`; once the range is gone, the same
    // setting is `unbounded`.
    EXPECT_EQ(pointer.locks(Findings{}, version).at(dpiSetting), Lock::unproven);
    pointer.pointer->range.reset();
    EXPECT_EQ(pointer.locks(Findings{}, version).at(dpiSetting), Lock::unbounded);

    EXPECT_EQ(Lock::permission(SystemPermission::inputMonitoring).name(),
              "permission.inputMonitoring");
    EXPECT_EQ(Lock::sideEffect.name(), "sideEffect");
    EXPECT_EQ(Lock::unbounded.name(), "unbounded");
}

TEST(Locks, ProbingAndRestoringOrders) {
    DeviceState state;
    state.persistent = {Stored::rate, Stored::brightness, Stored::effect};
    state.restarting = {Stored::effect, Stored::deviceName};
    // Settings in neither set come first, then persistent ones, then restarting ones. The active
    // profile comes last although neither set names it.
    EXPECT_EQ(state.probingOrder({Stored::activeProfile, Stored::rate, dpiSetting}),
              (std::vector<Stored>{dpiSetting, Stored::rate, Stored::activeProfile}));
    // Both persistent and restarting ranks as restarting; by name within a rank.
    EXPECT_EQ(state.probingOrder({Stored::effect, Stored::deviceName, Stored::brightness,
                                  Stored::activeProfile, idleSetting, Stored::actuation}),
              (std::vector<Stored>{Stored::actuation, idleSetting, Stored::brightness,
                                   Stored::deviceName, Stored::effect, Stored::activeProfile}));

    struct Case {
        std::set<Stored> keys;
        std::vector<Stored> order;
    };
    // Stage values stand in for the active stage and the stage colours, and appear once even when
    // both are asked for. The DPI itself stays a separate entry.
    const Case cases[] = {
        {{activeStage, stageColors, Stored::activeProfile, Stored::brightness},
         {Stored::activeProfile, Stored::brightness, stageValues}},
        {{dpiSetting}, {dpiSetting}},
        {{stageColors, dpiSetting, Stored::rate}, {dpiSetting, stageValues, Stored::rate}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceState::restoringOrder(c.keys), c.order);
}

TEST(ProvenActions, JoiningAndOffering) {
    const auto left = InputAction::mouse(MouseButton::left);
    const auto right = InputAction::mouse(MouseButton::right);
    const ProvenActions a({left}, {}, Provenance::hardware("A"));
    const ProvenActions b({right}, {InputAction::Kind::media}, Provenance::documentation("B"));
    const ProvenActions c({left}, {InputAction::Kind::key}, Provenance::thirdParty("C"));

    const ProvenActions joined = ProvenActions::joining({a, ProvenActions::joining({b, c})});
    // Joining flattens: the inner join of b and c adds its two parts, not itself as one, so each
    // source stays visible.
    EXPECT_EQ(joined.parts, (std::vector<ProvenActions>{a, b, c}));
    EXPECT_EQ(joined.sources(),
              (std::vector<Provenance>{Provenance::hardware("A"), Provenance::documentation("B"),
                                       Provenance::thirdParty("C")}));
    // Actions are put together in the order of the parts and keep repeats: `left` comes from both
    // a and c. Kinds form a set.
    EXPECT_EQ(joined.actions, (std::vector<InputAction>{left, right, left}));
    EXPECT_EQ(joined.kinds, (std::set{InputAction::Kind::key, InputAction::Kind::media}));
    EXPECT_FALSE(joined.own);
    EXPECT_EQ(a.sources(), std::vector<Provenance>{Provenance::hardware("A")});
    // An action is allowed if its kind is proven or it is listed itself. Any key passes through
    // c's kind, but the middle button fails, since only the left and right ones are listed.
    EXPECT_TRUE(joined.allows(InputAction::key(2, 9)));
    EXPECT_FALSE(joined.allows(InputAction::mouse(MouseButton::middle)));

    using K = InputAction::Kind;
    InputLayout::Fields fields;
    fields.sets = {InputSet{1, InputSet::Kind::profile, 1, {}, {}},
                   InputSet{2, InputSet::Kind::profile, 2, {}, {}},
                   InputSet{3, InputSet::Kind::layer, 1, {}, 1}};
    fields.slots = {1, 2};
    fields.editable = {K::mouse, K::key, K::profile, K::media};
    fields.choices = {left,
                      right,
                      InputAction::key(0, 4),
                      InputAction::key(0, 5),
                      InputAction::profile(1),
                      InputAction::profile(3),
                      InputAction::media(0xCD)};
    const InputLayout layout(fields);
    // The constructor already dropped profile(3): set 3 is a layer.
    EXPECT_EQ(layout.choices().size(), 6u);

    // `left` is proven as a single action, keys and profiles as whole kinds. That removes `right`
    // and the media action from the six choices.
    const ProvenActions keys({left}, {K::key, K::profile}, Provenance::device());
    const InputLayout offered = layout.offering(keys);
    // The mouse kind stays editable although it isn't among the proven kinds, because `left` is
    // still on offer.
    EXPECT_EQ(offered.editable(), (std::set{K::mouse, K::key, K::profile}));
    EXPECT_EQ(offered.choices(), (std::vector{left, InputAction::key(0, 4), InputAction::key(0, 5),
                                              InputAction::profile(1)}));
    EXPECT_EQ(offered.slots(), layout.slots());
    EXPECT_EQ(offered.sets(), layout.sets());

    const InputLayout none = layout.offering(ProvenActions({}, {}, Provenance::device()));
    EXPECT_TRUE(none.editable().empty());
    EXPECT_TRUE(none.choices().empty());
    // Putting the two fields back gives the original layout, which shows that `offering` touches
    // nothing else.
    InputLayout::Fields rest = none.fields();
    rest.editable = layout.editable();
    rest.choices = layout.choices();
    EXPECT_EQ(InputLayout(rest), layout);
}
