// The report's text: the formatting rules, the Part's example items and one whole report.
#include <gtest/gtest.h>

#include "app/report/DeviceReport.h"

namespace cobaltine {
namespace {

// Nothing optional is filled in here, so the detected list of this device is just its kind; a
// capability added to this helper would show up in the expected strings of the tests built on it.
// The product ID has three hex digits on purpose of the format: it reads "2f1" in the report,
// without padding.
DeviceStore::Device plainMouse() {
    DeviceStore::Device device;
    device.name = "Kone Pro Air";
    device.manufacturer = "Turtle Beach";
    device.vendorID = 0x1e7d;
    device.productID = 0x2f1;
    device.connection = Connection::wired;
    device.kind = PeripheralKind::mouse;
    return device;
}

// Name and slot are left unset for each host; the hosts item shows counts and actions, so only the
// two flags influence it.
Host hostOf(std::string id, bool isThis, bool isConnected) {
    Host host{.id = HostID(std::move(id)), .name = std::nullopt, .slot = std::nullopt};
    host.isThis = isThis;
    host.isConnected = isConnected;
    return host;
}

// Joins the items the way the "detected:" line of the whole report does. Items may hold commas
// themselves, as the polling one does, so a comparison of the joined text checks wording and order
// but not where one item ends.
std::string detectedLine(const DeviceStore::Device& device) {
    std::string line;
    for (const auto& item : DeviceReport::detected(device))
        line += (line.empty() ? "" : ", ") + item;
    return line;
}

TEST(DeviceReportText, KindAloneForADeviceWithoutCapabilities) {
    // Five kinds give three words: a trackpad and an unknown kind both read "mouse".
    const std::pair<PeripheralKind, std::string> cases[] = {
        {PeripheralKind::mouse, "mouse"},     {PeripheralKind::trackpad, "mouse"},
        {PeripheralKind::unknown, "mouse"},   {PeripheralKind::keyboard, "keyboard"},
        {PeripheralKind::headset, "headset"},
    };
    for (const auto& [kind, text] : cases) {
        DeviceStore::Device device = plainMouse();
        device.kind = kind;
        EXPECT_EQ(detectedLine(device), text) << text;
    }
}

TEST(DeviceReportText, FindingsAbsentEmptyAndSortedVerdicts) {
    // No findings at all and findings without a verdict are different results: the first gives
    // "-", the second "none". In both cases the list has one entry and is not empty.
    EXPECT_EQ(DeviceReport::findings(std::nullopt), std::vector<std::string>{"-"});
    EXPECT_EQ(DeviceReport::findings(Findings{}), std::vector<std::string>{"none"});
    Findings findings;
    // Listed with polling first, while the expected items start with dpi, so the result must not
    // depend on the order of insertion.
    findings.verdicts = {{"polling", Finding::rejected}, {"dpi", Finding::editable}};
    EXPECT_EQ(DeviceReport::findings(findings),
              (std::vector<std::string>{"dpi editable", "polling rejected"}));
}

TEST(DeviceReportText, PartExampleItems) {
    DeviceStore::Device device = plainMouse();
    PointerSettings pointer;
    // With a vertical value the item gives both axes, "dpi 800x900"; the whole-report test sets no
    // vertical value and gets "dpi 800".
    pointer.dpi = 800;
    pointer.vertical = 900;
    device.state.pointer = pointer;
    // The current rate, 500, is missing from the listed rates 125 and 1000. It is added to the
    // options in sorted place, giving [125, 500, 1000], while the listed rates stay as they were.
    device.state.rate = RateState{*PollingRate::make({125, 1000}, 500), true};
    EXPECT_EQ(detectedLine(device),
              "mouse, dpi 800x900, polling PollingRate(options: [125, 500, 1000], listed: [125, "
              "1000], hertz: 500)");

    // A range reads as value, lower bound, upper bound, step and unit: 300 within 60 to 900 in
    // steps of 60 becomes "300 60...900/60 seconds". With no switches set, the item ends there.
    PowerState power({{PowerSetting::idle,
                       Adjustable(300, ClosedRange{60, 900}, 60, Adjustable::Unit::seconds)}});
    EXPECT_EQ(DeviceReport::power(power), "power idle=300 60...900/60 seconds");
    // The switches are given as saving, motionSaving and printed the other way round, sorted by
    // name, after the settings.
    power.switches = {{PowerSwitch::saving, true}, {PowerSwitch::motionSaving, false}};
    EXPECT_EQ(DeviceReport::power(power),
              "power idle=300 60...900/60 seconds switches motionSaving=false saving=true");
    // Values chosen from a fixed list print as that list in brackets, in place of the bounds and
    // step of a range.
    EXPECT_EQ(DeviceReport::allowed(Adjustable::Options{{1, 2, 4}}), "[1, 2, 4]");

    // Each part of the layout has its own notation. A set reads id:kind ordinal, and a set with a
    // parent adds the parent's id, so the layer becomes "2:layer 1 in 1". The editable kinds are
    // sorted and quoted. Slots, choices and groups are reduced to counts (7, 42 and 2), which
    // keeps the item short however many actions there are.
    InputLayout layout({
        .sets = {InputSet{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1},
                 InputSet{.id = 2, .kind = InputSet::Kind::layer, .ordinal = 1, .parent = 1}},
        .activeSet = 1,
        .slots = {1, 2, 3, 4, 5, 6, 7},
        .editable = {InputAction::Kind::mouse, InputAction::Kind::key},
        .locked = {1},
        .labels = {{1, SlotName{SlotLabel::left}},
                   {2, SlotName{SlotLabel::right}},
                   {4, SlotName{SlotLabel::back}},
                   {5, SlotName{SlotLabel::forward}}},
        .choices = std::vector<InputAction>(42, InputAction::disabled()),
        .groups = {InputGroup{.name = InputGroup::Name::main, .slots = {1}},
                   InputGroup{.name = InputGroup::Name::side, .slots = {4}}},
    });
    EXPECT_EQ(DeviceReport::inputs(layout),
              "inputs accessible slots 7 locked [1] unlabeled 0 sets [1:profile 1, 2:layer 1 in 1] "
              "active 1 editable [\"key\", \"mouse\"] choices 42 groups 2 names [1=left, 2=right, "
              "4=back, 5=forward]");
}

TEST(DeviceReportText, SizesReadBackWithAFraction) {
    // A whole number keeps one decimal, so 18 reads "18.0", while 17.75 keeps both of its digits
    // and gets no padding.
    const std::pair<double, std::string> cases[] = {
        {18.0, "18.0"}, {17.75, "17.75"}, {6.0, "6.0"}, {0.1, "0.1"}, {0.0, "0.0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DeviceReport::size(value), text);
    KeyboardArrangement drawing;
    // The first key reaches from 0 to 18 across and from 0 to 6 down. The second starts at 1, 1
    // with its default size and lies inside that area, so the size stays 18.0x6.0. The slots come
    // out sorted, [2, 4], though slot 4 is given first.
    drawing.keys = {{.slot = 4, .x = 0, .y = 0, .width = 18, .height = 6},
                    {.slot = 2, .x = 1, .y = 1}};
    EXPECT_EQ(DeviceReport::arrangement(drawing),
              "keyboard keys 2 clusters 0 size 18.0x6.0 slots [2, 4]");
}

TEST(DeviceReportText, LightZoneWithoutPlaceAndHosts) {
    DeviceStore::Device device = plainMouse();
    EffectOption fixed(LightEffect::Kind::fixed, {}, {}, std::nullopt, EffectPace::speed, false,
                       false);
    // The first zone has neither a place nor a brightness of its own: it is labelled "nil" and
    // takes the shared brightness, 70. The second has its own 40, which wins over the shared
    // value. Effects are listed for both zones, so the one without any shows an empty list.
    LightingState lighting(
        {LightingState::Zone(LightZone(1), std::nullopt, std::nullopt, {fixed}),
         LightingState::Zone(LightZone(2, LightZone::Place::logo),
                             Adjustable::unbounded(40, Adjustable::Unit::percent))},
        Adjustable::unbounded(70, Adjustable::Unit::percent));
    device.state.lighting = lighting;
    EXPECT_EQ(detectedLine(device),
              "mouse, lights nil=70 Optional(Peripherals.LightZone.Place.logo)=40, effects "
              "nil=[\"fixed\"] Optional(Peripherals.LightZone.Place.logo)=[]");

    HostState hosts;
    // Only the first host carries the flags, hence two hosts but one connected and one "this". The
    // number of slots is not set and reads "-".
    hosts.hosts = {hostOf("1", true, true), hostOf("2", false, false)};
    // Given in reverse, as the report sorts the action names.
    hosts.actions = {HostAction::switchTo, HostAction::connect};
    EXPECT_EQ(DeviceReport::hosts(hosts),
              "hosts 2 of - connected 1 this 1 actions [\"connect\", \"switchTo\"]");
}

class DeviceReportHeader : public ::testing::Test {
  protected:
    // Fixed version values keep the first two header lines the same on whatever machine runs the
    // tests.
    const RunningVersion running{.version = "0.1.0", .build = "42", .system = {6, 1, 0}};

    // Feature and output size are left out and print as 0. The fields follow the order of the
    // report's interfaces heading, so this one becomes "0 1 2 0 8 0 1", then the usages as
    // page:usage pairs in the given order, then the descriptor bytes as uppercase hex without
    // spaces.
    HIDInterface control() const {
        return {.number = 0,
                .usagePage = 1,
                .usage = 2,
                .inputSize = 8,
                .version = 1,
                .usages = {{1, 2}, {1, 1}},
                .descriptor = {0x05, 0x01, 0x09, 0x02, 0xA1}};
    }
};

TEST_F(DeviceReportHeader, BluetoothUnknownModelHidesNameAndManufacturer) {
    DeviceStore::Device device = plainMouse();
    device.name = "Anna's mouse";
    device.connection = Connection::bluetooth;
    const auto lines = DeviceReport::header(device, {}, "c", {}, {}, running);
    EXPECT_EQ(lines[2], "device 2f1");
    EXPECT_EQ(lines[3], "vendor 1e7d");
    // Searches every line, since the name or manufacturer could also slip in through another part
    // of the header.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Anna"), std::string::npos) << line;
        EXPECT_EQ(line.find("Turtle"), std::string::npos) << line;
    }
    // Only this flag changes, so it alone decides whether the same Bluetooth device is reported
    // with its name and manufacturer.
    device.isKnown = true;
    const auto known = DeviceReport::header(device, {}, "c", {}, {}, running);
    EXPECT_EQ(known[2], "device Anna's mouse");
    EXPECT_EQ(known[3], "vendor 1e7d Turtle Beach");
}

TEST_F(DeviceReportHeader, InterfaceAndPressedLines) {
    // Without an interface number the line starts with "-". The usage page is printed in decimal,
    // 0xff00 as 65280, and the control mark follows the version. Empty usages and an empty
    // descriptor still leave their separators, including the space at the end.
    HIDInterface bare{.usagePage = 0xff00, .usage = 1, .featureSize = 91, .isControl = true};
    const auto lines = DeviceReport::header(plainMouse(), {control(), bare}, "c", {},
                                            {{9, 4, false}, {12, 234, true}}, running);
    // The last five lines are two interfaces, the pressed heading and two inputs. The interface
    // without a number comes first although it is passed second. An input whose flag is true gets
    // a trailing "-".
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "  - 65280 1 91 0 0 0 control; ; ", "  0 1 2 0 8 0 1; 1:2 1:1; 05010902A1",
                        "pressed (usage page, usage): 2", "  9 4", "  12 234 -"}));
    // The heading is written even with no inputs, so a reader can tell that zero were recorded.
    const auto none = DeviceReport::header(plainMouse(), {}, "c", {}, {}, running);
    EXPECT_EQ(none.back(), "pressed (usage page, usage): 0");
}

TEST_F(DeviceReportHeader, WholeReportOfADeviceWithEveryCapability) {
    DeviceStore::Device device = plainMouse();
    device.firmware = "1.02";
    device.isKnown = true;
    device.battery = BatteryStatus{.percent = 80, .isCharging = true};
    Findings findings;
    findings.verdicts = {{"dpi", Finding::editable}};
    device.findings = findings;
    DeviceState& state = device.state;
    PointerSettings pointer;
    pointer.dpi = 800;
    pointer.stages = DPIStages(1, {{1, 800}, {2, 1600}});
    // The level is unset but two heights are possible, which reads "lift-off unknown of 2".
    pointer.liftOff = LiftOffState{
        .level = std::nullopt, .heights = {LiftOffState::Height::low, LiftOffState::Height::high}};
    state.pointer = pointer;
    state.rate = RateState{*PollingRate::make({125, 1000}, 1000), true};
    // Profiles show up twice in the text: early as the active one of a list, and near the end with
    // the slots and what can be selected, created and deleted.
    ProfileState profiles;
    profiles.active = 1;
    profiles.stored = {1, 2};
    profiles.slots = {1, 2, 3};
    profiles.selectable = {1, 2};
    profiles.creatable = {3};
    profiles.deletable = {2};
    state.profiles = profiles;
    // With no brightness of its own and none shared, the zone reads 0, and its effects are an
    // empty list.
    state.lighting = LightingState({LightingState::Zone(LightZone(0, LightZone::Place::wheel))});
    state.indicators =
        IndicatorState{.modes = {IndicatorMode::battery, IndicatorMode::dpi}, .options = {}};
    // The wheel also appears twice, first as setting names and later with their values, both
    // sorted by name.
    state.wheel = WheelState({{WheelSetting::smartReel, false}, {WheelSetting::freeSpin, true}});
    state.power = PowerState({{PowerSetting::idle, Adjustable(300, ClosedRange{60, 900}, 60,
                                                              Adjustable::Unit::seconds)}});
    AnalogKeysState keys;
    keys.travel = Travel(15, RapidTrigger(true, 3));
    keys.isContinuous = false;
    keys.snapTap = SnapTap::make(false, std::nullopt);
    state.keys = keys;
    // Just one slot and one drawn key: the missing height counts as 1.0, the missing active set
    // reads "-" and the empty lists read "[]".
    state.inputs = InputLayout(
        {.arrangement = KeyboardArrangement{.keys = {{.slot = 1, .width = 17.75}}}, .slots = {1}});
    state.sensor =
        SensorState({{SensorSetting::angle, Adjustable(0, {0, 1}, Adjustable::Unit::degrees)}});
    // A toggle is reported as a number with its two options, so switched on it reads "1 [0, 1]
    // toggle".
    state.switches = SwitchState({{SwitchSetting::winLock, Adjustable::toggle(true, true)}});
    state.audio = AudioState(
        {{AudioSetting::sidetone, Adjustable(2, ClosedRange{0, 5}, 1, Adjustable::Unit::level)}});
    // Here the slot count is known, so the item says "1 of 3" where an unset count would give "-".
    state.hosts = HostState{.hosts = {hostOf("1", false, true)}, .slots = 3, .actions = {}};

    const auto lines = DeviceReport::header(device, {control()}, "hid", {"usb 1e7d:2f1"},
                                            {{9, 1, false}}, running);
    // Joining everything into one string checks the order of the lines as well as their wording.
    // Each line gets a newline, the last one too, so the expected text must end with one.
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    EXPECT_EQ(
        text,
        "Cobaltine 0.1.0 (42)\n"
        "Linux 6.1.0\n"
        "device Kone Pro Air\n"
        "vendor 1e7d Turtle Beach\n"
        "product 2f1\n"
        "connection wired\n"
        "controller hid\n"
        "firmware 1.02\n"
        "known model true\n"
        "usb 1e7d:2f1\n"
        "findings: dpi editable\n"
        "detected: mouse, battery 80 charging, dpi 800, stages [800, 1600], polling "
        "PollingRate(options: [125, 1000], listed: [125, 1000], hertz: 1000), lift-off "
        "unknown of 2, profile 1 of [1, 2], lights "
        "Optional(Peripherals.LightZone.Place.wheel)=0, indicators "
        "[Peripherals.IndicatorMode.battery, Peripherals.IndicatorMode.dpi], wheel "
        "[\"freeSpin\", \"smartReel\"], power idle=300 60...900/60 seconds, actuation 15, "
        "rapid trigger true 3, continuous false, snap tap false [], inputs accessible slots 1 "
        "locked [] unlabeled 0 sets [] active - editable [] choices 0 groups 0 names [], "
        "keyboard keys 1 clusters 0 size 17.75x1.0 slots [1], effects "
        "Optional(Peripherals.LightZone.Place.wheel)=[], sensor angle=0 [0, 1] degrees, "
        "switches winLock=1 [0, 1] toggle, wheel freeSpin=true smartReel=false, audio "
        "sidetone=2 0...5/1 level, profiles slots [1, 2, 3] selectable [1, 2] creatable [3] "
        "deletable [2], hosts 1 of 3 connected 1 this 0 actions []\n"
        "interfaces (usb interface, usage page, usage, feature size, input size, output "
        "size, version; usages; descriptor):\n"
        "  0 1 2 0 8 0 1; 1:2 1:1; 05010902A1\n"
        "pressed (usage page, usage): 1\n"
        "  9 1\n");
    // A missing build leaves empty parentheses, and the three system numbers are joined with dots.
    const RunningVersion bare{.version = "0.1.0", .build = std::nullopt, .system = {6, 12, 3}};
    const auto first = DeviceReport::header(device, {}, "hid", {}, {}, bare);
    EXPECT_EQ(first[0], "Cobaltine 0.1.0 ()");
    EXPECT_EQ(first[1], "Linux 6.12.3");
}

// The build this program was built as: a source build is numbered like its package (the commit
// count of HEAD, COBALTINE_BUILD, or 0), so its report never reads "Cobaltine 0.1.0 ()".
TEST_F(DeviceReportHeader, ABuildOfTheSourcesNamesItsBuildNumber) {
    // Hides the fixture's fixed version on purpose: this test needs the values of the running
    // program.
    const RunningVersion running = RunningVersion::current();
    const std::string first =
        DeviceReport::header(plainMouse(), {}, "hid", {}, {}, running).front();
    const std::string prefix = "Cobaltine " + running.version + " (";
    // Must stop the test on failure: the prefix ends in "(", so a closing ")" proves there is at
    // least one character after it and the length computed next can't wrap below zero.
    ASSERT_TRUE(first.starts_with(prefix) && first.ends_with(")")) << first;
    // For "Cobaltine 0.1.0 (42)" the text has 20 characters and the prefix 17, so 20 - 17 - 1
    // leaves the two characters "42".
    const std::string build = first.substr(prefix.size(), first.size() - prefix.size() - 1);
    // Needed beside the digit check, which an empty string would pass.
    EXPECT_FALSE(build.empty());
    EXPECT_EQ(build.find_first_not_of("0123456789"), std::string::npos) << build;
}

}  // namespace
}  // namespace cobaltine
