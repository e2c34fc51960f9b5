/*
 * Checks how a reported candidate becomes a link. Most tests call `DeviceStore::probe` directly
 * for one location and look at its two results: the links, and the failed candidates, each with a
 * flag telling a lasting failure from a passing one. A candidate that fails still gets a link,
 * marked partial, so it appears in both. The order among several candidates of one location is
 * tested through a whole store instead, with one device held in the middle of its identification.
 */
#include <gtest/gtest.h>

#include "peripherals/policies/UnopenedDevice.h"
#include "runtime/LogCapture.h"
#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Probed = DeviceStore::Probed;

namespace {

// The group, the sources and the findings are taken by value, so the coroutine owns what it passes
// on; `out` and `done` are the caller's and must outlive it. `done` is set last, so whoever sees
// it true finds the result complete.
Task<void> probeInto(std::vector<DeviceCandidate> group,
                     std::map<std::string, std::shared_ptr<DeviceSource>> sources,
                     std::shared_ptr<FindingStore> verdicts, Probed* out, bool* done) {
    *out = co_await DeviceStore::probe(std::move(group), std::move(sources), std::move(verdicts),
                                       std::make_shared<DeviceStore::Workers>());
    *done = true;
}

// Opens one location the way the store's opening task does.
Probed probe(StoreFixture& f, const std::shared_ptr<FakeSource>& source,
             std::vector<DeviceCandidate> group) {
    Probed probed;
    bool done = false;
    // The map holds this one source under its own id, and the findings are the fixture's, so a
    // test can prepare both before probing.
    spawn(f.executor,
          probeInto(std::move(group), {{source->id(), source}}, f.findings, &probed, &done));
    EXPECT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
    return probed;
}

// The candidates of one location the source was asked for, in order.
std::vector<DeviceCandidate> openedAt(const FakeSource& source, std::int64_t location) {
    std::vector<DeviceCandidate> opened;
    for (const DeviceCandidate& candidate : source.opened())
        if (candidate.location == location) opened.push_back(candidate);
    return opened;
}

}  // namespace

TEST(DeviceStoreOpening, BuildsTheRecordFromTheIdentityAndTheCandidate) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 20);
    const auto script = f.answer(mouse);
    // The identity names product 0x0099 while the fixture's candidates carry 0x0084, so the model
    // key below shows that the identity wins.
    script->identity = PeripheralIdentity{"Viper",
                                          Connection::wireless,
                                          "1.2",
                                          "SER",
                                          PeripheralKind::mouse,
                                          true,
                                          ProductID{0x1532, 0x0099},
                                          UnitKey(0x1532, 0x0099, "SER")};
    script->battery = BatteryStatus{60, false};
    const Probed probed = probe(f, f.hid, {mouse});
    ASSERT_EQ(probed.links.size(), 1u);
    EXPECT_TRUE(probed.failed.empty());
    const auto& link = probed.links[0];
    EXPECT_FALSE(link.isPartial);
    // The id joins the source's id and the location, 20, and not the registry id, 1.
    EXPECT_EQ(link.device.id, "hid.20");
    EXPECT_EQ(link.device.name, "Viper");
    EXPECT_EQ(link.device.battery, (BatteryStatus{60, false}));
    // With a serial at hand the key comes from it and not from the product name.
    EXPECT_EQ(link.device.connectionKey.text, PeripheralIdentity::storageKey("SER"));
    EXPECT_EQ(link.device.model, ModelKey(ProductID{0x1532, 0x0099}, "1.2", Connection::wireless));
    EXPECT_EQ(link.device.firmware, "1.2");
    EXPECT_FALSE(link.device.findings.has_value());  // not a probing device
}

TEST(DeviceStoreOpening, WithoutSerialOrFirmwareFallsBackToTheCandidate) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 20, "Basilisk");
    f.answer(mouse);  // the fake identity names neither serial nor firmware
    const Probed probed = probe(f, f.hid, {mouse});
    ASSERT_EQ(probed.links.size(), 1u);
    const auto& device = probed.links[0].device;
    // The candidate's product name takes the place of the missing serial.
    EXPECT_EQ(device.connectionKey.text, PeripheralIdentity::storageKey("Basilisk"));
    // A missing firmware does not prevent a model key; only the record's own firmware field stays
    // absent.
    ASSERT_TRUE(device.model.has_value());
    EXPECT_EQ(device.model->firmware, "");
    EXPECT_EQ(device.firmware, std::nullopt);
}

TEST(DeviceStoreOpening, AFailingSourceGivesAPartialLinkOnAStandIn) {
    struct Case {
        const char* name;
        std::optional<AnyError> error;  // none: no answer, which fails with `failure`
        bool isLasting;
        std::string logged;
    };
    // A device error counts as lasting, while the system error here, built with its last field
    // false, counts as passing. That difference reaches the caller in `failed`.
    const Case cases[] = {
        {"a device error", std::nullopt, true, "hid <private>: no se abre: failure"},
        {"a passing system error", AnyError(SystemError{"hid", "io", 5, false}), false,
         "hid <private>: no se abre: hid io (5)"},
    };
    for (const Case& c : cases) {
        DiscoveryFixture f;
        LogCapture log;
        const auto mouse = f.candidate(1, 20, "Naga");
        // A candidate without a prepared answer makes the fake source fail, which is the first
        // case.
        if (c.error) f.hid->answer(mouse, std::unexpected(*c.error));
        const Probed probed = probe(f, f.hid, {mouse});
        ASSERT_EQ(probed.links.size(), 1u) << c.name;
        const auto& link = probed.links[0];
        EXPECT_TRUE(link.isPartial) << c.name;
        EXPECT_NE(dynamic_cast<UnopenedDevice*>(link.peripheral.get()), nullptr) << c.name;
        EXPECT_EQ(link.device.id, "hid.20") << c.name;
        EXPECT_EQ(link.device.name, "Naga") << c.name;
        // Nothing was read, so the model rests on the candidate's product alone, with neither
        // firmware nor connection.
        EXPECT_EQ(link.device.model, ModelKey(ProductID{0x1532, 0x0084}, "", std::nullopt))
            << c.name;
        EXPECT_EQ(link.device.battery, std::nullopt) << c.name;
        EXPECT_EQ(probed.failed,
                  (std::vector<std::pair<DeviceCandidate, bool>>{{mouse, c.isLasting}}))
            << c.name;
        const auto lines = log.messages("deteccion");
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines[0], c.logged) << c.name;
    }
}

TEST(DeviceStoreOpening, AnAsleepDeviceIsNotAskedForItsBattery) {
    DiscoveryFixture f;
    LogCapture log;
    const auto mouse = f.candidate(1, 20);
    const auto script = f.answer(mouse);
    // The source opens the device and only the identification fails, so the link keeps the asleep
    // note and the failure counts as passing.
    script->identity = fail(PeripheralError::asleep);
    const Probed probed = probe(f, f.hid, {mouse});
    ASSERT_EQ(probed.links.size(), 1u);
    EXPECT_TRUE(probed.links[0].isPartial);
    EXPECT_EQ(probed.links[0].device.state.notes, std::vector<DeviceNote>{DeviceNote::asleep});
    EXPECT_EQ(probed.failed, (std::vector<std::pair<DeviceCandidate, bool>>{{mouse, false}}));
    const auto calls = script->callsSoFar();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "battery"), 0);
    EXPECT_EQ(log.messages("deteccion"),
              std::vector<std::string>{"hid <private>: entra sin leer: asleep"});
}

TEST(DeviceStoreOpening, OneInterfaceIsOpenedOnceByItsLowestId) {
    DiscoveryFixture f;
    // Two registry ids, 5 and 6, at one location and with no slot to tell them apart, stand for
    // one interface.
    auto first = f.candidate(5, 20);
    auto second = f.candidate(6, 20);
    f.answer(first);
    f.answer(second);
    const Probed probed = probe(f, f.hid, {first, second});
    ASSERT_EQ(probed.links.size(), 1u);
    EXPECT_EQ(probed.links[0].candidate, first);
    // The second candidate is dropped silently: it gives no link, no failure and no opening.
    EXPECT_TRUE(probed.failed.empty());
    EXPECT_EQ(f.hid->opened(), std::vector<DeviceCandidate>{first});
}

TEST(DeviceStoreOpening, OpensALocationInIdOrderOneAtATime) {
    DiscoveryFixture f;
    // Three slots of one location, reported out of order.
    const auto withSlot = [](DeviceCandidate c, int slot) {
        // The slot makes these separate devices although they share a location, so all three are
        // opened in the end.
        c.slot = slot;
        return c;
    };
    const auto first = withSlot(f.candidate(1, 1), 1);
    const auto middle = withSlot(f.candidate(2, 1), 2);
    const auto last = withSlot(f.candidate(3, 1), 3);
    const auto elsewhere = f.candidate(4, 2);
    const auto script = f.answer(first);
    f.answer(middle);
    f.answer(last);
    f.answer(elsewhere);
    // Only the script of the first device hangs; the other candidates have scripts of their own.
    script->hang("identify");
    f.hid->report({last, elsewhere, first, middle});
    // While the first of location 1 is being read, the next one waits; location 2 goes on.
    EXPECT_TRUE(f.executor.runUntil([&] { return f.store->links.get().size() == 1; }, Seconds{5}));
    // The single link is id 4, from location 2. At location 1 only id 1 was opened, although id 3
    // was reported before it.
    EXPECT_EQ(f.linkedIDs(), std::vector<std::uint64_t>{4});
    EXPECT_EQ(openedAt(*f.hid, 1), std::vector<DeviceCandidate>{first});
    script->release("identify");
    f.settled();
    EXPECT_EQ(openedAt(*f.hid, 1), (std::vector<DeviceCandidate>{first, middle, last}));
    EXPECT_EQ(f.linkedIDs(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST(DeviceStoreOpening, EachDeviceObjectKeepsItsOwnWorker) {
    DeviceStore::Workers workers;
    auto device = std::make_shared<FakeDevice<>>();
    const auto worker = workers.of(device);
    EXPECT_EQ(workers.of(device), worker);
    EXPECT_EQ(worker->label(), "org.cobaltine.Cobaltine.device");
    // The first device is still alive here, so the two objects cannot share an address and be
    // taken for one.
    EXPECT_NE(workers.of(std::make_shared<FakeDevice<>>()), worker);
}
