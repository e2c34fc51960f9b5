/*
 * Checks how HID nodes on Bluetooth LE become announced candidates and how each is matched with a
 * peripheral of the system. Plugging with `false` brings in the HID node by itself, and tests that
 * want the peripheral later add it through the central. A candidate is waiting, joined or alone: a
 * join ends the wait early, while 6 s without one, or a radio that is off, leave the device alone.
 * Growing retries look for peripherals again, so the tests advance the simulated clock to the
 * retry they need before they read the state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "BluetoothBench.h"
#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDError.h"
#include "peripherals/contract/BluetoothJoin.h"

namespace cobaltine::testing {
namespace {

using State = BluetoothCentral::State;

TEST(BluetoothSource, TwoNodesOfOneMouseAreOneCandidateWithBothInterfaces) {
    BluetoothBench bench(State::poweredOff);
    bench.start();
    const SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi V2", 0xC0FFEE000001);
    bench.plug(mouse, false);
    bench.plug(mouse, false);
    ASSERT_EQ(bench.announced().size(), 1u);
    const DeviceCandidate candidate = bench.announced().front();
    // The id is derived from vendor, product, name and address. The address is written as six
    // bytes, highest first, so 0xC0FFEE000001 becomes c0:ff:ee:00:00:01.
    EXPECT_EQ(candidate.id, BluetoothJoin::id(benchVendor, 0x00AA, "Razer Orochi V2",
                                              "c0:ff:ee:00:00:01"));
    EXPECT_EQ(candidate.location, 0xC0FFEE000001);  // the address, as its nodes give it
    EXPECT_EQ(candidate.source, "ble");
    const auto interfaces = bench.offQueue([&] { return bench.source->interfaces(candidate); });
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_TRUE(interfaces[0].isLowEnergy());
}

TEST(BluetoothSource, ANamelessNodeIsRetriedSixTimesWithGrowingDelays) {
    BluetoothBench bench(State::poweredOff);
    bench.start();
    SimulatedPeripheral nameless = benchPeripheral("p1", "", 0x1);
    nameless.name = std::nullopt;
    bench.plug(nameless, false);
    // Counts the refreshes through the line that each one logs, since the source is observed here
    // only from outside.
    const auto refreshes = [&] {
        const auto lines = bench.logs.messages("bluetooth");
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("HID Bluetooth vistos");
        });
    };
    // Each delay runs from the previous retry, so the retries fall at 0.5, 1.5, 3.5, 7.5, 15.5 and
    // 31.5 s. The count is read 10 ms before each one and again when it is due.
    for (const double delay : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0}) {
        const auto before = refreshes();
        bench.executor->advance(Seconds{delay - 0.01});
        EXPECT_EQ(refreshes(), before) << delay;
        bench.executor->advance(Seconds{0.01});
        EXPECT_EQ(refreshes(), before + 1) << delay;
    }
    // No timer is left after the sixth retry: a node that never gets a name does not keep the
    // source busy.
    EXPECT_EQ(bench.executor->pendingTimers(), 0u);
    EXPECT_TRUE(bench.announced().empty());
}

TEST(BluetoothSource, ANodeAHidProfileClaimsIsNeverAnnounced) {
    DriverCatalog razer;
    razer.brand = "Razer";
    const HIDUsage channel{0xFF01, 0x02};
    // The profile is for the same vendor as the node and names a channel usage that the node's
    // descriptor contains. The claim, not a foreign vendor, is therefore what keeps the node out.
    razer.profiles = {HIDProfile(
        "razer.reports", benchVendor, std::nullopt, 0xFF00, 0x01, channel,
        [](ReportTransport&, const ReportFormat&) -> AnyResult<bool> { return true; },
        [](int length) { return ReportFormat(20, {20}, {1}).fitting(length); }, {})};
    BluetoothBench bench(State::poweredOff, Claims({razer}, [](SystemPermission) { return true; }));
    bench.start();
    HidNodeProperties claimed = lowEnergyNode(
        benchVendor, 0x42,
        joined({collection({0x01, 0x02}, {input(0, 3)}),
                collection(channel, {input(1, 19), output(1, 19)})}),
        "Razer Claimed");
    (void)plugged(*bench.backend, claimed);
    // Goes beyond the 6 s wait, so an empty list means that the node was rejected and not that it
    // is still waiting. The log agrees: one node seen, none admitted.
    bench.executor->advance(Seconds{10});
    EXPECT_TRUE(bench.announced().empty());
    EXPECT_TRUE(bench.logged("HID Bluetooth vistos 1, de fabricante admitido 0"));
}

TEST(BluetoothSource, WithoutARadioDevicesAreAnnouncedAloneAtOnceOrAfterTheirWait) {
    {
        BluetoothBench off(State::poweredOff);
        off.start();
        off.plug(benchPeripheral("p1", "Razer Orochi V2", 0x1), false);
        ASSERT_EQ(off.announced().size(), 1u);
        EXPECT_EQ(off.offQueue([&] { return off.source->detection(off.announced().front()); }),
                  std::vector<std::string>{"bluetooth announcement alone"});
    }
    // An unknown state may still turn into a powered radio, so the device waits the full 6 s,
    // whereas with the radio off it is announced at once.
    BluetoothBench unknown(State::unknown);
    unknown.start();
    const SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi V2", 0x1);
    unknown.plug(mouse, false);
    EXPECT_TRUE(unknown.announced().empty());
    const DeviceCandidate candidate = candidateOf(mouse);
    // detection answers for a candidate that has not been announced yet.
    EXPECT_EQ(unknown.offQueue([&] { return unknown.source->detection(candidate); }),
              std::vector<std::string>{"bluetooth announcement waiting"});
    unknown.executor->advance(Seconds{5.9});
    EXPECT_TRUE(unknown.announced().empty());
    unknown.executor->advance(Seconds{0.1});
    EXPECT_EQ(unknown.announced(), std::vector<DeviceCandidate>{candidate});
}

// The peripheral's address, 0xC, belongs to neither node, which leaves only the name, and that
// fits both. It is left unconnected instead of being given to one of them by chance.
TEST(BluetoothSource, APeripheralWhoseNameFitsTwoFreeCandidatesIsSkipped) {
    BluetoothBench bench;
    bench.start();
    bench.plug(benchPeripheral("hid-a", "Razer Naga", 0xA), false);
    bench.plug(benchPeripheral("hid-b", "Razer Naga", 0xB), false);
    bench.central->add(benchPeripheral("p1", "Razer Naga", 0xC));
    bench.executor->advance(Seconds{0.5});  // the retry looks at the system's peripherals again
    EXPECT_TRUE(bench.logged(
        "descartado «<private>»: su nombre no casa con un solo HID admitido libre"));
    EXPECT_FALSE(bench.central->isConnected("p1"));
}

TEST(BluetoothSource, AnAddressJoinWinsOverAMisleadingName) {
    BluetoothBench bench;
    bench.start();
    const SimulatedPeripheral naga = benchPeripheral("hid-naga", "Razer Naga", 0xA);
    const SimulatedPeripheral orochi = benchPeripheral("hid-orochi", "Razer Orochi", 0xB);
    bench.plug(naga, false);
    bench.plug(orochi, false);
    // The system names the Orochi's peripheral like the Naga.
    SimulatedPeripheral misleading = benchPeripheral("p1", "Razer Naga", 0xB);
    bench.central->add(misleading);
    bench.executor->advance(Seconds{0.5});  // the retry looks at the system's peripherals again
    EXPECT_EQ(bench.offQueue([&] { return bench.source->detection(candidateOf(orochi)); }),
              std::vector<std::string>{"bluetooth announcement joined"});
    // The other candidate must stay free; only 0.5 s of its 6 s wait have passed.
    EXPECT_EQ(bench.offQueue([&] { return bench.source->detection(candidateOf(naga)); }),
              std::vector<std::string>{"bluetooth announcement waiting"});
}

// The vendor is known only after connecting, so one connection is expected. The 60 s give later
// retries time to run, and the single log line shows that none of them connected again.
TEST(BluetoothSource, APeripheralOfAnotherVendorIsNeverConnectedAgain) {
    BluetoothBench bench;
    bench.start();
    SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    mouse.faults.pnpVendor = 0x046D;
    bench.plug(mouse);
    EXPECT_TRUE(
        bench.logged("<private>: el identificador PnP es de otro vendedor; se deshace la unión"));
    bench.executor->advance(Seconds{60});
    const auto lines = bench.logs.messages("bluetooth");
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "un periférico del sistema casa con <private>: se conecta"),
              1);
    EXPECT_FALSE(bench.central->isConnected("p1"));
    EXPECT_EQ(bench.offQueue([&] { return bench.source->detection(candidateOf(mouse)); }),
              std::vector<std::string>{"bluetooth announcement alone"});
}

TEST(BluetoothSource, OpensWhatItAnnouncedAndRebuildsAnAloneDeviceOnceJoined) {
    BluetoothBench bench;
    bench.start();
    const SimulatedPeripheral mouse = benchPeripheral("p1", "Razer Orochi", 0xB);
    bench.plug(mouse, false);
    const DeviceCandidate candidate = candidateOf(mouse);

    // Before the announcement the candidate cannot be opened, even though its node is already
    // present.
    const auto waiting = bench.open(candidate);
    ASSERT_FALSE(waiting.has_value());
    EXPECT_EQ(HIDError::from(waiting.error()), HIDError::notFound());

    bench.executor->advance(Seconds{6});
    ASSERT_EQ(bench.announced(), std::vector<DeviceCandidate>{candidate});
    const auto alone = bench.open(candidate);
    ASSERT_TRUE(alone.has_value());
    // Opening again without a change in between gives back the same device object.
    EXPECT_EQ(bench.open(candidate).value(), *alone);
    EXPECT_FALSE((*bench.made)->exchange);
    EXPECT_EQ((*alone)->identify()->name, "Orochi");

    // The system connects its peripheral: the next retry joins it.
    const std::size_t before = bench.changes.size();
    bench.central->add(mouse);
    // The longest gap between retries is 16 s, so the next one falls within this time whichever it
    // is.
    bench.executor->advance(Seconds{16});
    ASSERT_EQ(bench.changes.size(), before + 2);
    EXPECT_TRUE(bench.changes[before].empty());
    EXPECT_EQ(bench.changes[before + 1], std::vector<DeviceCandidate>{candidate});
    const auto joined = bench.open(candidate);
    ASSERT_TRUE(joined.has_value());
    // The join must replace the device object, because the one built alone has no exchange. The
    // empty list before the second announcement marks that change.
    EXPECT_NE(*joined, *alone);
    EXPECT_TRUE((*bench.made)->exchange);
}

// Ids with the top bit set would be negative, and so come first, if compared as signed numbers; as
// unsigned ones they belong at the end. The list needs ids of both kinds to tell the two orders
// apart.
TEST(BluetoothSource, ListsAreSortedByUnsignedID) {
    BluetoothBench bench(State::poweredOff);
    bench.start();
    // Names whose ids fall on both sides of the sign bit.
    std::vector<SimulatedPeripheral> mice;
    bool high = false;
    bool low = false;
    for (int n = 0; n < 64 && (mice.size() < 4 || !high || !low); ++n) {
        SimulatedPeripheral mouse = benchPeripheral("p", "Mouse " + std::to_string(n), 0x10 + n);
        const bool isHigh = (candidateOf(mouse).id >> 63) != 0;
        // Once three mice are chosen, another of a kind already present is skipped, which keeps
        // the fourth place for the missing kind. Three high ids, for example, are followed only by
        // a low one. If both kinds appear among the first three, the list stays at three.
        if ((isHigh && high && mice.size() >= 3) || (!isHigh && low && mice.size() >= 3)) continue;
        (isHigh ? high : low) = true;
        mice.push_back(mouse);
    }
    ASSERT_TRUE(high && low);
    for (const auto& mouse : mice)
        bench.plug(mouse, false);
    const auto list = bench.announced();
    ASSERT_EQ(list.size(), mice.size());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.id < b.id;
    }));
}

}  // namespace
}  // namespace cobaltine::testing
