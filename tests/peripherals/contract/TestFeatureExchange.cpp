/*
 * Checks the exchange of feature reports with a device and the events that go with it. A
 * FeatureFormat lists report ids with their lengths; a FeatureExchange refuses anything else
 * before it reaches the transport and turns transport errors into one code. BoundedFeatures wraps
 * a transport with limits of its own and passes inner errors on. For events the exchange checks
 * permission, opens a channel through the event source and closes it when the listening body or
 * the notices object ends.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/BoundedFeatures.h"
#include "peripherals/contract/FeatureExchange.h"
#include "tests/support/FakeEventDoor.h"
#include "tests/support/FakeFeatureTransport.h"

using namespace cobaltine;
using namespace std::chrono_literals;
using Call = FakeFeatureTransport::Call;
using Reports = std::map<std::uint8_t, int>;

namespace {

Bytes featureReport(std::uint8_t id, std::size_t length, std::uint8_t fill = 0) {
    // The fill covers the whole report and the id then replaces byte 0. The check keeps a length
    // of 0 from writing into an empty vector.
    Bytes r(length, fill);
    if (!r.empty()) r[0] = id;
    return r;
}

const SystemError ioError{.domain = "hid", .name = "io", .code = 5, .isLasting = false};

class FeatureExchangeTest : public ::testing::Test {
  protected:
    // Has to be declared before exchange: members are initialised in this order, and exchange is
    // built from this pointer. The tests keep using it to set failures and read the call log.
    std::shared_ptr<FakeFeatureTransport> transport = std::make_shared<FakeFeatureTransport>();
    FeatureExchange exchange{transport, FeatureFormat(Reports{{0x05, 64}, {0x06, 8}})};
};

}  // namespace

TEST(FeatureFormat, AcceptsOnlyTheListedLengthOfTheReportID) {
    const FeatureFormat format(Reports{{0x05, 64}});
    EXPECT_TRUE(format.accepts(featureReport(0x05, 64)));
    EXPECT_FALSE(format.accepts(featureReport(0x05, 63)));
    EXPECT_FALSE(format.accepts(featureReport(0x05, 65)));
    EXPECT_FALSE(format.accepts(featureReport(0x06, 64)));
    EXPECT_FALSE(format.accepts(Bytes{}));
}

TEST(FeatureFormatDeathTest, RequirementsGuardTheCatalogue) {
    EXPECT_DEATH(FeatureFormat(Reports{}), "needs a report");
    // In HID, id 0 stands for reports without a number, so it cannot name a listed one. Lengths
    // include the id byte, so a length of 1 would carry nothing.
    EXPECT_DEATH(FeatureFormat(Reports{{0x00, 8}}), "report id 0");
    EXPECT_DEATH(FeatureFormat(Reports{{0x01, 1}}), "more than its id byte");
}

TEST_F(FeatureExchangeTest, SendAndReadUseOnlyListedReports) {
    EXPECT_EQ(exchange.send(featureReport(0x05, 64, 0x11)), ok());
    // The fake returns what was sent before, so the read has to use the same id and the full
    // listed length.
    EXPECT_EQ(exchange.read(0x05), featureReport(0x05, 64, 0x11));
    EXPECT_EQ(exchange.send(featureReport(0x05, 63)), fail(PeripheralError::invalidValue));
    EXPECT_EQ(exchange.send(Bytes{}), fail(PeripheralError::invalidValue));
    EXPECT_EQ(exchange.read(0x07), fail(PeripheralError::invalidValue));
    // Reads ask for the listed length; refused reports never reach the transport.
    EXPECT_EQ(transport->calls(),
              (std::vector<Call>{{true, 0x05, 64, featureReport(0x05, 64, 0x11)},
                                 {false, 0x05, 64, {}}}));
}

TEST_F(FeatureExchangeTest, EveryTransportFailureBecomesTransport) {
    // The errors come from three sources: the system, another PeripheralError and the refusal of
    // BoundedFeatures. Callers see the same code for each.
    for (const AnyError& error : {AnyError{ioError}, AnyError{PeripheralError::notSupported},
                                  AnyError{BoundedFeatures::refused()}}) {
        transport->failAll(error);
        EXPECT_EQ(exchange.send(featureReport(0x06, 8)), fail(PeripheralError::transport));
        EXPECT_EQ(exchange.read(0x06), fail(PeripheralError::transport));
        // The request fails at its write, so the three attempts do not turn the failure into a
        // timeout.
        EXPECT_EQ(
            exchange.request(featureReport(0x06, 8), 3, nullptr, [](ByteView) { return true; }),
            fail(PeripheralError::transport));
    }
}

TEST_F(FeatureExchangeTest, RequestPollsUpToItsAttemptsWithPausesBetweenReads) {
    struct Row {
        int attempts;
        int acceptedRead;  // the read isReply accepts first; 0 for none
        int reads, pauses;
        bool succeeds;
    };
    // Pauses fall between reads only: three rejected reads make two pauses, and acceptance on read
    // 2 stops after one. Zero attempts still write the request, but read nothing and end in a
    // timeout.
    const Row rows[] = {
        {1, 1, 1, 0, true}, {1, 0, 1, 0, false}, {3, 0, 3, 2, false},
        {3, 2, 2, 1, true}, {3, 3, 3, 2, true},  {0, 1, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "attempts " << row.attempts << ", accepted read " << row.acceptedRead);
        // Each row needs its own transport, because the last check expects the first logged call
        // to be this row's write.
        auto fresh = std::make_shared<FakeFeatureTransport>();
        FeatureExchange polled(fresh, FeatureFormat(Reports{{0x06, 8}}));
        int reads = 0;
        int pauses = 0;
        fresh->onFeature([&](std::uint8_t id, int length) -> AnyResult<Bytes> {
            ++reads;
            Bytes r = featureReport(id, static_cast<std::size_t>(length));
            // Byte 1 carries the number of the read, which isReply compares with acceptedRead.
            // Counting starts at 1, so an acceptedRead of 0 matches no read.
            r[1] = static_cast<std::uint8_t>(reads);
            return r;
        });
        const auto result = polled.request(
            featureReport(0x06, 8), row.attempts, [&] { ++pauses; },
            [&](ByteView r) { return r[1] == row.acceptedRead; });
        EXPECT_EQ(result.has_value(), row.succeeds);
        if (!row.succeeds) {
            EXPECT_EQ(result, fail(PeripheralError::timeout));
        }
        EXPECT_EQ(reads, row.reads);
        EXPECT_EQ(pauses, row.pauses);
        EXPECT_EQ(fresh->calls().front(), (Call{true, 0x06, 8, featureReport(0x06, 8)}));
    }
}

TEST_F(FeatureExchangeTest, RequestOutsideTheFormatWritesNothing) {
    int pauses = 0;
    // Nine bytes are one more than listed for 0x06. The length is checked before the write, so
    // there is neither a call nor a pause, even with an isReply that accepts anything.
    EXPECT_EQ(exchange.request(
                  featureReport(0x06, 9), 3, [&] { ++pauses; }, [](ByteView) { return true; }),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(transport->calls().empty());
    EXPECT_EQ(pauses, 0);
}

TEST(FeatureExchangeDeathTest, NegativeAttemptsAreAProgrammingError) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    FeatureExchange exchange(transport, FeatureFormat(Reports{{0x06, 8}}));
    // A negative count stops the program instead of returning an error, whereas 0 is allowed and
    // times out. The expected message shows that attempts are checked before the null isReply
    // matters.
    EXPECT_DEATH((void)exchange.request(featureReport(0x06, 8), -1, nullptr, nullptr), "attempts");
}

TEST(FeatureExchangeEvents, MissingPermissionComesFromRequiresThenTheEventSource) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    const FeatureFormat format(Reports{{0x06, 8}});
    auto door = std::make_shared<FakeEventDoor>();
    const auto needs = [] { return std::optional{SystemPermission::inputMonitoring}; };
    const auto needsNothing = [] { return std::optional<SystemPermission>{}; };

    EXPECT_EQ(FeatureExchange(transport, format).missing(), std::nullopt);
    EXPECT_FALSE(FeatureExchange(transport, format).hasEvents());
    // The requirement counts even when there is no event source.
    EXPECT_EQ(FeatureExchange(transport, format, std::nullopt, needs).missing(),
              SystemPermission::inputMonitoring);
    EXPECT_EQ(FeatureExchange(transport, format, door->source(), needsNothing).missing(),
              std::nullopt);
    door->setMissing(SystemPermission::inputMonitoring);
    // needsNothing settles the first check, so the permission reported here can only come from the
    // door. hasEvents stays true: it tells that a source exists, not that it may be used now.
    const FeatureExchange withEvents(transport, format, door->source(), needsNothing);
    EXPECT_TRUE(withEvents.hasEvents());
    EXPECT_EQ(withEvents.missing(), SystemPermission::inputMonitoring);
}

TEST(FeatureExchangeEvents, ListeningOpensAQueuedChannelAndAlwaysClosesIt) {
    auto door = std::make_shared<FakeEventDoor>();
    door->onOpen([](FakeEventTransport& channel) {
        channel.arrive(Bytes{0x03, 0x00}, 0.1s);  // not the awaited event
        channel.arrive(Bytes{0x03, 0x01}, 0.2s);
    });
    // The exchange uses the door's clock, so the arrivals above and the deadlines below run on the
    // same simulated time.
    FeatureExchange exchange(std::make_shared<FakeFeatureTransport>(),
                             FeatureFormat(Reports{{0x06, 8}}), door->source(), {}, door->clock());

    const auto heard = exchange.listening([](EventListener& listener) {
        return listener.await(1s, [](ByteView r) { return r[1] == 0x01; });
    });
    EXPECT_EQ(heard, (Bytes{0x03, 0x01}));
    // An error returned by the body reaches the caller unchanged.
    const auto failed = exchange.listening(
        [](EventListener&) -> Result<int> { return fail(PeripheralError::unverified); });
    EXPECT_EQ(failed, fail(PeripheralError::unverified));
    // The deadline of 0.05 s passes before the first arrival at 0.1 s.
    const auto silent = exchange.listening([](EventListener& listener) {
        return listener.await(0.05s, [](ByteView r) { return r[1] == 0x01; });
    });
    EXPECT_EQ(silent, fail(PeripheralError::timeout));

    // Three calls open three channels, so none is reused. Success, an error from the body and a
    // timeout each leave their channel closed.
    ASSERT_EQ(door->opened().size(), 3u);
    for (const auto& channel : door->opened()) {
        EXPECT_EQ(channel->delivery(), EventDelivery::queued);
        EXPECT_TRUE(channel->isClosed());
    }
}

TEST(FeatureExchangeEvents, ListeningRefusedWithoutSourceOrPermission) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    const FeatureFormat format(Reports{{0x06, 8}});
    // Counts runs of the body, which must stay at 0 as long as no channel could be opened.
    int ran = 0;
    auto body = [&](EventListener&) -> Status {
        ++ran;
        return ok();
    };
    FeatureExchange noSource(transport, format);
    EXPECT_EQ(noSource.listening(body), fail(PeripheralError::notSupported));

    auto door = std::make_shared<FakeEventDoor>();
    FeatureExchange exchange(transport, format, door->source());
    // Set after the exchange was built, so the permission is looked up on each call and not
    // remembered from construction.
    door->setMissing(SystemPermission::inputMonitoring);
    EXPECT_EQ(exchange.listening(body), fail(PeripheralError::notSupported));
    door->setMissing(std::nullopt);
    door->failOpening(PeripheralError::busy);
    // An opening error keeps its own code, while a missing source and a missing permission both
    // read as notSupported.
    EXPECT_EQ(exchange.listening(body), fail(PeripheralError::busy));
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(door->opened().empty());
}

TEST(FeatureExchangeEvents, NoticesStreamPushedReportsAndCloseTheChannelAtTheEnd) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    const FeatureFormat format(Reports{{0x06, 8}});
    EXPECT_FALSE(FeatureExchange(transport, format).notices());

    auto door = std::make_shared<FakeEventDoor>();
    FeatureExchange exchange(transport, format, door->source());
    door->setMissing(SystemPermission::inputMonitoring);
    // The obstacles are those of listening, but here the result is just empty and gives no reason.
    EXPECT_FALSE(exchange.notices());
    door->setMissing(std::nullopt);
    door->failOpening(PeripheralError::transport);
    EXPECT_FALSE(exchange.notices());
    // Clearing the failure lets the same exchange open a channel, so earlier refusals leave no
    // lasting mark.
    door->failOpening(std::nullopt);

    auto notices = exchange.notices();
    ASSERT_TRUE(notices);
    ASSERT_EQ(door->opened().size(), 1u);
    const auto channel = door->opened().front();
    // Notices ask for pushed delivery, whereas listening asks for queued.
    EXPECT_EQ(channel->delivery(), EventDelivery::pushed);
    // Eighteen reports numbered 0 to 17 exceed the buffer of 16, so 0 and 1 are dropped. poll()
    // hands out the oldest one left, number 2.
    for (std::uint8_t i = 0; i < 18; ++i)
        channel->arrive(Bytes{0x03, i});
    EXPECT_EQ(notices->poll(), (Bytes{0x03, 2}));  // the newest 16 are kept
    EXPECT_FALSE(channel->isClosed());
    // Destroying the notices closes the channel. The test still holds a pointer to it, so the
    // closing does not depend on the last reference going away.
    notices.reset();
    EXPECT_TRUE(channel->isClosed());
}

TEST(BoundedFeatures, OnlyListedReportsReachTheDevice) {
    auto inner = std::make_shared<FakeFeatureTransport>();
    // Stored in the fake directly, so it does not show up in the call log compared below.
    inner->store(featureReport(0x06, 32, 0x66));
    BoundedFeatures bounded(inner, {{0x06, 32}});
    const AnyError isRefused{BoundedFeatures::refused()};

    // Reads may ask for less than the listed 32 bytes, as with 20 here, but not for more.
    EXPECT_EQ(bounded.feature(0x06, 20), featureReport(0x06, 20, 0x66));
    EXPECT_EQ(bounded.feature(0x06, 32), featureReport(0x06, 32, 0x66));
    EXPECT_EQ(bounded.feature(0x06, 33), std::unexpected(isRefused));
    EXPECT_EQ(bounded.feature(0x07, 2), std::unexpected(isRefused));
    EXPECT_EQ(bounded.setFeature(featureReport(0x06, 32, 0x01)), AnyStatus{});
    // Writes have to match the listed length exactly, so a short report is refused just like a
    // long one.
    EXPECT_EQ(bounded.setFeature(featureReport(0x06, 31)), std::unexpected(isRefused));
    EXPECT_EQ(bounded.setFeature(featureReport(0x06, 33)), std::unexpected(isRefused));
    EXPECT_EQ(bounded.setFeature(featureReport(0x07, 32)), std::unexpected(isRefused));
    EXPECT_EQ(bounded.setFeature(Bytes{}), std::unexpected(isRefused));
    // Refused accesses never touched the device.
    EXPECT_EQ(inner->calls(), (std::vector<Call>{{false, 0x06, 20, {}},
                                                 {false, 0x06, 32, {}},
                                                 {true, 0x06, 32, featureReport(0x06, 32, 0x01)}}));

    // The inner transport's own failures pass through unchanged.
    inner->failAll(ioError);
    EXPECT_EQ(bounded.feature(0x06, 8), std::unexpected(AnyError{ioError}));
    EXPECT_EQ(bounded.setFeature(featureReport(0x06, 32)), std::unexpected(AnyError{ioError}));
}
