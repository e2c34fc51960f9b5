/*
 * Exercises ProfileMonitor and ReportChannel on simulated nodes, from plugging a device in to
 * exchanging reports with it. The fixture's profile wraps whatever transport it is handed in a
 * ReportPeripheral, so a test can reach the channel that the monitor made. A typical test plugs
 * devices, calls listed so that the monitor catches up, and passes a candidate to open. Counts of
 * opened and closed nodes then show how long each node is held. Observers are called on a reader
 * thread, so what they share with the test is atomic or locked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDError.h"
#include "device_hid/ProfileMonitor.h"
#include "device_hid/ReportChannel.h"
#include "peripherals/BundleIdentifier.h"
#include "runtime/JobQueue.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int profileVendor = 0x3434;
constexpr HIDUsage profileChannelOf{0xFF60, 0x61};
constexpr HIDUsage monitoredLowEnergyChannel{0xFF61, 0x01};
// Unnumbered output and input reports of 32 bytes; the protocol's reports begin with 0x01.
const Bytes plain = collection(profileChannelOf, {output(0, 32), input(0, 32)});
// No report ids, so the whole 32 bytes are payload. The last argument is the prefix an incoming
// report must begin with to be accepted.
const ReportFormat plainFormat(32, {32}, {}, {Bytes{0x01}});
// Report 5 out and in, 20 bytes with the id, on the low-energy collection.
const Bytes numbered = collection(monitoredLowEnergyChannel, {output(5, 19), input(5, 19)});
const ReportFormat numberedFormat(20, {20}, {5});

// Byte 0 carries the prefix plainFormat asks for, and the tag lets a test tell reports apart.
Bytes request(std::uint8_t tag) {
    Bytes report(32, 0);
    report[0] = 0x01;
    report[1] = tag;
    return report;
}

// What the profile's `make` was handed.
struct ReportPeripheral final : Peripheral {
    std::shared_ptr<ReportTransport> transport;
    ReportFormat format;
    DeviceCandidate candidate;

    ReportPeripheral(std::shared_ptr<ReportTransport> t, ReportFormat f, DeviceCandidate c)
        : transport(std::move(t)), format(std::move(f)), candidate(std::move(c)) {}
    // The monitor tests only need the three members above, so the Peripheral methods give fixed
    // answers.
    Result<PeripheralIdentity> identify() override { return fail(PeripheralError::notSupported); }
    Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
    std::vector<std::string> report() override { return {}; }
};

struct ProfileMonitorFixture {
    // A vendor profile with a low-energy usage, or the generic profile of any vendor; `confirms`
    // is what the confirm test answers (none: no confirm test).
    ProfileMonitorFixture(bool isGeneric, std::optional<bool> confirms) {
        HIDProfile::Confirm confirm;
        // The answer is copied into the callback because the constructor's parameter is gone by
        // the time a probe runs. The fixture is captured by address and so must stay where it was
        // built.
        if (confirms)
            confirm = [this, answer = *confirms](ReportTransport& transport,
                                                 const ReportFormat&) -> AnyResult<bool> {
                ++probes;
                if (!transport.write(request(0xEE))) return false;
                // The simulated device echoes what is written, so the receive succeeds and the
                // configured answer decides. Without an echo within five seconds the probe would
                // deny whatever the answer.
                return transport.receive(Seconds(5)).has_value() && answer;
            };
        const HIDProfile profile(
            isGeneric ? "via" : "keychron", isGeneric ? std::nullopt : std::optional(profileVendor),
            std::nullopt, profileChannelOf.page, profileChannelOf.usage,
            isGeneric ? std::nullopt : std::optional(monitoredLowEnergyChannel), confirm,
            [](int available) -> std::optional<ReportFormat> {
                // The interface's report length picks the layout: 32 bytes or more gives the plain
                // format, while the 20-byte reports of the low-energy node fall through to the
                // numbered one.
                if (available >= 32) return plainFormat.fitting(available);
                return numberedFormat.fitting(available);
            },
            [](std::shared_ptr<ReportTransport> transport, ReportFormat format,
               DeviceCandidate candidate, std::shared_ptr<OriginalStore>) {
                return std::make_shared<ReportPeripheral>(std::move(transport), std::move(format),
                                                          std::move(candidate));
            });
        DriverCatalog catalog;
        catalog.brand = isGeneric ? "" : "Keychron";
        catalog.profiles = {profile};
        const auto isGranted = [this](SystemPermission) { return granted.load(); };
        // The monitor gets the counting wrapper, while devices are plugged into the backend
        // beneath it, so only openings made through the monitor are counted.
        source = std::make_unique<ProfileMonitor>(
            counting, profile, nullptr, Claims({catalog}, isGranted), confirmations, isGranted);
    }

    std::shared_ptr<ReportDevice> plug(std::int64_t location, Bytes descriptor = plain,
                                       bool isLowEnergy = false) {
        auto device = std::make_shared<ReportDevice>(
            isLowEnergy ? lowEnergyNode(profileVendor, location, std::move(descriptor))
                        : usbNode(profileVendor, location, 1, {1}, std::move(descriptor)));
        // The backend names the node when it is plugged, and unplugging needs that name. The key
        // is the device's address, so a test keeps its device pointer for the lookup.
        names[device.get()] = backend->plug(device).name;
        return device;
    }

    // The current candidates, after every event so far has been handled.
    std::vector<DeviceCandidate> listed() {
        // Called on every use, so starting a monitor that already runs has to be harmless. The
        // detection of an empty candidate is made only to wait for the events queued before it;
        // its result is dropped.
        source->start(heard.listener());
        (void)source->detection(DeviceCandidate{});
        return heard.last();
    }

    std::shared_ptr<ReportPeripheral> open(const DeviceCandidate& candidate) {
        auto device = source->peripheral(candidate);
        // A failed opening is recorded here and comes back as a null pointer, so callers must
        // check before they use the transport.
        EXPECT_TRUE(device.has_value());
        return device ? std::dynamic_pointer_cast<ReportPeripheral>(*device) : nullptr;
    }

    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<CountingBackend> counting = std::make_shared<CountingBackend>(backend);
    std::shared_ptr<MemoryConfirmations> confirmations = std::make_shared<MemoryConfirmations>();
    std::map<const ReportDevice*, std::string> names;
    std::atomic<bool> granted = true;
    std::atomic<int> probes = 0;
    Heard heard;  // outlives the source, whose queue tells it
    // Declared last and so destroyed first: its callbacks use the flags and counters above.
    std::unique_ptr<ProfileMonitor> source;
};

// Counts the reports a transport hands its observers, and the thread that handed the last one.
struct Observed {
    explicit Observed(ReportTransport& transport)
        : stream(transport.unsolicited()->stream([this](ByteView) {
              ++count;
              // The count rises before the thread name is stored, so seeing a given count does not
              // yet mean that the name of that same report is in place.
              std::lock_guard guard(lock);
              thread = MadeDevice::currentThread();
              return false;
          })) {}

    std::atomic<int> count = 0;
    std::mutex lock;
    std::string thread;
    // Declared last because its callback can run as soon as the stream exists and uses the three
    // members above. It is also the first to go.
    AsyncStream<Bytes> stream;
};

}  // namespace

TEST(ProfileMonitor, OpensEachCandidateOnceAndClosesItWhenItLeaves) {
    ProfileMonitorFixture f(false, std::nullopt);
    const auto first = f.plug(0x100);
    const auto second = f.plug(0x200);
    ASSERT_EQ(f.listed().size(), 2u);
    // This has to be the device at 0x100, since unplugging that one is later expected to break the
    // transport of objectA. The test therefore relies on the order of the list here.
    const DeviceCandidate a = f.listed()[0];
    const DeviceCandidate b = f.listed()[1];
    const auto objectA = f.open(a);
    EXPECT_EQ(f.open(a), objectA);
    (void)f.open(b);
    // Three calls for two candidates make two openings, because the second call for a returns the
    // object already held.
    EXPECT_EQ(f.counting->counts().opened, 2);

    f.backend->unplug(f.names[first.get()]);
    EXPECT_EQ(f.listed().size(), 1u);
    EXPECT_EQ(f.counting->counts().closes, 1);
    // The test still owns the object after its candidate left, so its transport must fail cleanly
    // and not reach a closed node.
    EXPECT_EQ(objectA->transport->write(request(1)).error(), PeripheralError::transport);

    // Back again: a new candidate, opened afresh.
    const auto returned = f.plug(0x100);
    const auto listed = f.listed();
    ASSERT_EQ(listed.size(), 2u);
    // The place of a returned device in the list is not assumed; it is found by its location.
    const auto again = f.open(listed[0].location == 0x100 ? listed[0] : listed[1]);
    EXPECT_NE(again, objectA);
    EXPECT_EQ(f.counting->counts().opened, 3);

    // An empty selection closes every open one.
    f.backend->unplug(f.names[returned.get()]);
    f.backend->unplug(f.names[second.get()]);
    EXPECT_TRUE(f.listed().empty());
    // One close came from the first departure; the second device and the reopened one add two
    // more.
    EXPECT_EQ(f.counting->counts().closes, 3);
    EXPECT_FALSE(f.source->peripheral(a).has_value());
}

TEST(ProfileMonitor, TheInboxKeepsTheNewest32AcceptedReports) {
    ProfileMonitorFixture f(false, std::nullopt);
    const auto device = f.plug(0x100);
    const auto opened = f.open(f.listed().front());
    ASSERT_NE(opened, nullptr);
    ReportTransport& transport = *opened->transport;
    Observed observed(transport);

    EXPECT_EQ(transport.receive(Seconds(0)).error(), PeripheralError::timeout);
    Bytes foreign = request(0xAA);
    foreign[0] = 0x02;  // no prefix of the format: dropped, neither queued nor observed
    device->sendInput(foreign);
    // Tags run from 0 to 32, one report more than the inbox holds, so the oldest is dropped to
    // make room for the last.
    for (std::uint8_t i = 0; i < 33; ++i)
        device->sendInput(request(i));
    // Observers are told after a report is queued, so a count of 33 also means that all 33 have
    // passed through the inbox. Receiving earlier could take report 0 before it is pushed out.
    ASSERT_TRUE(eventually([&] { return observed.count == 33; }));
    EXPECT_EQ(transport.receive(Seconds(0)), request(1));  // report 0 was pushed out
    EXPECT_EQ(transport.receive(Seconds(0)), request(2));
    // Of the 32 kept reports two have been taken, and this drops the other 30.
    transport.discardPending();
    EXPECT_EQ(transport.receive(Seconds(0)).error(), PeripheralError::timeout);

    // The reader runs on the profile's reports thread.
    std::lock_guard guard(observed.lock);
    // The name was set by earlier reports at the latest, even if the last one has only been
    // counted so far.
    EXPECT_EQ(observed.thread,
              JobQueue::threadName(std::string(bundleIdentifier) + f.source->reportsSuffix()));
}

TEST(ProfileMonitor, WritesReportsAsHidrawTakesThem) {
    ProfileMonitorFixture f(false, std::nullopt);
    const auto usb = f.plug(0x100);
    const auto opened = f.open(f.listed().front());
    ASSERT_NE(opened, nullptr);
    ReportTransport& transport = *opened->transport;

    Bytes shorter = request(1);
    shorter.pop_back();
    // 31 bytes are refused rather than padded to 32.
    EXPECT_EQ(transport.write(shorter).error(), PeripheralError::invalidValue);
    // A hidraw write takes its first byte as the report number. This report begins with 0x01 but
    // has no id, so a zero has to go in front of it, or the 0x01 would be read as report 1.
    ASSERT_TRUE(transport.write(request(7)).has_value());
    // Without report ids the device gets report 0 with the whole buffer, and its echo is queued.
    EXPECT_EQ(usb->outputs(), (std::vector{std::pair{std::uint8_t{0}, request(7)}}));
    EXPECT_EQ(transport.receive(Seconds(5)), request(7));
}

TEST(ReportChannel, WithReportIdsSendsTheReportAsItIsAndFailsAfterClosing) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    auto device = std::make_shared<ReportDevice>(usbNode(
        profileVendor, 0x100, 1, {1}, collection(profileChannelOf, {output(5, 19), input(5, 19)})));
    const HidNode node = backend->plug(device);
    auto opened = ReportChannel::open(*backend, node, numberedFormat, ".test.reports");
    ASSERT_TRUE(opened.has_value());
    // Hides the constant of the same name for the rest of the test; below this line the name means
    // the opened channel.
    ReportChannel& profileChannelOf = **opened;

    Bytes other(20, 0);
    other[0] = 6;
    // The length of 20 is right, so it is the id 6, not in the format, that gets this report
    // refused.
    EXPECT_EQ(profileChannelOf.write(other).error(), PeripheralError::invalidValue);
    Bytes report(20, 0xAB);
    report[0] = 5;
    ASSERT_TRUE(profileChannelOf.write(report).has_value());
    EXPECT_EQ(device->outputs(), (std::vector{std::pair{std::uint8_t{5}, report}}));
    // Takes the echo out of the inbox, so that what is received after closing can only be the
    // report sent below.
    ASSERT_EQ(profileChannelOf.receive(Seconds(5)), report);

    // The reader hands the echo above to observers after queueing it, so a new observer may
    // still hear the echo as well as the report sent next.
    Observed observed(profileChannelOf);
    device->sendInput(report);
    ASSERT_TRUE(eventually([&] { return observed.count >= 1; }));
    profileChannelOf.close();
    // Reports queued before closing can still be taken; nothing is written any more.
    EXPECT_EQ(profileChannelOf.receive(Seconds(0)), report);
    EXPECT_EQ(profileChannelOf.write(report).error(), PeripheralError::transport);
    EXPECT_EQ(device->outputs().size(), 1u);
}

// A result of asked is stored before the probe and replaced by its outcome. If a probe never
// finishes, asked stays behind and blocks the device from being probed again.
TEST(ProfileMonitor, ConfirmsEachRevisionOnceBeforeOpening) {
    const struct {
        const char* what;
        std::optional<ProtocolConfirmation> stored;
        // In the rows with a stored result this is the opposite of what that result leads to, or
        // an approval that must not count, so a probe run by mistake would change the outcome.
        bool answer;
        bool opens;
        int probes;
        std::vector<ProtocolConfirmation> history;
    } rows[] = {
        {"new revision, confirmed",
         std::nullopt,
         true,
         true,
         1,
         {ProtocolConfirmation::asked, ProtocolConfirmation::confirmed}},
        {"new revision, denied",
         std::nullopt,
         false,
         false,
         1,
         {ProtocolConfirmation::asked, ProtocolConfirmation::denied}},
        {"confirmed earlier", ProtocolConfirmation::confirmed, false, true, 0, {}},
        {"denied earlier", ProtocolConfirmation::denied, true, false, 0, {}},
        {"a probe that never finished", ProtocolConfirmation::asked, true, false, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProfileMonitorFixture f(true, row.answer);
        const auto device = f.plug(0x100);
        const auto listed = f.listed();
        ASSERT_EQ(listed.size(), 1u);
        if (row.stored) {
            // Has to equal the key the monitor builds for this node in all its parts, or the
            // stored result would not be found and a probe would run.
            const ConfirmationKey key{"via", ProductID{profileVendor, listed[0].productID}, "0"};
            ASSERT_TRUE(f.confirmations->setConfirmation(*row.stored, key));
        }
        // Taken after the stored result is put in place, so that only entries added by the opening
        // itself are compared.
        const auto history = f.confirmations->history().size();
        const auto opened = f.source->peripheral(listed[0]);
        EXPECT_EQ(opened.has_value(), row.opens);
        if (!row.opens) {
            EXPECT_EQ(HIDError::from(opened.error()), HIDError::unconfirmed());
        }
        EXPECT_EQ(f.probes, row.probes);
        const auto after = f.confirmations->history();
        EXPECT_EQ(std::vector(after.begin() + static_cast<std::ptrdiff_t>(history), after.end()),
                  row.history);
        // Nothing is written to a device that was not probed.
        if (row.probes == 0) {
            EXPECT_TRUE(device->outputs().empty());
        }
        if (!row.opens) {
            // A refused device must not stay open: whatever was opened for the probe is closed
            // again. Where no probe ran, both counts may be zero.
            EXPECT_EQ(f.counting->counts().closes, f.counting->counts().opened.load());
        }
    }
}

TEST(ProfileMonitor, ABluetoothLowEnergyInterfaceOpensWithoutConfirmation) {
    // A confirm test is present and would say yes, so zero probes show that it was skipped, not
    // that there was none.
    ProfileMonitorFixture f(false, true);
    const auto device = f.plug(0x100, numbered, true);
    const auto listed = f.listed();
    ASSERT_EQ(listed.size(), 1u);
    const auto opened = f.open(listed[0]);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(f.probes, 0);
    EXPECT_TRUE(f.confirmations->history().empty());
    EXPECT_EQ(opened->format, numberedFormat);
    // Input on this channel is noticed by a changed value, so callers must know that a repeated
    // reply cannot be seen.
    EXPECT_TRUE(opened->transport->repeatsLastInput());
    EXPECT_EQ(opened->transport->connection(), Connection::bluetooth);
    // The channel opens on first use, and closes when its candidate leaves.
    Bytes report(20, 0);
    report[0] = 5;
    ASSERT_TRUE(opened->transport->write(report).has_value());
    EXPECT_EQ(f.counting->counts().opened, 1);
    f.backend->unplug(f.names[device.get()]);
    EXPECT_TRUE(f.listed().empty());
    EXPECT_EQ(f.counting->counts().closes, 1);
}
