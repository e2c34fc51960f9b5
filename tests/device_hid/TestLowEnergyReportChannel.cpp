/*
 * Tests a report channel that gets its input by polling GET_REPORT and comparing values, on a
 * simulated Bluetooth LE node. The fixture plugs one device into a backend, puts a counting
 * wrapper between that backend and the channel, and records when each poll happens. Tests write a
 * report, drop the polls made so far with taken, then receive and compare the poll times, the
 * elapsed time and the number of openings. Because the clock is fake, the expected times are
 * exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/LowEnergyReportChannel.h"
#include "tests/support/FakeClock.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr HIDUsage channel{0xFF61, 0x01};
// The 20 bytes include the id byte, so the fixture's descriptor declares report 5 with 19 data
// bytes each way.
const ReportFormat format(20, {20}, {5});

Bytes value(std::uint8_t tag) {
    Bytes report(20, 0);
    report[0] = 5;
    report[1] = tag;
    return report;
}

// A channel on a Bluetooth LE node, on a fake clock whose sleeps only move the clock. The times
// of the device's GET_REPORT calls are recorded, from the start, in whole milliseconds.
struct LowEnergyReportChannelFixture {
    explicit LowEnergyReportChannelFixture(
        std::optional<SystemPermission> permission = std::nullopt) {
        device = std::make_shared<ReportDevice>(
            lowEnergyNode(0x1532, 0x100, collection(channel, {output(5, 19), input(5, 19)})));
        device->setInput(value(0));
        device->onGet = [this] {
            // The lock stays held while onPoll runs, so that hook must not call taken, which locks
            // the same non-recursive mutex.
            std::lock_guard guard(lock);
            polls.push_back(elapsed());
            if (onPoll) onPoll(polls.size());
        };
        const HidNode node = backend->plug(device);
        transport = std::make_unique<LowEnergyReportChannel>(
            counting, node, format, 5, permission, [this](SystemPermission) { return granted; },
            clock, [this](Seconds span) { clock->advance(span); });
    }

    long elapsed() const {
        return std::chrono::round<std::chrono::milliseconds>(clock->now() - start).count();
    }
    std::vector<long> taken() {
        std::lock_guard guard(lock);
        // Leaves the list empty, so the count given to onPoll starts again at 1 after each call.
        return std::exchange(polls, {});
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Initialised from clock, which therefore has to be declared first.
    const MonotonicClock::TimePoint start = clock->now();
    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<CountingBackend> counting = std::make_shared<CountingBackend>(backend);
    std::shared_ptr<ReportDevice> device;
    bool granted = false;
    std::mutex lock;
    std::vector<long> polls;
    std::function<void(std::size_t)> onPoll;  // called with the number of polls so far
    // Declared last so that it is destroyed first, while the clock, lock and flags its callbacks
    // use still exist.
    std::unique_ptr<LowEnergyReportChannel> transport;
};

}  // namespace

TEST(LowEnergyReportChannel, PollsWithDoublingPausesUntilTheDeadline) {
    const struct {
        double timeout;
        // Pauses run 4, 8, 16, 32, 64 and then stay at 64, which gives polls at 0, 4, 12, 28, 60,
        // 124 and 188. With a timeout of 100 the next poll after 60 would fall at 124, past the
        // deadline, so there is none. A timeout of zero still polls once.
        std::vector<long> polls;  // ms after the start
    } rows[] = {
        {0.1, {0, 4, 12, 28, 60}},
        {0.0, {0}},
        {0.2, {0, 4, 12, 28, 60, 124, 188}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timeout);
        LowEnergyReportChannelFixture f;
        // The first write takes the current value as seen; the device answers nothing new.
        ASSERT_TRUE(f.transport->write(value(1)).has_value());
        (void)f.taken();
        const long begun = f.elapsed();
        EXPECT_EQ(f.transport->receive(Seconds(row.timeout)).error(), PeripheralError::timeout);
        // The last pause is cut to what is left: after the poll at 60 the clock stops at exactly
        // 100, not at 124.
        EXPECT_EQ(f.elapsed() - begun, std::lround(row.timeout * 1000));
        EXPECT_EQ(f.taken(), row.polls);
    }
}

TEST(LowEnergyReportChannel, ReturnsTheFirstValueThatDiffersFromTheOneSeen) {
    LowEnergyReportChannelFixture f;
    // A first receive without a write returns the current value at once.
    EXPECT_EQ(f.transport->receive(Seconds(1)), value(0));
    EXPECT_EQ(f.taken().size(), 1u);

    // The reply comes after the third poll.
    f.onPoll = [&](std::size_t count) {
        // The hook runs before the device answers, so the third poll, at 12 ms, already carries
        // value 9 and no fourth poll follows.
        if (count == 3) f.device->setInput(value(9));
    };
    ASSERT_TRUE(f.transport->write(value(1)).has_value());
    (void)f.taken();
    EXPECT_EQ(f.transport->receive(Seconds(1)), value(9));
    EXPECT_EQ(f.taken(), (std::vector<long>{0, 4, 12}));
    f.onPoll = nullptr;

    // A reply equal to the previous one goes unnoticed.
    ASSERT_TRUE(f.transport->write(value(2)).has_value());
    // The device still holds value 9, which the last receive returned. A change is the only sign
    // of a reply here, and repeatsLastInput tells callers about that limit.
    EXPECT_EQ(f.transport->receive(Seconds(0.05)).error(), PeripheralError::timeout);
    EXPECT_TRUE(f.transport->repeatsLastInput());

    // Discarding takes the current value as seen.
    f.device->setInput(value(3));
    f.transport->discardPending();
    EXPECT_EQ(f.transport->receive(Seconds(0)).error(), PeripheralError::timeout);
}

TEST(LowEnergyReportChannel, RefusesReportsThatDoNotFit) {
    LowEnergyReportChannelFixture f;
    Bytes otherID = value(1);
    otherID[0] = 6;
    Bytes shorter = value(1);
    shorter.pop_back();
    // An empty report, a wrong id and 19 bytes instead of 20 are all refused before the node is
    // opened, as the zero count below shows.
    for (const Bytes& report : {Bytes{}, otherID, shorter})
        EXPECT_EQ(f.transport->write(report).error(), PeripheralError::invalidValue);
    EXPECT_TRUE(f.device->outputs().empty());
    EXPECT_EQ(f.counting->counts().opened, 0);
}

TEST(LowEnergyReportChannel, OpensOnUseAndAgainAfterClosing) {
    LowEnergyReportChannelFixture f;
    ASSERT_TRUE(f.transport->write(value(1)).has_value());
    ASSERT_TRUE(f.transport->write(value(2)).has_value());
    EXPECT_EQ(f.counting->counts().opened, 1);
    f.transport->close();
    EXPECT_EQ(f.counting->counts().closes, 1);
    // Discarding with nothing open opens nothing.
    f.transport->discardPending();
    EXPECT_EQ(f.counting->counts().opened, 1);
    // A closed channel is not finished: the next write opens the node a second time.
    ASSERT_TRUE(f.transport->write(value(3)).has_value());
    EXPECT_EQ(f.counting->counts().opened, 2);
    EXPECT_EQ(f.device->outputs().size(), 3u);
}

TEST(LowEnergyReportChannel, WithoutThePermissionNothingIsOpened) {
    LowEnergyReportChannelFixture f(SystemPermission::inputMonitoring);
    EXPECT_EQ(f.transport->write(value(1)).error(), PeripheralError::notSupported);
    EXPECT_EQ(f.transport->receive(Seconds(0)).error(), PeripheralError::notSupported);
    EXPECT_EQ(f.counting->counts().opened, 0);
    // The permission callback reads this flag at the time of the call, so the earlier refusal must
    // not be remembered.
    f.granted = true;
    EXPECT_TRUE(f.transport->write(value(1)).has_value());
}

TEST(LowEnergyReportChannel, AFailedOpeningFailsWithTransport) {
    LowEnergyReportChannelFixture f;
    f.backend->setFaults(f.backend->nodes().front().name, {.openRefused = EACCES});
    EXPECT_EQ(f.transport->write(value(1)).error(), PeripheralError::transport);
    EXPECT_EQ(f.transport->receive(Seconds(0)).error(), PeripheralError::transport);
}
