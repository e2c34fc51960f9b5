/*
 * Sends commands through an exchange to the emulated mouse, or to a scripted transport where a
 * test needs replies the emulator does not give. The exchange numbers each request, writes it, and
 * assembles the notifications that carry the same id into one reply. Faults set on the device make
 * replies stale, split, refused or absent, and the tests then check the result, the requests that
 * went out, the time spent on the clock and the notes left about failed reads. Taking the requests
 * also empties the record, so each check sees those sent since the last one.
 */
#include <gtest/gtest.h>

#include "razer_device/BluetoothExchange.h"
#include "razer_protocol/BluetoothPayload.h"
#include "tests/razer_device/BluetoothMouseFixture.h"
#include "tests/support/FakeReportTransport.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using Noting = BluetoothExchange::Noting;
using Rejection = RazerBluetoothEmulator::Rejection;

namespace {

// The base is constructed first, so the device and the clock exist when the exchange is built from
// them. The notes stand above the exchange for the same reason, as members are constructed in the
// order of their declaration.
struct ExchangeFixture : BluetoothMouseFixture {
    ExchangeFixture() : exchange(device, clock, notes) {}

    // Measures on the clock the exchange was given, so the result is the time it waited there and
    // not the time the test took.
    Seconds elapsed(const std::function<void()>& run) const {
        const auto start = clock->now();
        run();
        return Seconds(clock->now() - start);
    }

    ReadingNotes notes;
    BluetoothExchange exchange;
};

const BluetoothCommand stages = BluetoothCommand::stages();
const BluetoothCommand setIdle = *BluetoothCommand::setIdleSeconds(600);

}  // namespace

TEST(BluetoothExchange, IdsStartAt0x31AndWrapAfter0xFFTo0x30) {
    ExchangeFixture f;
    // This is the id used last, not the next one, so the first request goes out as 0x31.
    EXPECT_EQ(f.exchange.id(), 0x30);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(f.exchange.send(BluetoothCommand::dpi(), Noting::noted));
    auto requests = f.takeRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].id, 0x31);
    EXPECT_EQ(requests[1].id, 0x32);
    EXPECT_EQ(requests[2].id, 0x33);

    while (f.exchange.id() != 0xFF)
        ASSERT_TRUE(f.exchange.send(BluetoothCommand::dpi(), Noting::quiet));
    // Drops the requests of the loop, leaving only the two after the wrap to be counted.
    f.takeRequests();
    // A failing request uses up its id too.
    f.device->setFaults({.isSilent = true});
    EXPECT_EQ(f.exchange.send(BluetoothCommand::dpi(), Noting::quiet).error(),
              PeripheralError::timeout);
    f.device->setFaults({});
    ASSERT_TRUE(f.exchange.send(BluetoothCommand::dpi(), Noting::quiet));
    requests = f.takeRequests();
    ASSERT_EQ(requests.size(), 2u);
    // 0xFF is followed by 0x30, which went to the request that timed out; the next one therefore
    // carries 0x31.
    EXPECT_EQ(requests[0].id, 0x30);
    EXPECT_EQ(requests[1].id, 0x31);
}

TEST(BluetoothExchange, RequestTravelsAsHeaderThenPiecesOfTwentyBytes) {
    ExchangeFixture f;
    const Bytes before = f.device->state().stages;
    const auto write = BluetoothCommand::setStages(*BluetoothPayload::stages(before), before);
    // The device refuses writes above 20 bytes, so the 38-byte list gets through only if it is cut
    // into 20 and 18. Since the list is the one the device holds already, its state has to come
    // out the same.
    ASSERT_TRUE(f.exchange.send(*write, Noting::noted));
    const auto requests = f.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, *write);
    EXPECT_EQ(f.device->state().stages, before);
}

TEST(BluetoothExchange, StaleAndSplitRepliesAreAssembled) {
    struct Case {
        const char* name;
        RazerBluetoothEmulator::Faults faults;
    };
    // The reply has to be put together by counting bytes, not notifications: at 3 bytes a piece
    // the 38-byte list takes 13 pieces, the last of them 2 bytes long.
    const Case cases[] = {
        {"stale header with an old id first", {.sendsStale = true}},
        {"one byte per notification", {.pieceLength = 1}},
        {"both", {.sendsStale = true, .pieceLength = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeFixture f;
        f.device->setFaults(c.faults);
        auto reply = f.exchange.send(stages, Noting::noted);
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, f.device->state().stages);
        // Skipping a stale header is part of a normal read and leaves no note.
        EXPECT_TRUE(f.notes.lines().empty());
    }
}

TEST(BluetoothExchange, BusyReadIsSentOnceMoreAfterTheDrainWithTheNextId) {
    ExchangeFixture f;
    f.device->setFaults({.rejected = {{stages.key, Rejection{.status = 0x01, .times = 1}}}});
    // Starting from a failure means the check below passes only if the send really assigned its
    // reply.
    Result<Bytes> reply = fail(PeripheralError::failure);
    const auto waited = f.elapsed([&] { reply = f.exchange.send(stages, Noting::noted); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, f.device->state().stages);
    // The wait is at least the drain time because the exchange lets leftovers of the busy answer
    // run out before it asks again.
    EXPECT_GE(waited, BluetoothExchange::drainTime);
    const auto requests = f.takeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].id, 0x31);
    EXPECT_EQ(requests[1].id, 0x32);
    // The success cleared the note the busy answer left.
    EXPECT_TRUE(f.notes.lines().empty());

    // Busy twice: the second answer is the result.
    f.device->setFaults({.rejected = {{stages.key, Rejection{.status = 0x01, .times = 2}}}});
    EXPECT_EQ(f.exchange.send(stages, Noting::noted).error(), PeripheralError::busy);
    // Two requests and not three: a read is repeated once, however often the device says it is
    // busy.
    EXPECT_EQ(f.takeRequests().size(), 2u);
}

TEST(BluetoothExchange, BusyWriteFailsAtOnce) {
    ExchangeFixture f;
    f.device->setFaults({.rejected = {{setIdle.key, Rejection{.status = 0x01, .times = 1}}}});
    EXPECT_EQ(f.exchange.send(setIdle, Noting::noted).error(), PeripheralError::busy);
    EXPECT_EQ(f.takeRequests().size(), 1u);
    // 300 is the value the device started with, so the refused 600 was not stored.
    EXPECT_EQ(f.device->state().idleSeconds, 300);
    EXPECT_TRUE(f.notes.lines().empty());  // writes are never noted
}

TEST(BluetoothExchange, RejectionsMapToErrorsAndProbeTakesRefusalsAsAbsent) {
    struct Case {
        std::uint8_t status;
        PeripheralError error;
        bool probeGivesNoValue;
        const char* note;
    };
    // A note gives the command, the outcome and the raw reply header. The busy line shows id 32
    // and not 31 because the read was sent a second time and the later answer is the one noted.
    // Busy also says nothing about whether the command exists, so there the probe returns the
    // error instead of an empty value.
    const Case cases[] = {
        {0x05, PeripheralError::notSupported, true,
         "note 0B 84 01 00 -> status 05 | 31 00 00 00 00 00 00 05"},
        {0x03, PeripheralError::failure, true,
         "note 0B 84 01 00 -> status 03 | 31 00 00 00 00 00 00 03"},
        {0x7F, PeripheralError::failure, true,
         "note 0B 84 01 00 -> status 7F | 31 00 00 00 00 00 00 7F"},
        {0x01, PeripheralError::busy, false,
         "note 0B 84 01 00 -> status 01 | 32 00 00 00 00 00 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ExchangeFixture f;
        // With no count given, the device goes on refusing, which the repeated busy read and the
        // second send below rely on.
        f.device->setFaults({.rejected = {{stages.key, Rejection{.status = c.status}}}});
        auto probed = f.exchange.probe(stages);
        if (c.probeGivesNoValue) {
            ASSERT_TRUE(probed);
            EXPECT_EQ(*probed, std::nullopt);
        } else {
            EXPECT_EQ(probed.error(), c.error);
        }
        EXPECT_EQ(f.notes.lines(), std::vector<std::string>{c.note});
        // A plain send reports the refusal as an error even where the probe took it for an absent
        // value.
        EXPECT_EQ(f.exchange.send(stages, Noting::quiet).error(), c.error);
    }
}

TEST(BluetoothExchange, RejectedPayloadIsDrainedBeforeTheNextRequest) {
    ExchangeFixture f;
    f.device->setFaults(
        {.rejected = {{stages.key, Rejection{.status = 0x03, .times = 1, .trailing = 45}}},
         .pieceLength = 20});
    EXPECT_EQ(f.exchange.send(stages, Noting::noted).error(), PeripheralError::failure);
    EXPECT_EQ(f.device->pending(), 0u);
    ASSERT_TRUE(f.exchange.send(stages, Noting::noted));
}

TEST(BluetoothExchange, DrainOfBytesThatNeverComeEndsAfterPointFifteenSeconds) {
    ReadingNotes notes;
    auto transport = std::make_shared<FakeReportTransport>();
    BluetoothExchange exchange(transport, transport->clock(), notes);
    transport->respond([](ByteView written) {
        // Only the header write is answered. The reply promises 40 bytes in byte 1 but 20 follow,
        // so the drain waits for the rest until its time is up.
        if (written.size() != BluetoothCommand::headerLength)
            return std::vector<FakeReportTransport::Arrival>{};
        return std::vector<FakeReportTransport::Arrival>{
            {Bytes{written[0], 40, 0, 0, 0, 0, 0, 0x03}}, {Bytes(20, 0xEE)}};
    });
    const auto start = transport->clock()->now();
    EXPECT_EQ(exchange.send(stages, Noting::noted).error(), PeripheralError::failure);
    EXPECT_DOUBLE_EQ(Seconds(transport->clock()->now() - start).count(),
                     BluetoothExchange::drainTime.count());
}

TEST(BluetoothExchange, SilenceTimesOutAfterTwoAndAHalfSecondsAndNotesOnlyNotedReads) {
    ExchangeFixture f;
    f.device->setFaults({.isSilent = true});
    Result<Bytes> reply;
    const auto waited = f.elapsed([&] { reply = f.exchange.send(stages, Noting::quiet); });
    EXPECT_EQ(reply.error(), PeripheralError::timeout);
    EXPECT_DOUBLE_EQ(waited.count(), BluetoothExchange::replyTimeout.count());
    EXPECT_TRUE(f.notes.lines().empty());
    // This is a write, so it leaves no note although noting was asked for.
    EXPECT_EQ(f.exchange.send(setIdle, Noting::noted).error(), PeripheralError::timeout);
    EXPECT_TRUE(f.notes.lines().empty());

    // A stale header arrived before the silence: it is kept as the raw reply of the note.
    f.device->setFaults({.isSilent = true, .sendsStale = true});
    EXPECT_EQ(f.exchange.probe(stages).error(), PeripheralError::timeout);
    // The two sends before used 0x31 and 0x32, so the probe goes out as 0x33 and the stale header
    // carries the id before it. Its status 02 means success, yet the differing id keeps it from
    // being taken as the answer.
    EXPECT_EQ(f.notes.lines(),
              std::vector<std::string>{"note 0B 84 01 00 -> timeout | 32 00 00 00 00 00 00 02"});
    f.device->setFaults({});
    // A later success of the same read clears its note.
    ASSERT_TRUE(f.exchange.probe(stages));
    EXPECT_TRUE(f.notes.lines().empty());
}

TEST(BluetoothExchange, TransportErrorsPassThroughAndReadsNoteTheirName) {
    ReadingNotes notes;
    auto transport = std::make_shared<FakeReportTransport>();
    BluetoothExchange exchange(transport, transport->clock(), notes);

    transport->failWrites(PeripheralError::transport);
    EXPECT_EQ(exchange.send(stages, Noting::noted).error(), PeripheralError::transport);
    // A request that could not be written leaves no note; the read below, written but failing on
    // receipt, does.
    EXPECT_TRUE(notes.lines().empty());

    transport->failWrites(std::nullopt);
    transport->failReceives(PeripheralError::cancelled);
    EXPECT_EQ(exchange.probe(stages).error(), PeripheralError::cancelled);
    // Nothing arrived, so the note ends without a raw reply.
    EXPECT_EQ(notes.lines(), std::vector<std::string>{"note 0B 84 01 00 -> cancelled"});
    // Both requests used up an id, even the one whose write failed.
    EXPECT_EQ(exchange.id(), 0x32);
}
