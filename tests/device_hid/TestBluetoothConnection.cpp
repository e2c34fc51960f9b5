/*
 * Follows a Bluetooth link from the plugging in of a simulated mouse to its disconnection: the
 * survey of its services, the announcement, writes, notifications, battery and the diagnostic
 * report. A test sets the peripheral's faults, plugs it into a bench, moves the executor's
 * simulated clock and then checks the log, the announced candidates or the link held in
 * bench.made. The order matters, because faults that affect the survey must be set before the
 * plug, and a deadline must have passed before its outcome is checked. Calls that wait for the
 * peripheral go through offQueue.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BluetoothBench.h"

namespace cobaltine::testing {
namespace {

// The bench with one mouse joined and opened; its link is in bench.made.
struct JoinedMouse {
    BluetoothBench bench;
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    // Built in member order, so it comes from the mouse as it stands before the constructor body
    // applies the faults and services.
    DeviceCandidate candidate = candidateOf(mouse);

    explicit JoinedMouse(SimulatedPeripheral::Faults faults = {},
                         std::vector<std::string> services = {}) {
        mouse.faults = std::move(faults);
        if (!services.empty()) mouse.services = std::move(services);
        bench.start();
        bench.plug(mouse);
        bench.executor->advance(Seconds{3});  // every survey deadline passed
    }

    // Opens the candidate on each call and returns the link the bench made. It needs a mouse that
    // has already been announced, which the 3 s in the constructor provide.
    const BluetoothLink& open() {
        EXPECT_TRUE(bench.open(candidate).has_value());
        return **bench.made;
    }
    // Dereferences the link's exchange, so it suits only a mouse joined with its transport; one
    // that lacks its notify characteristic has a null exchange.
    ReportTransport& exchange() { return *open().exchange; }
};

// Checks both ends of the range: 0 and 21 bytes are refused as invalidValue and 20 pass. The
// refused writes must leave the peripheral's record empty, which shows that the length is checked
// before anything is sent.
TEST(BluetoothConnection, WritesOneToTwentyBytes) {
    JoinedMouse joined;
    ReportTransport& exchange = joined.exchange();
    const auto tooLong = exchange.write(Bytes(21, 0x5A));
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error(), PeripheralError::invalidValue);
    EXPECT_EQ(exchange.write(Bytes{}).error(), PeripheralError::invalidValue);
    EXPECT_TRUE(joined.bench.central->written("p1").empty());

    const Bytes request(20, 0x11);
    EXPECT_TRUE(joined.bench.offQueue([&] { return exchange.write(request); }).has_value());
    EXPECT_EQ(joined.bench.central->written("p1"), std::vector<Bytes>{request});
    EXPECT_EQ(exchange.receive(Seconds{0}), request);  // the echo, as a notification
}

// A late answer must be matched to the write it belongs to. The first write is answered after 4 s,
// by which time it has already ended in a timeout, and its success then arrives while the second
// write is waiting.
TEST(BluetoothConnection, ALateAnswerTimesOutAndNeverDecidesTheNextWrite) {
    JoinedMouse joined;
    ReportTransport& exchange = joined.exchange();
    joined.bench.central->setFaults("p1", {.writeLate = Seconds{4}});
    const auto first =
        joined.bench.offQueue([&] { return exchange.write(Bytes{1}); }, Seconds{1});
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), PeripheralError::timeout);

    // The next write fails, but its answer comes after the first one's late success.
    joined.bench.central->setFaults("p1", {.writeFails = true, .writeLate = Seconds{2}});
    const auto second =
        joined.bench.offQueue([&] { return exchange.write(Bytes{2}); }, Seconds{0.5});
    // Had the stale success been taken as the answer, this write would have succeeded. The
    // transport error shows that it waited for its own answer, due 2 s after it began.
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), PeripheralError::transport);

    // A lost answer never comes, so only the timeout ends the write. The fourth write, with the
    // faults cleared, shows that earlier timeouts do not block the link.
    joined.bench.central->setFaults("p1", {.writeLost = true});
    EXPECT_EQ(joined.bench.offQueue([&] { return exchange.write(Bytes{3}); }, Seconds{1}).error(),
              PeripheralError::timeout);
    joined.bench.central->setFaults("p1", {});
    EXPECT_TRUE(joined.bench.offQueue([&] { return exchange.write(Bytes{4}); }).has_value());
}

TEST(BluetoothConnection, KeepsTheNewest64Notifications) {
    JoinedMouse joined;
    ReportTransport& exchange = joined.exchange();
    // With nothing queued, a receive that may wait zero seconds reports a timeout, not an empty
    // report.
    EXPECT_EQ(exchange.receive(Seconds{0}).error(), PeripheralError::timeout);
    std::vector<Bytes> burst;
    for (int n = 0; n < 65; ++n)
        burst.push_back(Bytes{static_cast<std::uint8_t>(n)});
    joined.bench.central->notify("p1", burst);
    joined.bench.executor->runUntilIdle();
    // The 65 notifications carry the numbers 0 to 64. Reading 1 first means that 0, the oldest,
    // was dropped to keep 64; discardPending then has 2 to 64 left to remove.
    EXPECT_EQ(exchange.receive(Seconds{0}), Bytes{1});
    exchange.discardPending();
    EXPECT_EQ(exchange.receive(Seconds{0}).error(), PeripheralError::timeout);
}

// With no service but 1812 there is nothing to survey, so the mouse is announced as linked without
// the clock moving. The 10 s that follow would bring out any deadline left running, which would
// log a line with "en el plazo".
TEST(BluetoothConnection, OnlyTheHumanInterfaceServiceIsReadyAtOnce) {
    BluetoothBench bench;
    bench.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.services = {"1812"};
    bench.plug(mouse);
    EXPECT_EQ(bench.announced(), std::vector<DeviceCandidate>{candidateOf(mouse)});
    EXPECT_TRUE(bench.logged("anunciado <private>: enlazado"));
    bench.executor->advance(Seconds{10});
    for (const std::string& line : bench.logs.messages("bluetooth"))
        EXPECT_EQ(line.find("en el plazo"), std::string::npos) << line;
}

// The level goes from 120 to 110, both above the cap, so percent() gives 100. The log keeps the
// raw first value, 120, and the second reading adds no line.
TEST(BluetoothConnection, CapsTheBatteryAndLogsItsFirstReadingOnly) {
    BluetoothBench bench;
    bench.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.battery = 120;
    bench.plug(mouse);
    bench.central->setBattery("p1", 110);
    bench.executor->runUntilIdle();
    ASSERT_TRUE(bench.open(candidateOf(mouse)).has_value());
    EXPECT_EQ((*bench.made)->percent(), 100);
    const auto lines = bench.logs.messages("bluetooth");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.starts_with("<private>: batería"); }),
              1);
    EXPECT_TRUE(bench.logged("<private>: batería 120"));
}

// In a PnP ID the first byte is the source of the vendor ID and the next two are the vendor
// itself. Two bytes cut the vendor short, so the value is treated like another vendor's and the
// connection is dropped.
TEST(BluetoothConnection, ATwoBytePnpIdUndoesTheJoin) {
    JoinedMouse joined({.pnp = Bytes{0x02, 0x32}});
    EXPECT_TRUE(joined.bench.logged(
        "<private>: el identificador PnP es de otro vendedor; se deshace la unión"));
    EXPECT_FALSE(joined.bench.central->isConnected("p1"));
}

TEST(BluetoothConnection, WithoutANotifyCharacteristicTheDeviceIsJoinedWithoutTransport) {
    BluetoothBench bench;
    bench.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.faults.lacksNotify = true;
    bench.plug(mouse);
    // The announcement is held back while the notify link may still come; it goes out without the
    // link once the 3 s are over.
    EXPECT_TRUE(bench.announced().empty());
    bench.executor->advance(Seconds{3});
    EXPECT_TRUE(bench.logged(
        "<private>: el servicio propio no enlaza en el plazo; se anuncia sin él"));
    // "Joined" speaks of the peripheral, not of the transport: the device counts as joined
    // although its exchange is null.
    EXPECT_EQ(bench.offQueue([&] { return bench.source->detection(candidateOf(mouse)); }),
              std::vector<std::string>{"bluetooth announcement joined"});
    ASSERT_TRUE(bench.open(candidateOf(mouse)).has_value());
    EXPECT_FALSE((*bench.made)->exchange);
}

// Notifications start 4 s after they are asked for, 1 s past the deadline, so the mouse is first
// announced and opened without a transport.
TEST(BluetoothConnection, ALinkAfterItsDeadlineIsWithdrawnAndAnnouncedWithItsTransport) {
    BluetoothBench bench;
    bench.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.faults.notifyLate = Seconds{4};
    const DeviceCandidate candidate = candidateOf(mouse);
    bench.plug(mouse);
    bench.executor->advance(Seconds{3});
    ASSERT_EQ(bench.announced(), std::vector<DeviceCandidate>{candidate});
    ASSERT_TRUE(bench.open(candidate).has_value());
    EXPECT_FALSE((*bench.made)->exchange);

    const std::size_t before = bench.changes.size();
    bench.executor->advance(Seconds{1});
    // The late link causes two changes, an empty list and then the same candidate again. Since the
    // candidate is equal both times, the empty list is what shows a listener that the device must
    // be opened anew.
    ASSERT_EQ(bench.changes.size(), before + 2);
    EXPECT_TRUE(bench.changes[before].empty());
    EXPECT_EQ(bench.changes[before + 1], std::vector<DeviceCandidate>{candidate});
    ASSERT_TRUE(bench.open(candidate).has_value());
    EXPECT_TRUE((*bench.made)->exchange);
}

TEST(BluetoothConnection, TheDiagnosticSurveyListsEveryServiceThenThePnpSource) {
    JoinedMouse answering;
    const BluetoothLink& link = answering.open();
    const auto lines = answering.bench.offQueue([&] { return link.report(); });
    const std::string vendor = benchService.service;
    // The props are the characteristic's property bits in hexadecimal: 02 is read, 08 write
    // without a further bit, 10 notify, so 12 means read and notify together.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "service 180A", "service 180F", "service 1812", "service " + vendor,
                         "gatt 180A 2A50 props 02", "gatt 180F 2A19 props 12",
                         "gatt 1812 2A4A props 02", "gatt 1812 2A4D props 12",
                         "gatt " + vendor + " " + benchService.write + " props 08",
                         "gatt " + vendor + " " + benchService.notify + " props 10",
                         "pnp source 2"}));

    // A service that never lists its characteristics: the survey ends after 3 s with the rest.
    JoinedMouse silent({.silentServices = {"1812"}});
    const BluetoothLink& quiet = silent.open();
    const auto partial = silent.bench.offQueue([&] { return quiet.gatt(); }, Seconds{1});
    // The silent service costs only its own lines: the PnP source still closes the list, and the
    // other services keep theirs.
    EXPECT_EQ(partial.back(), "pnp source 2");
    EXPECT_EQ(std::count_if(partial.begin(), partial.end(),
                            [](const auto& line) { return line.starts_with("gatt 1812"); }),
              0);
    EXPECT_TRUE(std::find(partial.begin(), partial.end(), "gatt 180F 2A19 props 12") !=
                partial.end());
}

// Each row gives a fault, the moment the device must become joined and what its link then offers.
// A missing or silent PnP ID does not prevent the join, unlike one that names another vendor, and
// a lost battery does not take the exchange away.
TEST(BluetoothConnection, SurveyStepsThatFailOrStaySilentAreGivenUp) {
    using Faults = SimulatedPeripheral::Faults;
    const struct {
        const char* name;
        Faults faults;
        double joinedAfter;  // seconds after the HID node arrived
        bool hasExchange;
        std::optional<int> percent;
    } cases[] = {
        {"all answer", {}, 0, true, 80},
        {"two failed discoveries", {.discoveryErrors = 2}, 6, true, 80},
        {"three failed discoveries", {.discoveryErrors = 3}, 6, false, std::nullopt},
        {"no battery level", {.lacksBatteryLevel = true}, 0, true, std::nullopt},
        {"no PnP ID", {.lacksPnp = true}, 0, true, 80},
        {"silent battery", {.silentBattery = true}, 3, true, std::nullopt},
        {"silent PnP ID", {.silentPnp = true}, 3, true, 80},
        {"notifications refused", {.notifyStateError = true}, 3, false, 80},
    };
    for (const auto& c : cases) {
        BluetoothBench bench;
        bench.start();
        SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
        mouse.faults = c.faults;
        const DeviceCandidate candidate = candidateOf(mouse);
        bench.plug(mouse);
        // Rows with 0 must be joined straight after the plug. For the others the state is checked
        // on both sides of the limit: a silent battery is not yet joined at 2.9 s and is joined at
        // 3 s.
        if (c.joinedAfter > 0) {
            bench.executor->advance(Seconds{c.joinedAfter - 0.1});
            EXPECT_NE(bench.offQueue([&] { return bench.source->detection(candidate); }),
                      std::vector<std::string>{"bluetooth announcement joined"})
                << c.name;
            bench.executor->advance(Seconds{0.1});
        }
        EXPECT_EQ(bench.offQueue([&] { return bench.source->detection(candidate); }),
                  std::vector<std::string>{"bluetooth announcement joined"})
            << c.name;
        ASSERT_TRUE(bench.open(candidate).has_value()) << c.name;
        EXPECT_EQ((*bench.made)->exchange != nullptr, c.hasExchange) << c.name;
        EXPECT_EQ(bench.offQueue([&] { return (*bench.made)->percent(); }), c.percent) << c.name;
    }
}

// Covers two ways to end up alone: a connection that never succeeds, and one that is lost after
// the join.
TEST(BluetoothConnection, AFailedConnectionOrADisconnectionLeavesTheDeviceAlone) {
    BluetoothBench refused;
    refused.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.faults.failsToConnect = true;
    refused.plug(mouse);
    EXPECT_TRUE(refused.logged("<private>: la conexión falla (CBErrorDomain 14)"));
    refused.executor->advance(Seconds{6});
    EXPECT_EQ(refused.offQueue([&] { return refused.source->detection(candidateOf(mouse)); }),
              std::vector<std::string>{"bluetooth announcement alone"});

    JoinedMouse joined;
    // Together with the 3 s spent in the constructor this makes 6 s, the wait after which an
    // unjoined device is announced alone.
    joined.bench.executor->advance(Seconds{3});  // its wait is over too
    ReportTransport& exchange = joined.exchange();
    joined.bench.central->disconnect("p1");
    joined.bench.executor->runUntilIdle();
    EXPECT_TRUE(joined.bench.logged("<private>: desconectado (CBErrorDomain 7)"));
    EXPECT_EQ(joined.bench.offQueue([&] { return joined.bench.source->detection(joined.candidate); }),
              std::vector<std::string>{"bluetooth announcement alone"});
    // The exchange was obtained before the disconnection. Writing through it now must fail with a
    // transport error, not end in a timeout.
    EXPECT_EQ(joined.bench.offQueue([&] { return exchange.write(Bytes{1}); }).error(),
              PeripheralError::transport);
}

}  // namespace
}  // namespace cobaltine::testing
