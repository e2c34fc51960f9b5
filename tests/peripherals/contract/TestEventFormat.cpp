/*
 * Checks which event reports a format accepts and how a listener waits for one. A format describes
 * either one unnumbered report by length and field values, or numbered reports by id and length.
 * The listener and its channel share a fake clock, so waiting takes simulated time and can be
 * measured exactly.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/EventListener.h"
#include "tests/support/FakeEventTransport.h"

using namespace cobaltine;
using namespace std::chrono_literals;

namespace {

Bytes report(std::initializer_list<std::uint8_t> head, std::size_t length) {
    // resize pads with zeros, but it would also cut a head longer than length.
    Bytes r(head);
    r.resize(length, 0x00);
    return r;
}

constexpr HIDUsage channel{0xFF00, 0x02};

}  // namespace

TEST(EventFormat, UnnumberedReportIsRecognisedByItsFields) {
    const EventFormat format(channel, 8, {{0, {0x01}}});
    EXPECT_EQ(format.reports(), (std::map<std::uint8_t, int>{{EventFormat::unnumbered, 8}}));
    EXPECT_TRUE(format.accepts(report({0x01}, 8)));
    EXPECT_FALSE(format.accepts(report({0x02}, 8)));
    EXPECT_FALSE(format.accepts(report({0x01}, 7)));
    EXPECT_FALSE(format.accepts(report({0x01}, 9)));
    EXPECT_FALSE(format.accepts(Bytes{}));

    // The bytes of a field are alternatives for one position, not a sequence: offset 0 may hold
    // 0x01 or 0x02. Every field has to match, so 0xAB at offset 3 fails.
    const EventFormat twoFields(channel, 4, {{0, {0x01, 0x02}}, {3, {0xAA}}});
    EXPECT_TRUE(twoFields.accepts(Bytes{0x02, 0x00, 0x00, 0xAA}));
    EXPECT_FALSE(twoFields.accepts(Bytes{0x02, 0x00, 0x00, 0xAB}));
}

TEST(EventFormat, NumberedReportsNeedTheirIDAndLength) {
    const EventFormat format(channel, {{0x03, 16}, {0x04, 2}});
    EXPECT_TRUE(format.accepts(report({0x03}, 16)));
    EXPECT_TRUE(format.accepts(report({0x04}, 2)));
    // Lengths belong to their ids: 2 bytes fit 0x04 but not 0x03.
    EXPECT_FALSE(format.accepts(report({0x03}, 2)));
    EXPECT_FALSE(format.accepts(report({0x05}, 16)));
    EXPECT_FALSE(format.accepts(Bytes{}));
}

TEST(EventFormatDeathTest, RequirementsGuardTheCatalogue) {
    using Reports = std::map<std::uint8_t, int>;
    EXPECT_DEATH(EventFormat({0xFEFF, 1}, Reports{{1, 8}}), "vendor page");
    EXPECT_DEATH(EventFormat(channel, Reports{}), "needs a report");
    EXPECT_DEATH(EventFormat(channel, Reports{{0, 8}}), "cannot use id 0");
    // The length includes the id byte, so 1 would leave no content.
    EXPECT_DEATH(EventFormat(channel, Reports{{1, 1}}), "more than its id byte");
    EXPECT_DEATH(EventFormat({0x0C, 1}, 8, {{0, {1}}}), "vendor page");
    EXPECT_DEATH(EventFormat(channel, 1, {{0, {1}}}), "more than one byte");
    EXPECT_DEATH(EventFormat(channel, 8, {}), "needs a field");
    // One field has to sit at offset 0, and offsets end at length - 1, so 8 is already outside 8
    // bytes.
    EXPECT_DEATH(EventFormat(channel, 8, {{1, {1}}}), "offset 0");
    EXPECT_DEATH(EventFormat(channel, 8, {{0, {1}}, {8, {1}}}), "outside the report");
    EXPECT_DEATH(EventFormat(channel, 8, {{0, {}}}), "allowed value");
}

TEST(EventListener, AwaitsTheFirstMatchingReportBeforeTheDeadline) {
    const auto clock = std::make_shared<FakeClock>();
    const auto channel = std::make_shared<FakeEventTransport>(EventDelivery::queued, clock);
    EventListener listener(channel, clock);
    const auto isEvent = [](ByteView r) { return r[0] == 0x05; };

    channel->arrive(Bytes{0x04, 0x00}, 0.1s);
    channel->arrive(Bytes{0x05, 0x01}, 0.3s);
    EXPECT_EQ(listener.await(1s, isEvent), (Bytes{0x05, 0x01}));

    // Arrival times count from now, so this report comes 0.1 s after the deadline. The wait ends
    // after exactly 500 ms and not at the arrival.
    channel->arrive(Bytes{0x05, 0x02}, 0.6s);
    const auto start = clock->now();
    EXPECT_EQ(listener.await(0.5s, isEvent), fail(PeripheralError::timeout));
    EXPECT_EQ(clock->now() - start, std::chrono::nanoseconds(500ms));

    // A closed channel fails with transport instead of timeout, so callers can tell a lost channel
    // from a quiet one.
    channel->close();
    EXPECT_EQ(listener.await(1s, isEvent), fail(PeripheralError::transport));
}
