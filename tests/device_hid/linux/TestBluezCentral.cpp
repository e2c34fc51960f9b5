/*
 * Runs BluezCentral and BluezConnection against a fake BlueZ and checks what they report. A
 * typical test fills the fake with adapters, devices, services and characteristics, activates the
 * central, then changes the fake's properties or issues requests. Calls to the central go through
 * its executor, by `bench.on` or `sync`, while results come back asynchronously as text lines in
 * an event recorder. That is why tests wait for a line before they look at the state behind it.
 * The last two tests use the connection alone and pin down which thread may touch the bus.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "runtime/LogCapture.h"
#include "tests/device_hid/linux/BluezBench.h"

namespace cobaltine {
namespace {

using testing::bluezBattery;
using testing::BluezBench;
using testing::bluezHid;
using testing::bluezInformation;
using testing::bluezVendor;
using testing::bluezVendorNotify;
using testing::bluezVendorWrite;
using BluezRadio = BluetoothCentral::State;

TEST(BluezCentral, RadioStateFollowsBluezAndItsAdapters) {
    enum class Adapter { none, off, on };
    const struct {
        const char* name;
        bool runs;
        Adapter adapter;
        BluezRadio state;
    } cases[] = {
        {"no org.bluez", false, Adapter::none, BluezRadio::unsupported},
        {"no adapter", true, Adapter::none, BluezRadio::unsupported},
        {"off", true, Adapter::off, BluezRadio::poweredOff},
        {"on", true, Adapter::on, BluezRadio::poweredOn},
    };
    // A fresh bench for each case keeps an activated central and the fake's adapters from carrying
    // over into the next one. A running BlueZ without an adapter counts as unsupported, just like
    // no BlueZ at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BluezBench bench;
        if (c.runs) {
            ASSERT_TRUE(bench.bluez.start());
        }
        if (c.adapter != Adapter::none) bench.bluez.addAdapter("hci0", c.adapter == Adapter::on);
        // Until activation the state is unknown whatever the bus holds, so a radio not yet looked
        // at can be told from an unsupported one.
        EXPECT_EQ(bench.on([](BluezCentral& central) { return central.state(); }),
                  BluezRadio::unknown);
        EXPECT_EQ(bench.activate(), c.state);
        // Authorization does not depend on the radio: it is allowedAlways even where the radio is
        // unsupported or off.
        EXPECT_EQ(bench.central->authorization(), BluetoothCentral::Authorization::allowedAlways);
    }
}

TEST(BluezCentral, BluezStartingLaterAndAdaptersTurningChangeTheState) {
    BluezBench bench;
    EXPECT_EQ(bench.activate(), BluezRadio::unsupported);
    ASSERT_TRUE(bench.bluez.start());
    const std::string adapter = bench.bluez.addAdapter("hci0", false);
    EXPECT_TRUE(bench.waitForState(BluezRadio::poweredOff));
    // Updates are addressed by object path, which addAdapter returned. The change has to reach the
    // central as a signal, since nothing activates it again.
    bench.bluez.update(adapter, "org.bluez.Adapter1", {{"Powered", true}});
    EXPECT_TRUE(bench.waitForState(BluezRadio::poweredOn));
    // The three states expected above make at least three lines: unsupported, poweredOff,
    // poweredOn. The bound is open upwards because BlueZ coming up before it has an adapter may
    // add one more.
    EXPECT_GE(bench.events->starting("state").size(), 3u);
}

TEST(BluezCentral, BluezEndingDisconnectsItsPeripheralsAndTheRadioIsUnsupported) {
    BluezBench bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    const std::string mouse =
        bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Mouse", {bluezHid});
    EXPECT_EQ(bench.activate(), BluezRadio::poweredOn);
    // The peripheral has to be connected through the central before BlueZ stops, or there would be
    // no disconnection to report.
    ASSERT_TRUE(bench.connect(mouse));
    bench.bluez.stop();
    EXPECT_TRUE(bench.events->waitFor("disconnected " + mouse));
    EXPECT_TRUE(bench.waitForState(BluezRadio::unsupported));
    // The devices known from BlueZ must go with it; a list kept from before the stop would still
    // hold the mouse here.
    EXPECT_TRUE(bench.on([](BluezCentral& c) { return c.connectedPeripherals({"1812"}); }).empty());
}

TEST(BluezCentral, ABusThatRefusesBluezIsUnauthorizedAndLogsTheRemedyOnce) {
    LogCapture logs;
    // A policy rule for the bus: it refuses messages to org.bluez on the ObjectManager interface.
    // BlueZ itself runs and has an adapter, so the state can only come from the refused call, not
    // from a missing service.
    BluezBench bench(
        "<deny send_destination=\"org.bluez\" "
        "send_interface=\"org.freedesktop.DBus.ObjectManager\"/>");
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    EXPECT_EQ(bench.activate(), BluezRadio::unauthorized);
    EXPECT_EQ(bench.central->authorization(), BluetoothCentral::Authorization::denied);
    int remedies = 0;
    // Counts only the lines that start with the remedy's text, so other messages in the same log
    // category do not disturb the check.
    for (const std::string& line : logs.messages("bluetooth"))
        if (line.starts_with("BlueZ niega el acceso")) ++remedies;
    EXPECT_EQ(remedies, 1);
}

TEST(BluezCentral, NoBusIsAnUnsupportedRadio) {
    // No socket exists at this path, so opening the bus fails. The central still has to send a
    // state event, or its owner would wait forever for the first answer.
    const auto connection = BluezConnection::make("unix:path=/nonexistent/bus");
    const auto central = BluezCentral::make(connection);
    const auto events = std::make_shared<testing::EventLines>();
    sync(central->executor(), [&] { central->activate(events); });
    ASSERT_TRUE(events->waitFor("state"));
    EXPECT_EQ(sync(central->executor(), [&] { return central->state(); }), BluezRadio::unsupported);
}

TEST(BluezCentral, ListsConnectedDevicesWithTheirPathNameAndAddress) {
    BluezBench bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    const std::string mouse =
        bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Razer Orochi V2", {bluezHid});
    // This device offers the HID service too but is never marked connected, so it must stay out of
    // the list below.
    const std::string paired = bench.bluez.addDevice("hci0", "C0:FF:EE:00:00:02", "Paired Mouse");
    bench.bluez.update(paired, "org.bluez.Device1",
                       {{"UUIDs", std::vector<std::string>{bluezHid}}});
    EXPECT_EQ(bench.activate(), BluezRadio::poweredOn);
    // One matching service is enough: the mouse offers only 1812 of the three asked for, and it is
    // listed once.
    const auto listed = bench.on([](BluezCentral& central) {
        return central.connectedPeripherals({"180F", "1812", "180A"});
    });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].identifier, mouse);
    EXPECT_EQ(listed[0].name, "Razer Orochi V2");
    // The address is the text's six bytes read as one number, first byte highest:
    // C0:FF:EE:00:00:01 becomes 0xC0FFEE000001.
    EXPECT_EQ(listed[0].address, 0xC0FFEE000001u);
    // A service it does not offer lists nothing.
    EXPECT_TRUE(bench.on([](BluezCentral& c) { return c.connectedPeripherals({"180F"}); }).empty());
}

TEST(BluezCentral, ServicesAreTheDevicesUUIDsAndGattFlagsTheProperties) {
    BluezBench bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    // The malformed last entry must be dropped without costing the valid ones before it; the
    // services checked below keep the order given here.
    const std::string mouse =
        bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Razer Orochi V2",
                              {bluezHid, bluezBattery, bluezVendor, "not-a-uuid"});
    const std::string service = bench.bluez.addService(mouse, "service0010", bluezVendor);
    bench.bluez.addCharacteristic(service, "char0011", bluezVendorWrite,
                                  {"write", "write-without-response"});
    bench.bluez.addCharacteristic(service, "char0013", bluezVendorNotify, {"read", "notify"});
    bench.activate();
    ASSERT_TRUE(bench.connect(mouse));
    bench.on([&](BluezCentral& c) { c.discoverServices(mouse); });
    ASSERT_TRUE(bench.events->waitFor("services " + mouse));
    EXPECT_EQ(bench.on([&](BluezCentral& c) { return c.services(mouse); }),
              (std::vector<std::string>{"1812", "180F", "F000AA00-0451-4000-B000-000000000000"}));
    // With nullopt no characteristic is singled out, so both of the service's characteristics are
    // expected.
    bench.on([&](BluezCentral& c) { c.discoverCharacteristics(mouse, bluezVendor, std::nullopt); });
    ASSERT_TRUE(bench.events->waitFor("characteristics " + mouse + " " + bluezVendor));
    const auto found =
        bench.on([&](BluezCentral& c) { return c.characteristics(mouse, bluezVendor); });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].uuid, "F000AA01-0451-4000-B000-000000000000");
    // Each flag adds one bit: write-without-response 0x04 and write 0x08 make 0x0C. Below, read
    // 0x02 and notify 0x10 make 0x12.
    EXPECT_EQ(found[0].properties, 0x0C);
    EXPECT_EQ(found[1].uuid, "F000AA02-0451-4000-B000-000000000000");
    EXPECT_EQ(found[1].properties, 0x12);
}

TEST(BluezCentral, TheBatteryIsReadFromBattery1AndFollowsItsPercentage) {
    BluezBench bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    const std::string mouse =
        bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Mouse", {bluezHid, bluezBattery});
    // The fake gets a Battery1 percentage but no GATT battery service, so the central itself has
    // to present 180F with the characteristic 2A19.
    bench.bluez.addBattery(mouse, 60);
    bench.activate();
    ASSERT_TRUE(bench.connect(mouse));
    bench.on([&](BluezCentral& c) {
        c.discoverServices(mouse);
        c.discoverCharacteristics(mouse, "180F", std::vector<std::string>{"2A19"});
    });
    ASSERT_TRUE(bench.events->waitFor("characteristics " + mouse + " 180F"));
    const auto found = bench.on([&](BluezCentral& c) { return c.characteristics(mouse, "180F"); });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uuid, "2A19");
    EXPECT_EQ(found[0].properties, 0x12);
    // The read yields the present percentage as one byte, 60 being 3C. With notifications on, the
    // later change to 55 arrives as 37 without another read.
    bench.on([&](BluezCentral& c) {
        c.read(mouse, "180F", "2A19");
        c.setNotify(mouse, "180F", "2A19", true);
    });
    EXPECT_TRUE(bench.events->waitFor("value " + mouse + " 2A19 3C"));
    bench.bluez.update(mouse, "org.bluez.Battery1", {{"Percentage", std::uint8_t{55}}});
    EXPECT_TRUE(bench.events->waitFor("value " + mouse + " 2A19 37"));
}

// A read of 2A50 is answered from the device's Modalias property, as no GATT information service
// is added to the fake.
TEST(BluezCentral, ThePnpIdComesFromTheModalias) {
    const struct {
        const char* modalias;
        std::string value;
    } cases[] = {
        {"usb:v046DpB03Cd0001", "02 6D 04 3C B0 01 00"},
        {"bluetooth:v000Fp1200d1436", "01 0F 00 00 12 36 14"},
        {"usb:v046DpB03C", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modalias);
        LogCapture logs;
        BluezBench bench;
        ASSERT_TRUE(bench.bluez.start());
        bench.bluez.addAdapter("hci0");
        const std::string mouse = bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Mouse",
                                                        {bluezHid, bluezInformation});
        bench.bluez.update(mouse, "org.bluez.Device1", {{"Modalias", std::string(c.modalias)}});
        bench.activate();
        ASSERT_TRUE(bench.connect(mouse));
        // Reading twice shows that each read gets its own answer while a malformed Modalias is
        // logged just once.
        bench.on([&](BluezCentral& central) {
            central.discoverServices(mouse);
            central.discoverCharacteristics(mouse, "180A", std::nullopt);
            central.read(mouse, "180A", "2A50");
            central.read(mouse, "180A", "2A50");
        });
        bench.flush();
        const std::string value = "value " + mouse + " 2A50 " + c.value;
        EXPECT_EQ(bench.events->starting("value "), (std::vector<std::string>{value, value}));
        int malformed = 0;
        for (const std::string& line : logs.messages("bluetooth"))
            if (line.find("Modalias mal formado") != std::string::npos) ++malformed;
        // The condition groups as (value is none and the text is not empty) ? 1 : 0. An empty
        // Modalias therefore counts as absent and is not logged, while "usb:v046DpB03C", which
        // lacks the version, is logged once.
        EXPECT_EQ(malformed, c.value == "none" && *c.modalias ? 1 : 0);
    }
}

// The vendor service of a connected mouse, connected and its characteristics discovered.
struct VendorMouse {
    BluezBench bench;
    std::string mouse;
    // The object paths of the two characteristics, not their UUIDs: tests use them to change a
    // value in the fake or to look up the calls it received.
    std::string write;
    std::string notify;

    // With `failsWrites` the fake answers WriteValue with an error. The checks are EXPECT because
    // the fatal ASSERT macros return from the function, which a constructor doesn't allow; a
    // failed setup is thus recorded and the test goes on.
    explicit VendorMouse(bool failsWrites = false) {
        EXPECT_TRUE(bench.bluez.start());
        bench.bluez.addAdapter("hci0");
        mouse =
            bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Mouse", {bluezHid, bluezVendor});
        const std::string service = bench.bluez.addService(mouse, "service0010", bluezVendor);
        write = bench.bluez.addCharacteristic(service, "char0011", bluezVendorWrite, {"write"},
                                              failsWrites);
        notify = bench.bluez.addCharacteristic(service, "char0013", bluezVendorNotify, {"notify"});
        bench.activate();
        EXPECT_TRUE(bench.connect(mouse));
        bench.on([&](BluezCentral& c) {
            c.discoverServices(mouse);
            c.discoverCharacteristics(mouse, bluezVendor, std::nullopt);
        });
        EXPECT_TRUE(bench.events->waitFor("characteristics " + mouse + " " + bluezVendor));
    }

    // Returns only once the central has reported the notification as on, so that value changes
    // made afterwards are not missed.
    void startNotify() {
        bench.on(
            [&](BluezCentral& c) { c.setNotify(mouse, bluezVendor, bluezVendorNotify, true); });
        EXPECT_TRUE(bench.events->waitFor("notifying " + mouse + " " +
                                          "F000AA02-0451-4000-B000-000000000000"));
    }
};

TEST(BluezCentral, WritesGoOutAsRequestsAndTheirReplyIsTheAnswer) {
    VendorMouse ok;
    ok.bench.on([&](BluezCentral& c) {
        // The 7 is the caller's number for this write and comes back in the answer, which ties
        // each result to its request.
        c.write(ok.mouse, bluezVendor, bluezVendorWrite, 7, Bytes{0x01, 0x02, 0xFF});
    });
    EXPECT_TRUE(ok.bench.events->waitFor("wrote " + ok.mouse + " 7 ok"));
    const auto calls = ok.bench.bluez.arguments(ok.write, "WriteValue");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 2u);
    EXPECT_EQ(calls[0][0].bytes(), (Bytes{0x01, 0x02, 0xFF}));
    // The second argument of WriteValue is a dictionary. Its single entry, type = request, asks
    // BlueZ for a write with response, so the reply can tell whether the device took it.
    const auto options = calls[0][1].entries();
    ASSERT_TRUE(options);
    ASSERT_EQ(options->size(), 1u);
    EXPECT_EQ(options->at(0).first, "type");
    EXPECT_EQ(options->at(0).second->unboxed().string(), "request");

    // A second bench whose fake refuses the write: the D-Bus error name is passed on in place of
    // "ok".
    VendorMouse failing(true);
    failing.bench.on([&](BluezCentral& c) {
        c.write(failing.mouse, bluezVendor, bluezVendorWrite, 8, Bytes{0x01});
    });
    EXPECT_TRUE(
        failing.bench.events->waitFor("wrote " + failing.mouse + " 8 org.bluez.Error.Failed"));
}

TEST(BluezCentral, StartNotifyThenValueChangesArriveInOrder) {
    VendorMouse vendor;
    vendor.startNotify();
    for (std::uint8_t i = 1; i <= 3; ++i)
        vendor.bench.bluez.update(vendor.notify, "org.bluez.GattCharacteristic1",
                                  {{"Value", Bytes{i, 0xAA}}});
    const std::string prefix = "value " + vendor.mouse + " F000AA02-0451-4000-B000-000000000000 ";
    // Waiting for the last value means the earlier ones must already be recorded, so the full list
    // can be compared at once. A value lost, merged or swapped would show there.
    EXPECT_TRUE(vendor.bench.events->waitFor(prefix + "03 AA"));
    EXPECT_EQ(vendor.bench.events->starting("value "),
              (std::vector<std::string>{prefix + "01 AA", prefix + "02 AA", prefix + "03 AA"}));
}

TEST(BluezCentral, DisconnectionIsConnectedFalseOrTheDeviceRemoved) {
    // BlueZ can report the loss by a property change or by taking the whole object away; both must
    // end in the same event and state.
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "connected false");
        VendorMouse vendor;
        if (removed)
            vendor.bench.bluez.removeDevice("/org/bluez/hci0", vendor.mouse);
        else
            vendor.bench.bluez.update(vendor.mouse, "org.bluez.Device1", {{"Connected", false}});
        EXPECT_TRUE(vendor.bench.events->waitFor("disconnected " + vendor.mouse));
        EXPECT_FALSE(vendor.bench.on([&](BluezCentral& c) { return c.isConnected(vendor.mouse); }));
    }
}

TEST(BluezCentral, CancelStopsItsNotificationsAndNeverDisconnects) {
    VendorMouse vendor;
    vendor.startNotify();
    EXPECT_TRUE(vendor.bench.on([&](BluezCentral& c) { return c.isConnected(vendor.mouse); }));
    vendor.bench.on([&](BluezCentral& c) { c.cancel(vendor.mouse); });
    // Cancelling raises no event this test could wait for, so it polls the fake's calls for up to
    // five seconds. On a timeout the comparison below fails and shows what did arrive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (vendor.bench.bluez.calls(vendor.notify).size() < 2 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(vendor.bench.bluez.calls(vendor.notify),
              (std::vector<std::string>{"StartNotify", "StopNotify"}));
    // No method was called on the device object itself, so Disconnect was not either. The central
    // merely stops counting the mouse as its own.
    EXPECT_TRUE(vendor.bench.bluez.calls(vendor.mouse).empty());
    EXPECT_FALSE(vendor.bench.on([&](BluezCentral& c) { return c.isConnected(vendor.mouse); }));
    // Still the system's: listed as connected.
    EXPECT_EQ(
        vendor.bench.on([](BluezCentral& c) { return c.connectedPeripherals({"1812"}); }).size(),
        1u);
}

TEST(BluezCentral, APropertyOfTheWrongTypeIsIgnoredAndLoggedOnce) {
    LogCapture logs;
    VendorMouse vendor;
    for (int i = 0; i < 2; ++i)
        vendor.bench.bluez.update(vendor.mouse, "org.bluez.Device1",
                                  {{"Connected", std::string("no")}});
    // A later change of the right type is heard, so both wrong ones were handled before it.
    vendor.bench.bluez.update(vendor.mouse, "org.bluez.Device1",
                              {{"Name", std::string("Renamed")}});
    // Polls because a rename is seen only in the list. Once the new name shows, the wrongly typed
    // changes have been handled too, and the connection must have survived them.
    EXPECT_TRUE(vendor.bench.waitUntil([&](BluezCentral& c) {
        const auto listed = c.connectedPeripherals({"1812"});
        return listed.size() == 1 && listed[0].name == "Renamed";
    }));
    EXPECT_TRUE(vendor.bench.on([&](BluezCentral& c) { return c.isConnected(vendor.mouse); }));
    int ignored = 0;
    for (const std::string& line : logs.messages("bluetooth"))
        if (line.find("Device1.Connected") != std::string::npos) ++ignored;
    EXPECT_EQ(ignored, 1);
}

TEST(BluezConnection, ACallFromAnotherThreadRunsOnTheBusThread) {
    testing::FakeBluez bluez;
    ASSERT_TRUE(bluez.start());
    const auto connection = BluezConnection::make(bluez.address());
    ThreadExecutor replies(".replies");
    std::promise<bool> opened;
    // The callback runs on the `replies` executor, so the test thread can block on the future
    // meanwhile.
    connection->open(replies.weak(), [&opened](bool isOpen) { opened.set_value(isOpen); });
    ASSERT_TRUE(opened.get_future().get());
    std::promise<std::optional<std::string>> owner;
    // Asks the bus itself who owns org.bluez. The first lambda appends the argument on the bus
    // thread, the second receives the reply on `replies`; the test thread, which makes the call,
    // runs neither.
    connection->call(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner"},
        [&connection](sd_bus_message* message) {
            // Arguments are appended where the bus lives.
            EXPECT_TRUE(connection->executor().isCurrent());
            return sd_bus_message_append(message, "s", "org.bluez");
        },
        replies.weak(),
        [&owner, &replies](BluezConnection::Reply reply) {
            EXPECT_TRUE(replies.isCurrent());
            owner.set_value(reply.values.empty() ? std::nullopt : reply.values[0].string());
        });
    const auto name = owner.get_future().get();
    ASSERT_TRUE(name);
    // Unique connection names on D-Bus start with a colon, so this is the fake's own connection
    // and not the well-known name echoed back.
    EXPECT_TRUE(name->starts_with(":"));
}

TEST(BluezConnectionDeathTest, TheBusIsUsedOnlyOnItsOwnThread) {
    // The threadsafe style runs the test binary anew for the dying statement instead of carrying
    // on in a plain fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto connection = BluezConnection::make("unix:path=/nonexistent/bus");
    EXPECT_DEATH((void)connection->bus(), "only on its own thread");
}

}  // namespace
}  // namespace cobaltine
