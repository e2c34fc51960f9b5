/*
 * Runs the link against a scripted transport and a fake clock, checking what it sends, how long it
 * waits and how it turns answers into results. Tests queue answers per request, call the link,
 * then compare the reports sent, the recorded pauses and the notes kept about refusals. An
 * unsynchronised link sends a sync before its first request, so expected reports include it unless
 * a test marks the link as synced. Reads are repeated on silence; writes are sent once and
 * followed by a pause.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/support/FakeReportTransport.h"
#include "turtle_beach_device/KoneLink.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using Kone::Request;

namespace {

// A scripted Kone Pro Air: each request (by its first two bytes) gets the answers queued for it,
// one per send; a request with nothing queued, or whose next answer is empty, is not answered.
// The sync request is answered done unless scripted.
class KoneLinkTest : public ::testing::Test {
  protected:
    using Key = std::pair<std::uint8_t, std::uint8_t>;

    KoneLinkTest() {
        transport->respond([this](ByteView written) {
            std::vector<FakeReportTransport::Arrival> arrivals;
            // Looking up a request that was never scripted creates an empty queue, which then
            // counts as nothing queued.
            auto& queued = script[{written[0], written[1]}];
            if (queued.empty()) {
                if (written[0] == 0x90 && written[1] == 0x00 && written[2] == 0x00)
                    arrivals.push_back({status(written, 0xAC, 0x00)});
                return arrivals;
            }
            // An empty entry is used up like any other, so it stands for one unanswered send and
            // the next send gets the entry after it.
            Bytes next = queued.front();
            queued.erase(queued.begin());
            if (!next.empty()) arrivals.push_back({std::move(next)});
            return arrivals;
        });
    }

    // Builds a status reply that echoes the request's first two bytes. Byte 5 is 0xAC for done and
    // 0x00 for a refusal, whose code goes in byte 6.
    static Bytes status(ByteView request, std::uint8_t done, std::uint8_t code) {
        Bytes reply(64, 0x00);
        reply[0] = request[0];
        reply[1] = request[1];
        reply[2] = 0x03;
        reply[3] = 0x00;
        reply[4] = 0xEC;
        reply[5] = done;
        reply[6] = code;
        return reply;
    }
    static Bytes refusal(const Request& request, std::uint8_t code) {
        return status(request.bytes(), 0x00, code);
    }
    // The payload starts after the four header bytes, so a 64-byte report carries at most 60 bytes
    // of data, and shorter payloads are followed by zeros.
    static Bytes data(const Request& request, Bytes payload) {
        Bytes reply(64, 0x00);
        reply[0] = request.bytes()[0];
        reply[1] = request.bytes()[1];
        std::copy(payload.begin(), payload.end(), reply.begin() + 4);
        return reply;
    }
    void queue(const Request& request, std::vector<Bytes> answers) {
        auto& queued = script[{request.bytes()[0], request.bytes()[1]}];
        queued.insert(queued.end(), answers.begin(), answers.end());
    }
    [[nodiscard]] double seconds() const {
        return std::chrono::duration<double>(clock->now().time_since_epoch()).count();
    }
    [[nodiscard]] std::vector<Bytes> sent() const { return transport->written(); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeReportTransport> transport = std::make_shared<FakeReportTransport>(clock);
    ReadingNotes readings;
    std::vector<Seconds> pauses;
    std::map<Key, std::vector<Bytes>> script;
    // Declared last because members are built in order and the link takes the transport, readings
    // and clock above it. Its pauses are recorded rather than slept, and do not move the fake
    // clock.
    KoneLink link{transport, readings, clock, [this](Seconds span) { pauses.push_back(span); }};
};

}  // namespace

TEST_F(KoneLinkTest, ReadIsSentThreeTimesAtMost) {
    const Request& battery = Request::battery();
    queue(battery, {{}, {}, data(battery, {0x55, 0x01})});
    const double start = seconds();
    const auto answered = link.read(battery);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->size(), 60U);
    EXPECT_EQ((*answered)[0], 0x55);
    EXPECT_EQ(sent(), (std::vector<Bytes>{Request::sync().bytes(), battery.bytes(), battery.bytes(),
                                          battery.bytes()}));
    // Two silent sends cost 0.5 s each; the third is answered at once.
    EXPECT_DOUBLE_EQ(seconds() - start, 1.0);
    EXPECT_TRUE(pauses.empty());

    // The fourth answer is there to show that it is not reached: the read gives up after three
    // sends, at 3 * 0.5 = 1.5 s.
    queue(battery, {{}, {}, {}, data(battery, {})});
    const double again = seconds();
    EXPECT_EQ(link.read(battery), fail(PeripheralError::timeout));
    EXPECT_DOUBLE_EQ(seconds() - again, 1.5);
    // Four reports from the first read, sync included, and three from this one, which needs no
    // further sync.
    EXPECT_EQ(sent().size(), 7U);
}

TEST_F(KoneLinkTest, WriteTimesOutAtOnceAfterItsPause) {
    // Skips the sync, so the write is the only report sent.
    link.setSynced(true);
    const Request select = *Request::select(3);
    queue(select, {{}});
    const double start = seconds();
    EXPECT_EQ(link.write(select), fail(PeripheralError::timeout));
    EXPECT_EQ(sent(), std::vector<Bytes>{select.bytes()});
    EXPECT_EQ(pauses, std::vector<Seconds>{Seconds{0.04}});
    // Only the single wait for an answer shows on the clock. A write is not repeated on silence,
    // as the one report sent confirms.
    EXPECT_DOUBLE_EQ(seconds() - start, 0.5);
}

TEST_F(KoneLinkTest, RefusalsAndNotes) {
    const Request& table = Request::table();
    queue(table, {refusal(table, 0x0D)});
    // Code 0x0D means the mouse is asleep, an ordinary state that leaves no note, unlike the
    // unexpected code 0x21 below.
    EXPECT_EQ(link.read(table), fail(PeripheralError::asleep));
    EXPECT_TRUE(readings.lines().empty());

    const Bytes refused = refusal(table, 0x21);
    queue(table, {refused});
    EXPECT_EQ(link.read(table), fail(PeripheralError::failure));
    ASSERT_EQ(readings.lines().size(), 1U);
    // Notes are keyed by the first 12 bytes of the request, which is what lets a later success
    // find and clear the note.
    const Bytes key(table.bytes().begin(), table.bytes().begin() + 12);
    EXPECT_EQ(readings.lines()[0],
              "note " + ReadingNotes::hex(key) + " -> refused 21 | " +
                  ReadingNotes::hex(ByteView(refused).first(ReadingNotes::shown)) + " \u2026");

    // The exchange hands the refusal back as an answer.
    queue(table, {refusal(table, 0x0E)});
    // read turns a refusal into an error, while exchange succeeds and carries the refusal inside
    // its answer, for callers that need the code.
    const auto answer = link.exchange(table);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, Request::Answer(std::unexpected(Kone::Refusal::refused(0x0E))));

    // A success clears the request's note.
    queue(table, {data(table, {1, 2, 3})});
    ASSERT_TRUE(link.read(table));
    EXPECT_TRUE(readings.lines().empty());
}

TEST_F(KoneLinkTest, SyncOnlyBeforeTheFirstRequest) {
    const Request& battery = Request::battery();
    queue(battery, {data(battery, {}), data(battery, {})});
    ASSERT_TRUE(link.read(battery));
    EXPECT_TRUE(link.isSynced());
    ASSERT_TRUE(link.read(battery));
    EXPECT_EQ(sent(),
              (std::vector<Bytes>{Request::sync().bytes(), battery.bytes(), battery.bytes()}));

    // Clearing the flag makes the next request sync again, so the fourth report is a sync.
    link.setSynced(false);
    queue(battery, {data(battery, {})});
    ASSERT_TRUE(link.read(battery));
    EXPECT_EQ(sent()[3], Request::sync().bytes());
}

TEST_F(KoneLinkTest, SyncRefusalsAndFailures) {
    const Request& battery = Request::battery();
    const Request& sync = Request::sync();

    // Asleep: no sync, no request.
    queue(sync, {refusal(sync, 0x0D)});
    // The battery request must not follow a sync that found the mouse asleep, and the link stays
    // unsynchronised so that the next call tries again.
    EXPECT_EQ(link.read(battery), fail(PeripheralError::asleep));
    EXPECT_FALSE(link.isSynced());
    EXPECT_EQ(sent(), std::vector<Bytes>{sync.bytes()});

    // Refused with 0x05: synchronised all the same, and not noted.
    queue(sync, {refusal(sync, 0x05)});
    queue(battery, {data(battery, {0x42})});
    EXPECT_EQ((*link.read(battery))[0], 0x42);
    EXPECT_TRUE(link.isSynced());
    EXPECT_TRUE(readings.lines().empty());

    // A transport failure is passed on at once, not repeated.
    transport->failWrites(PeripheralError::transport);
    EXPECT_EQ(link.read(battery), fail(PeripheralError::transport));
    transport->failWrites(std::nullopt);
    // Two syncs and one battery request; the failed write is not among them.
    EXPECT_EQ(sent().size(), 3U);
}

TEST_F(KoneLinkTest, WriteAnsweredDoneGivesEmptyData) {
    const Request select = *Request::select(3);
    // A data answer to a write is no answer: the status that follows is.
    transport->respond([&](ByteView written) {
        std::vector<FakeReportTransport::Arrival> arrivals;
        if (written[0] == 0x10) {
            // The data reply arrives first and the status 0.01 s later, so the link has to keep
            // listening past the first report to see the write done.
            arrivals.push_back({data(select, {0x03})});
            arrivals.push_back({status(written, 0xAC, 0x00), Seconds{0.01}});
        } else {
            arrivals.push_back({status(written, 0xAC, 0x00)});
        }
        return arrivals;
    });
    EXPECT_EQ(link.attempt(select), Bytes{});
    EXPECT_TRUE(link.write(select));
    // One pause for each of the two writes; the sync before the first adds none.
    EXPECT_EQ(pauses, (std::vector<Seconds>{Seconds{0.04}, Seconds{0.04}}));
    // A request of the other direction is refused before anything is sent.
    const auto before = sent().size();
    EXPECT_EQ(link.read(select), fail(PeripheralError::invalidValue));
    EXPECT_EQ(link.write(Request::battery()), fail(PeripheralError::invalidValue));
    EXPECT_EQ(sent().size(), before);
}
