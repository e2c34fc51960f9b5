/*
 * Follows a single setting value through its whole path: to and from JSON, out of a DeviceState
 * with chosen(), back into one with show(), and on to a device with apply(). Most cases start from
 * the fullState() fixture, whose options and limits decide which values are accepted. The fake
 * devices record their calls as text, so a test can check both what was sent and that nothing was
 * sent. The last test covers the retry-style wait table of Keeping, which uses neither state nor
 * device.
 */
#include <gtest/gtest.h>

#include "peripherals/policies/Apply.h"
#include "peripherals/policies/Chosen.h"
#include "peripherals/policies/Keeping.h"
#include "tests/peripherals/StateFixtures.h"
#include "tests/support/FakeDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;
using Json = nlohmann::ordered_json;

// The exact strings pin the form. A spelling changed in both toJson() and fromJson() would still
// pass the round trip below.
TEST(Chosen, JsonFormIsTheCaseWithAnUnderscoreZeroPayload) {
    EXPECT_EQ(Chosen::number(5).toJson().dump(), R"({"number":{"_0":5}})");
    EXPECT_EQ(Chosen::flag(true).toJson().dump(), R"({"flag":{"_0":true}})");
    EXPECT_EQ(Chosen::text("Bose").toJson().dump(), R"({"text":{"_0":"Bose"}})");
    // The round trip takes a negative number, a false flag and text outside ASCII, values that a
    // careless conversion would lose or mistake for absent.
    for (const Chosen& value : {Chosen::number(-3), Chosen::flag(false), Chosen::text("é")})
        EXPECT_EQ(Chosen::fromJson(value.toJson()), value);
}

// Exactly one known case key has to be present. Other keys beside it, or beside its _0, are
// ignored, and an error names the path to the part that did not fit.
TEST(Chosen, DecodingCases) {
    // The same message serves for no known key and for two of them. {"note":1} counts as none,
    // because unknown keys are not counted.
    const std::string keys = "Invalid number of keys found, expected one.";
    struct Case {
        const char* json;
        std::optional<Chosen> value;
        std::string error;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through floating point
    // would return 9007199254740992. The types are strict as well, so true is not taken for a
    // number, nor 1 for a flag.
    const std::vector<Case> cases{
        {R"({"number":{"_0":5}})", Chosen::number(5), ""},
        {R"({"number":{"_0":5},"note":1})", Chosen::number(5), ""},
        {R"({"flag":{"_0":false,"_1":2}})", Chosen::flag(false), ""},
        {R"({"text":{"_0":"Desk"}})", Chosen::text("Desk"), ""},
        {R"({"number":{"_0":9007199254740993}})", Chosen::number(9007199254740993), ""},
        {R"({"number":{"_0":5},"flag":{"_0":true}})", std::nullopt, keys},
        {R"({})", std::nullopt, keys},
        {R"({"note":1})", std::nullopt, keys},
        {R"({"number":{}})", std::nullopt, "number._0: missing"},
        {R"({"number":{"_0":5.5}})", std::nullopt, "number._0: expected an integer"},
        {R"({"number":{"_0":true}})", std::nullopt, "number._0: expected an integer"},
        {R"({"flag":{"_0":1}})", std::nullopt, "flag._0: expected a boolean"},
        {R"({"text":{"_0":null}})", std::nullopt, "text._0: expected a string"},
        {R"({"text":"x"})", std::nullopt, "text: expected an object"},
        {R"([1])", std::nullopt, "expected an object"},
    };
    for (const Case& c : cases) {
        // Json::parse throws on malformed text, so each case has to be valid JSON. Only its shape
        // is under test.
        const auto decoded = Chosen::fromJson(Json::parse(c.json));
        if (c.value) {
            EXPECT_EQ(decoded, *c.value) << c.json;
        } else {
            // ASSERT rather than EXPECT, because error() may be read only after a failed decoding.
            ASSERT_FALSE(decoded.has_value()) << c.json;
            EXPECT_EQ(decoded.error().message(), c.error) << c.json;
        }
    }
}

// An empty result has two causes here: the state lacks the setting, as with lowBattery, or it
// holds the setting in a form that is no single number, flag or text, as with the stage values or
// the brightness of several zones.
TEST(Chosen, ChosenReadsOneValuePerKey) {
    const DeviceState s = fullState();
    struct Case {
        Stored key;
        std::optional<Chosen> value;
    };
    // The case of the value belongs to the expectation: angle snapping reads as the number 0,
    // while free spin reads as the flag false.
    const std::vector<Case> cases{
        // A DPI next to stages belongs to the stages: nothing.
        {Stored::pointer(PointerSetting::dpi), std::nullopt},
        {Stored::pointer(PointerSetting::liftOff), Chosen::number(1)},
        {Stored::pointer(PointerSetting::stageValues), std::nullopt},
        {Stored::power(PowerSetting::idle), Chosen::number(60)},
        {Stored::power(PowerSetting::lowBattery), std::nullopt},
        {Stored::powerSwitch(PowerSwitch::saving), Chosen::flag(true)},
        {Stored::powerActive(PowerSetting::idle), Chosen::flag(true)},
        {Stored::sensor(SensorSetting::angleSnapping), Chosen::number(0)},
        {Stored::switches(SwitchSetting::debounce), Chosen::number(4)},
        {Stored::wheel(WheelSetting::freeSpin), Chosen::flag(false)},
        {Stored::audio(AudioSetting::sidetone), Chosen::number(3)},
        {Stored::rate, Chosen::number(1000)},
        {Stored::activeProfile, Chosen::number(1)},
        {Stored::deviceName, Chosen::text("Headset")},
        {Stored::brightness, std::nullopt},
        {Stored::actuation, std::nullopt},
        {Stored::indicators, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.chosen(c.key), c.value) << c.key.name();

    // With the stages removed and nothing else changed, the plain DPI of 800 becomes readable, so
    // the stages alone hid it above.
    DeviceState plain = s;
    plain.pointer->stages.reset();
    EXPECT_EQ(plain.chosen(Stored::pointer(PointerSetting::dpi)), Chosen::number(800));
    // An empty state yields no value instead of a default rate.
    EXPECT_EQ(DeviceState{}.chosen(Stored::rate), std::nullopt);
}

// show() reports whether it took the value. A refusal must leave the state as it was, since the
// caller goes on using it.
TEST(Chosen, ShowAcceptsOnlyWhatTheStateCanHold) {
    // Any plain DPI is refused while there are stages, so the range and grid cases need a state
    // without them.
    DeviceState noStages = fullState();
    noStages.pointer->stages.reset();
    struct Case {
        const char* what;
        DeviceState state;
        Stored key;
        Chosen value;
        bool accepted;
    };
    // 4294968096 is 2^32 + 800. Cut to 32 bits it would become the valid DPI 800, so the range has
    // to be checked before narrowing. The name limit counts bytes: 12345678 fills the 8 allowed,
    // while 1234567é has 8 characters but 9 bytes in UTF-8. Idle stands at 60 in the fixture, so a
    // power-off of 60 is refused while an idle of 300 still fits.
    const std::vector<Case> cases{
        {"dpi with stages", fullState(), Stored::pointer(PointerSetting::dpi), Chosen::number(1600),
         false},
        {"dpi in range", noStages, Stored::pointer(PointerSetting::dpi), Chosen::number(1600),
         true},
        {"dpi off the grid", noStages, Stored::pointer(PointerSetting::dpi), Chosen::number(1625),
         false},
        {"dpi too large for int", noStages, Stored::pointer(PointerSetting::dpi),
         Chosen::number(4294968096), false},
        {"lift-off last height", fullState(), Stored::pointer(PointerSetting::liftOff),
         Chosen::number(1), true},
        {"lift-off past the heights", fullState(), Stored::pointer(PointerSetting::liftOff),
         Chosen::number(2), false},
        {"lift-off negative", fullState(), Stored::pointer(PointerSetting::liftOff),
         Chosen::number(-1), false},
        {"idle below power-off", fullState(), Stored::power(PowerSetting::idle),
         Chosen::number(300), true},
        {"power-off below idle", fullState(), Stored::power(PowerSetting::powerOff),
         Chosen::number(60), false},
        {"power flag", fullState(), Stored::power(PowerSetting::idle), Chosen::flag(true), false},
        {"switch present", fullState(), Stored::powerSwitch(PowerSwitch::saving),
         Chosen::flag(false), true},
        {"switch absent", fullState(), Stored::powerSwitch(PowerSwitch::motionSaving),
         Chosen::flag(false), false},
        {"active present", fullState(), Stored::powerActive(PowerSetting::idle),
         Chosen::flag(false), true},
        {"sensor toggle", fullState(), Stored::sensor(SensorSetting::angleSnapping),
         Chosen::number(1), true},
        {"sensor missing", fullState(), Stored::sensor(SensorSetting::angle), Chosen::number(1),
         false},
        {"debounce option", fullState(), Stored::switches(SwitchSetting::debounce),
         Chosen::number(8), true},
        {"debounce not offered", fullState(), Stored::switches(SwitchSetting::debounce),
         Chosen::number(5), false},
        {"wheel", fullState(), Stored::wheel(WheelSetting::freeSpin), Chosen::flag(true), true},
        {"audio range", fullState(), Stored::audio(AudioSetting::sidetone), Chosen::number(11),
         false},
        {"rate offered", fullState(), Stored::rate, Chosen::number(500), true},
        {"rate not offered", fullState(), Stored::rate, Chosen::number(250), false},
        {"profile selectable", fullState(), Stored::activeProfile, Chosen::number(2), true},
        {"profile not stored", fullState(), Stored::activeProfile, Chosen::number(3), false},
        {"name", fullState(), Stored::deviceName, Chosen::text("Desk"), true},
        {"name at the limit", fullState(), Stored::deviceName, Chosen::text("12345678"), true},
        {"name one byte over", fullState(), Stored::deviceName, Chosen::text("1234567é"), false},
        {"empty name", fullState(), Stored::deviceName, Chosen::text(""), false},
        {"name with a line break", fullState(), Stored::deviceName, Chosen::text("a\nb"), false},
        {"name as number", fullState(), Stored::deviceName, Chosen::number(1), false},
        {"brightness", fullState(), Stored::brightness, Chosen::number(10), false},
        {"inputs", fullState(), Stored::inputs, Chosen::number(1), false},
        {"no rate state", DeviceState{}, Stored::rate, Chosen::number(500), false},
    };
    for (const Case& c : cases) {
        // Work on a copy, so that c.state remains as the reference for the refused cases.
        DeviceState state = c.state;
        EXPECT_EQ(state.show(c.value, c.key), c.accepted) << c.what;
        // An accepted value has to come back through chosen() in the same case and size. After a
        // refusal the whole state is compared, which also catches a change to some other setting.
        if (c.accepted)
            EXPECT_EQ(state.chosen(c.key), c.value) << c.what;
        else
            EXPECT_EQ(state, c.state) << c.what;
    }
}

// unkept() picks the remembered values that a transient setting no longer shows. The rate is
// remembered as 500 and shown as 1000, so it is listed; idle is 60 on both sides and is not.
TEST(Chosen, UnkeptListsTransientSettingsShownDifferently) {
    DeviceState s = fullState();
    // The power-off time is left out on purpose, so its remembered value must be skipped whatever
    // the state shows.
    s.transient = {Stored::rate, Stored::deviceName, Stored::pointer(PointerSetting::dpi),
                   Stored::power(PowerSetting::idle), Stored::wheel(WheelSetting::freeSpin)};
    // Remembered values are keyed by the text name of the setting, while the result is keyed by
    // Stored.
    const std::map<std::string, Chosen> remembered{
        {"rate", Chosen::number(500)},          {"deviceName", Chosen::text("Desk")},
        {"pointer.dpi", Chosen::number(1600)},   // the state shows no plain DPI
        {"power.idle", Chosen::number(60)},      // the same value
        {"wheel.freeSpin", Chosen::number(0)},   // another case differs
        {"power.powerOff", Chosen::number(60)},  // not transient
    };
    // The number 0 and the flag false are different values, so free spin is listed although both
    // could be read as off.
    const std::map<Stored, Chosen> expected{
        {Stored::rate, Chosen::number(500)},
        {Stored::deviceName, Chosen::text("Desk")},
        {Stored::wheel(WheelSetting::freeSpin), Chosen::number(0)},
    };
    EXPECT_EQ(s.unkept(remembered), expected);
    // Five settings are transient, but without a remembered value there is nothing to list.
    EXPECT_TRUE(s.unkept({}).empty());
}

// apply() picks the setter from the key and hands it the value. The recorded calls prove the
// argument as well as the order.
TEST(Chosen, ApplyWritesTheShownValue) {
    FakeDevice<RateDevice, NamingDevice> device;
    EXPECT_EQ(apply(device, Chosen::number(500), Stored::rate, fullState()), ok());
    EXPECT_EQ(apply(device, Chosen::text("Desk"), Stored::deviceName, fullState()), ok());
    EXPECT_EQ(device.script().calls,
              (std::vector<std::string>{"setPollingRate(500)", "setDeviceName(Desk)"}));

    // The error of the setter must reach the caller unchanged. 125 has to be a rate the fixture
    // offers, or the call would end with invalidValue before the setter.
    device.script().failures["setPollingRate"] = {E::unverified};
    EXPECT_EQ(apply(device, Chosen::number(125), Stored::rate, fullState()), fail(E::unverified));
}

// The device has the power and rate capabilities, so the first two refusals come from the check
// against the state. The third shows that this check precedes the one for the capability: inputs
// are not supported here either, yet the error is invalidValue.
TEST(Chosen, ApplyRefusesWhatTheStateCannotHoldWithoutTraffic) {
    FakeDevice<PowerDevice, RateDevice> device;
    EXPECT_EQ(apply(device, Chosen::flag(true), Stored::power(PowerSetting::idle), fullState()),
              fail(E::invalidValue));
    EXPECT_EQ(apply(device, Chosen::number(250), Stored::rate, fullState()), fail(E::invalidValue));
    EXPECT_EQ(apply(device, Chosen::number(1), Stored::inputs, fullState()), fail(E::invalidValue));
    EXPECT_TRUE(device.script().calls.empty());
}

TEST(Chosen, ApplyNeverReportsAValueWrittenThatWasNotSent) {
    // The device lacks the capability of the setting.
    FakeDevice<PowerDevice> noRate;
    // 500 is a rate the state offers, so only the missing capability can cause this error.
    EXPECT_EQ(apply(noRate, Chosen::number(500), Stored::rate, fullState()), fail(E::notSupported));
    // The DPI is shown but not editable: restoring it writes nothing.
    DeviceState readOnly = fullState();
    // The stages have to go first, because with them the DPI would be refused as invalidValue and
    // the editable check never reached.
    readOnly.pointer->stages.reset();
    readOnly.pointer->editable.erase(PointerSetting::dpi);
    FakeDevice<PointerDevice> pointer;
    EXPECT_EQ(apply(pointer, Chosen::number(1600), Stored::pointer(PointerSetting::dpi), readOnly),
              fail(E::notSupported));
    // Checked before the successful write below, which records a call of its own.
    EXPECT_TRUE(noRate.script().calls.empty());
    EXPECT_TRUE(pointer.script().calls.empty());

    // Only the editable entry changes between the refusal and this success; device, value and key
    // stay the same.
    readOnly.pointer->editable.insert(PointerSetting::dpi);
    EXPECT_EQ(apply(pointer, Chosen::number(1600), Stored::pointer(PointerSetting::dpi), readOnly),
              ok());
    EXPECT_EQ(pointer.script().calls, (std::vector<std::string>{"setDPI(1600,none)"}));
}

// The wait is 30 seconds doubled n - 1 times and capped at 240, so n = 3 gives 30 * 4 = 120 and n
// = 5 gives 240 instead of 480. Counts below 1 are treated like 1.
TEST(Keeping, WaitDoublesUpToFourMinutesWithoutOverflow) {
    // From 31 on, a plain 32-bit shift by n - 1 would overflow or be undefined, so the large
    // counts check that the cap applies before the arithmetic.
    const std::vector<std::pair<int, double>> table{
        {-5, 30},
        {0, 30},
        {1, 30},
        {2, 60},
        {3, 120},
        {4, 240},
        {5, 240},
        {31, 240},
        {32, 240},
        {1000, 240},
        {std::numeric_limits<int>::max(), 240},
    };
    for (const auto& [n, seconds] : table)
        EXPECT_EQ(Keeping::wait(n), seconds) << n;
}
