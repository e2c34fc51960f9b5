/*
 * Checks the device interfaces and the helpers built on them, using scripted fakes that record
 * each call. Capabilities are looked up by type at run time, and optional operations fall back to
 * defaults. The later tests follow longer sequences: bracketing work in one pass, ordering a batch
 * of input writes, and sending a host order that is checked before and after. In each of these the
 * recorded calls matter as much as the result, because they show what reached the device and in
 * which order.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/HostOrders.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/policies/OnePass.h"
#include "tests/support/FakeDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;

TEST(DeviceProtocols, CapabilitiesAreFoundByType) {
    FakeDevice<PointerDevice, InputArchiveDevice> device;
    // The lookups start from the base class, so they have to find the interfaces through the
    // object's dynamic type.
    Peripheral& p = device;
    EXPECT_NE(capability<PointerDevice>(p), nullptr);
    EXPECT_NE(capability<InputArchiveDevice>(p), nullptr);
    EXPECT_NE(capability<InputMapDevice>(p), nullptr);  // an archive device is an input-map device
    EXPECT_EQ(capability<LightingDevice>(p), nullptr);
    EXPECT_FALSE(adopts<SnapshotDevice>(p));
}

TEST(DeviceProtocols, DefaultsFailNotSupported) {
    FakeDevice<> plain;
    // Implements what the interfaces demand and leaves the optional operations alone, so the calls
    // below run the default versions.
    struct Defaults final : Peripheral, PointerDevice, PowerDevice, LightingDevice, ProbingDevice {
        Result<PeripheralIdentity> identify() override { return fail(E::failure); }
        Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
        std::vector<std::string> report() override { return {}; }
        Result<PointerSettings> pointerSettings() override { return PointerSettings{}; }
        Status setDPI(int, std::optional<int>) override { return ok(); }
        Status setDPIStages(const DPIStages&) override { return ok(); }
        Status setLiftOff(int) override { return ok(); }
        Result<PowerState> powerState() override { return PowerState{}; }
        // Overriding one overload of setPower hides the others of that name. The using declaration
        // brings back the one that takes a PowerSwitch, which is called below.
        Status setPower(PowerSetting, int) override { return ok(); }
        using PowerDevice::setPower;
        Result<LightingState> lightingState() override { return LightingState{}; }
        Status setBrightness(int, const std::vector<LightZone>&, std::optional<int>) override {
            return ok();
        }
        Status setEffect(const LightEffect&, const std::vector<LightZone>&,
                         std::optional<int>) override {
            return ok();
        }
        Status rewrite(const Stored&) override { return ok(); }
    } device;
    EXPECT_EQ(device.setHoldStage(HoldStage(800, true)).error(), E::notSupported);
    EXPECT_EQ(device.setPower(PowerSwitch::saving, true).error(), E::notSupported);
    EXPECT_EQ(device.setPowerActive(PowerSetting::idle, false).error(), E::notSupported);
    EXPECT_EQ(device.setLightIdle(60, std::nullopt, std::nullopt).error(), E::notSupported);
    // Probing has a different default: no revisions, and no error.
    EXPECT_TRUE(device.probeRevisions().empty());
}

TEST(DeviceProtocols, OnePassBracketsSuccessAndFailureOnce) {
    FakeDevice<SnapshotDevice> device;
    const Result<int> good = inOnePass(device, [&]() -> Result<int> {
        // Written into the same list as the device's own calls, which makes the position of the
        // body between begin and end visible.
        device.script().calls.push_back("body");
        return 7;
    });
    EXPECT_EQ(good, 7);
    // A failing body must still be followed by endPass, and its error must come through unchanged.
    const Result<int> bad = inOnePass(device, []() -> Result<int> { return fail(E::busy); });
    EXPECT_EQ(bad.error(), E::busy);
    EXPECT_EQ(device.script().calls,
              (std::vector<std::string>{"beginPass", "body", "endPass", "beginPass", "endPass"}));

    FakeDevice<> plain;
    // A device without snapshots runs the body without brackets, and the body may return a plain
    // value.
    EXPECT_EQ(inOnePass(plain, [] { return 3; }), 3);
    EXPECT_TRUE(plain.script().calls.empty());
}

TEST(DeviceProtocols, NotedReportAppendsTheReadingNotes) {
    struct Noted final : Peripheral, NotedReadings {
        Result<PeripheralIdentity> identify() override { return fail(E::failure); }
        Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
        std::vector<std::string> report() override { return {"model X"}; }
        ReadingNotes& readings() const override { return notes; }
        // Mutable because readings is const but hands out a reference through which notes are
        // written.
        mutable ReadingNotes notes;
    } device;
    device.notes.note({1, 2}, "error 05", Bytes{});
    EXPECT_EQ(notedReport(device), (std::vector<std::string>{"model X", "note 01 02 -> error 05"}));
    FakeDevice<> plain;
    // Without the notes interface the device's own report is returned as it is.
    plain.script().reportLines = {"only"};
    EXPECT_EQ(notedReport(plain), std::vector<std::string>{"only"});
}

TEST(DeviceProtocols, DefaultBatchWriteOrderAndSorting) {
    InputLayout::Fields fields;
    fields.slots = {1, 2, 5, 9};
    // The left button is both the unique action and of the required mouse kind; the right button
    // is of the required kind but not unique. The ordering cases rest on this difference.
    fields.unique = {InputAction::mouse(MouseButton::left)};
    fields.required = {InputLayout::Requirement(InputAction::Kind::mouse, {})};
    const InputLayout layout(fields);

    const InputEntry left{2, InputAction::mouse(MouseButton::left)};
    const InputEntry right{1, InputAction::mouse(MouseButton::right)};
    const InputEntry key{9, InputAction::key(0, 4)};
    const InputEntry other{5, InputAction::key(0, 5)};

    struct Case {
        const char* what;
        bool hasLayout;
        std::vector<InputEntry> batch;
        // Failures are used up from the front, one for each write. The last one stays in force,
        // which is how a single notSupported refuses both slot 9 and slot 5.
        std::vector<PeripheralError> failures;
        std::vector<std::string> writes;
        InputResult result;
    };
    // In the first case the batch names slots 2, 9 and 1, but the writes go to 1, 9 and 2: the
    // right button keeps a mouse action present, and the unique left button moves last. In the
    // timeout case slot 1 is written first and stays unverified, slot 9 times out, and slot 5 is
    // not tried. Slot 9 then appears in no list, and the timeout is given as the reason for
    // stopping.
    const Case cases[] = {
        {"keepers first, unique moves last",
         true,
         {left, key, right},
         {},
         {"setInput(1,set:3)", "setInput(9,set:3)", "setInput(2,set:3)"},
         {{right, key, left}, {}, {}, {}, {}}},
        {"no layout keeps the batch order",
         false,
         {left, key, right},
         {},
         {"setInput(2,set:3)", "setInput(9,set:3)", "setInput(1,set:3)"},
         {{left, key, right}, {}, {}, {}, {}}},
        {"refusals go on",
         true,
         {key, other},
         {E::notSupported},
         {"setInput(9,set:3)", "setInput(5,set:3)"},
         {{}, {9, 5}, {}, {}, {}}},
        {"a timeout stops the batch",
         true,
         {key, other, right},
         {E::unverified, E::timeout},
         {"setInput(1,set:3)", "setInput(9,set:3)"},
         {{}, {}, {1}, {}, E::timeout}},
        {"empty batch", true, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        FakeDevice<InputMapDevice> device;
        if (c.hasLayout) device.script().inputLayout = std::optional<InputLayout>{layout};
        device.script().failures["setInput"] = c.failures;
        const auto result = device.setInputs(c.batch, 3);
        // Failed writes are part of the result and not an error of the call, so even a stopped
        // batch returns a value.
        ASSERT_TRUE(result.has_value()) << c.what;
        EXPECT_EQ(*result, c.result) << c.what;
        std::vector<std::string> writes = device.script().calls;
        // The layout query is taken out so that the comparison covers just the writes.
        std::erase(writes, "inputLayout");
        EXPECT_EQ(writes, c.writes) << c.what;
    }

    FakeDevice<InputMapDevice> failing;
    // When the layout cannot be read, the order of writes is unknown, so the call fails with that
    // error and writes nothing.
    failing.script().inputLayout = fail(E::busy);
    EXPECT_EQ(failing.setInputs({key}, 1).error(), E::busy);
    EXPECT_EQ(failing.script().calls, std::vector<std::string>{"inputLayout"});
}

TEST(HostOrders, GuardedAndVerified) {
    const HostID a("AA:BB"), self("self");
    // The computer itself is in each state, connected in slot 1; the flags decide whether the
    // other host is listed and connected.
    const auto state = [&](bool aListed, bool aConnected) {
        HostState s;
        s.hosts.push_back(Host{self, std::nullopt, 1, true, true});
        if (aListed) s.hosts.push_back(Host{a, std::nullopt, 2, false, aConnected});
        s.actions = {HostAction::switchTo, HostAction::connect, HostAction::disconnect,
                     HostAction::remove};
        return s;
    };
    struct Case {
        const char* what;
        HostAction action;
        HostConsequence accepted;
        // What the device reports once the order has been sent. An empty state means that it has
        // no host information to give.
        std::optional<HostState> after;
        // Empty stands for success.
        std::optional<E> expected;
        bool sent;
    };
    // What counts as proof depends on the order. A removal is confirmed when the host is no longer
    // listed, and also when there is no state at all. A switch succeeds without one, since the
    // device leaves this computer. Connecting and disconnecting need a state that shows the new
    // connection, so its absence gives unverified. Where the accepted consequence does not match
    // the real one, nothing is sent.
    const Case cases[] = {
        {"remove, still listed", HostAction::remove, HostConsequence::forgetsHost,
         state(true, false), E::unverified, true},
        {"remove, gone", HostAction::remove, HostConsequence::forgetsHost, state(false, false),
         std::nullopt, true},
        {"remove, no hosts at all", HostAction::remove, HostConsequence::forgetsHost, std::nullopt,
         std::nullopt, true},
        {"switch accepted as nothing", HostAction::switchTo, HostConsequence::none,
         state(true, false), E::invalidValue, false},
        {"switch", HostAction::switchTo, HostConsequence::leavesThisComputer, std::nullopt,
         std::nullopt, true},
        {"connect, no state after", HostAction::connect, HostConsequence::none, std::nullopt,
         E::unverified, true},
        {"connect, connected", HostAction::connect, HostConsequence::none, state(true, true),
         std::nullopt, true},
        {"disconnect, no state after", HostAction::disconnect, HostConsequence::none, std::nullopt,
         E::unverified, true},
    };
    for (const auto& c : cases) {
        FakeDevice<HostDevice> device;
        // Just the disconnect case starts with the other host connected; for the remaining actions
        // it is listed but not connected.
        device.script().hosts =
            std::optional<HostState>{state(true, c.action == HostAction::disconnect)};
        const auto before = *device.script().hosts;
        // Guards the table itself: a case that expects the order to be sent must accept the true
        // consequence, or it would fail for the wrong reason. The case with the deliberate
        // mismatch is exempt because it expects no sending.
        if (before->consequence(c.action, a) != c.accepted && c.sent)
            GTEST_FAIL() << c.what << ": the fixture's consequence differs";
        // Swaps in the later state after the write, so the check before the order sees the old
        // state and the check after it sees the new one.
        device.script().afterWrite = [&](const std::string&) { device.script().hosts = c.after; };
        const Status result = perform(device, c.action, a, c.accepted);
        if (c.expected)
            EXPECT_EQ(result.error(), *c.expected) << c.what;
        else
            EXPECT_TRUE(result.has_value()) << c.what;
        const auto& calls = device.script().calls;
        // Matches the start of the recorded call, so its arguments play no part.
        const bool sent = std::find_if(calls.begin(), calls.end(), [](const std::string& s) {
                              return s.starts_with("performHost");
                          }) != calls.end();
        EXPECT_EQ(sent, c.sent) << c.what;
    }

    FakeDevice<HostDevice> failing;
    // If the hosts cannot be read beforehand, the consequence cannot be compared, and the read
    // error is passed on.
    failing.script().hosts = fail(E::timeout);
    EXPECT_EQ(perform(failing, HostAction::remove, a, HostConsequence::forgetsHost).error(),
              E::timeout);
}
