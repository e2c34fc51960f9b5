/*
 * Exercises the request and reply cycle over a fake transport and a fake clock. A request is
 * checked against the report format, old input is discarded, the report is written once, and input
 * is then received until one report passes both the format and the caller's predicate or the time
 * is up. The tests script what arrives and when, then inspect the result and the transport's
 * record of writes and discards. The last test uses real threads to check that requests do not
 * overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "peripherals/contract/ReportExchange.h"
#include "tests/support/FakeReportTransport.h"

using namespace cobaltine;
using namespace std::chrono_literals;

namespace {

// Output and input reports of 8 bytes with id 0x10 or 0x11; input must start 10 FF or 11.
ReportFormat prefixed() {
    // The arguments are the output length, the accepted input lengths, the report ids and the
    // input prefixes.
    return ReportFormat(8, {8, 4}, {0x10, 0x11}, {{0x10, 0xFF}, {0x11}});
}

// Fills the head with zeros up to the length. The length can be chosen to build reports that break
// the format.
Bytes inputReport(std::initializer_list<std::uint8_t> head, std::size_t length = 8) {
    Bytes r(head);
    r.resize(length, 0x00);
    return r;
}

// Leaves the decision to the format alone, so a test that passes this sees the first report that
// fits.
bool anyReply(ByteView) {
    return true;
}

class ReportExchangeTest : public ::testing::Test {
  protected:
    // Members are initialised in the order of declaration: the transport needs the clock, and the
    // exchange needs both. The shared clock lets waits take simulated time.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeReportTransport> transport = std::make_shared<FakeReportTransport>(clock);
    ReportExchange exchange{transport, prefixed(), clock};
    const Bytes request = inputReport({0x10, 0x01});
    const Bytes reply = inputReport({0x10, 0xFF, 0x01});

    // The lambda holds its own copy of the arrivals, so the same script is played again for each
    // write.
    void replyWith(std::vector<FakeReportTransport::Arrival> arrivals) {
        transport->respond([arrivals](ByteView) { return arrivals; });
    }
};

}  // namespace

TEST_F(ReportExchangeTest, RequestOutsideTheFormatIsRefusedBeforeAnythingIsWritten) {
    replyWith({{reply}});
    // One byte too short, one too long, an unlisted id, and no bytes at all, where there is no id
    // to look at.
    for (const Bytes& misfit :
         {inputReport({0x10}, 7), inputReport({0x10}, 9), inputReport({0x12}), Bytes{}}) {
        EXPECT_EQ(exchange.request(misfit, 1s, anyReply), fail(PeripheralError::invalidValue));
    }
    EXPECT_TRUE(transport->written().empty());
    EXPECT_EQ(transport->discards(), 0);
}

TEST_F(ReportExchangeTest, InputQueuedBeforeTheRequestIsStale) {
    // This report fits the format and anyReply would accept it, so without the discard before the
    // write it would be returned in place of the reply.
    transport->arrive(inputReport({0x10, 0xFF, 0xAA}));
    replyWith({{reply, 0.1s}});
    EXPECT_EQ(exchange.request(request, 1s, anyReply), reply);
    EXPECT_EQ(transport->discards(), 1);
    EXPECT_EQ(transport->written(), std::vector<Bytes>{request});
}

TEST_F(ReportExchangeTest, UnrelatedReportsBeforeTheReplyAreIgnored) {
    const Bytes unrelated[] = {
        inputReport({0x10, 0xFF}, 6),     // a length the format does not list
        inputReport({0x12, 0xFF}),        // an id the format does not list
        inputReport({0x10, 0x00}),        // no prefix matches
        inputReport({0x11}, 4),           // fits the format, refused by isReply
        inputReport({0x10, 0xFF, 0x02}),  // fits the format, another request's reply
    };
    std::vector<FakeReportTransport::Arrival> arrivals;
    for (const Bytes& r : unrelated)
        arrivals.push_back({r, 0.01s});
    arrivals.push_back({reply, 0.02s});
    replyWith(arrivals);
    // Reading index 2 is within bounds because the predicate sees just reports that fit the
    // format, which are 4 or 8 bytes long.
    const auto isReply = [](ByteView r) { return r[0] == 0x10 && r[2] == 0x01; };
    EXPECT_EQ(exchange.request(request, 1s, isReply), reply);
}

TEST_F(ReportExchangeTest, TimeoutWhenNoAcceptableReplyComesInTime) {
    struct Row {
        std::vector<FakeReportTransport::Arrival> arrivals;
        std::optional<Bytes> result;
    };
    // In the last row unrelated reports come in during the wait. They must not restart the
    // timeout, or the reply scripted with 0.6 s could still be taken although the limit is 0.5 s.
    const Row rows[] = {
        {{}, std::nullopt},                // silence
        {{{reply, 0.49s}}, reply},         // just in time
        {{{reply, 0.51s}}, std::nullopt},  // too late
        {{{inputReport({0x12}), 0.2s}, {inputReport({0x12}), 0.4s}, {reply, 0.6s}}, std::nullopt},
    };
    for (const Row& row : rows) {
        replyWith(row.arrivals);
        const auto start = clock->now();
        const auto result = exchange.request(request, 0.5s, anyReply);
        if (row.result) {
            EXPECT_EQ(result, *row.result);
        } else {
            EXPECT_EQ(result, fail(PeripheralError::timeout));
            // The wait has to use up the whole timeout, no more and no less, which can be compared
            // exactly because the clock is simulated.
            EXPECT_EQ(clock->now() - start, std::chrono::nanoseconds(500ms));
        }
        transport->discardPending();
        clock->advance(1s);  // let late replies of this row arrive and drop them
        transport->discardPending();
    }
}

TEST_F(ReportExchangeTest, ZeroTimeoutWritesOnceAndReceivesNothing) {
    replyWith({{reply}});
    transport->failReceives(PeripheralError::asleep);  // a receive would show up as asleep
    EXPECT_EQ(exchange.request(request, 0s, anyReply), fail(PeripheralError::timeout));
    // A negative timeout behaves like zero: the request still goes out, which makes two writes in
    // total, and no receive is tried.
    EXPECT_EQ(exchange.request(request, -1s, anyReply), fail(PeripheralError::timeout));
    EXPECT_EQ(transport->written().size(), 2u);
}

TEST_F(ReportExchangeTest, TransportFailuresPassUnchanged) {
    transport->failWrites(PeripheralError::busy);
    EXPECT_EQ(exchange.request(request, 1s, anyReply), fail(PeripheralError::busy));
    // Lifts the write failure so that the second request gets as far as the receive.
    transport->failWrites(std::nullopt);
    transport->failReceives(PeripheralError::asleep);
    EXPECT_EQ(exchange.request(request, 1s, anyReply), fail(PeripheralError::asleep));
    EXPECT_EQ(transport->written().size(), 1u);  // written once, never again
}

TEST_F(ReportExchangeTest, OneRequestAtATime) {
    // The first request's device answers only after the second request has had time to start;
    // the exchange must not let the second write go out before the first reply is taken.
    std::mutex lock;
    // Both threads append here through the log function, which takes the lock.
    std::vector<std::string> events;
    std::atomic<int> writes{0};
    std::atomic<bool> secondStarted{false};
    auto log = [&](std::string event) {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
    };
    transport->respond([&](ByteView written) {
        const int n = ++writes;
        log("write " + std::to_string(written[1]));
        // Holds up just the first write, until the second thread has announced itself and had 20
        // ms to reach the exchange.
        if (n == 1) {
            while (!secondStarted)
                std::this_thread::yield();
            std::this_thread::sleep_for(20ms);
        }
        // Byte 1 of the request comes back as byte 2 of the reply, so each caller can tell that it
        // got its own answer.
        return std::vector<FakeReportTransport::Arrival>{{inputReport({0x10, 0xFF, written[1]})}};
    });
    auto run = [&](std::uint8_t n) {
        // The predicate logs the moment at which the reply is offered to the caller.
        const auto result = exchange.request(inputReport({0x10, n}), 1s, [&](ByteView r) {
            log("reply " + std::to_string(r[2]));
            return true;
        });
        EXPECT_EQ(result, inputReport({0x10, 0xFF, n}));
    };
    std::thread first(run, 1);
    // The second thread starts once the first request is inside its write, which fixes who goes
    // first.
    while (writes == 0)
        std::this_thread::yield();
    std::thread second([&] {
        secondStarted = true;
        run(2);
    });
    first.join();
    second.join();
    // If requests could overlap, "write 2" would stand before "reply 1".
    EXPECT_EQ(events, (std::vector<std::string>{"write 1", "reply 1", "write 2", "reply 2"}));
}
