/*
 * Tests the link that moves single blocks between the program and the mouse over cable, receiver
 * or Bluetooth LE. A read sends a header, learns the chunk size from the answer and collects the
 * chunks; a write sends a header, its chunks and then a commit. Counts of headers (0x40), commits
 * (0xC0) and chunks therefore show which steps were repeated. The emulator is told beforehand to
 * be busy, silent, corrupt or cut off, and the tests compare results, requests, pauses and notes.
 * Faults and counts stay with a rig, so some cases build a fresh one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BurstAirRig.h"
#include "turtle_beach_device/BurstAirLink.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;
using BurstAir::Block;

namespace {

// A rig with its link on the connection's path.
struct BurstAirLinkRig : BurstAirRig {
    explicit BurstAirLinkRig(Connection connection, std::uint8_t chunkSize = 0)
        : BurstAirRig(connection, chunkSize),
          link(pathOf(connection), exchange, readings, pause(), clock) {}

    [[nodiscard]] long pausesOf(Seconds span) const { return std::ranges::count(pauses, span); }

    // Declared before the link because members are built in this order and the link's constructor
    // takes it. What the link notes about a failed read can then be looked up here.
    ReadingNotes readings;
    BurstAirLink link;
};

// Passes every answer on, with three bytes more in every chunk answer than it carried.
class PaddedChunkAnswers final : public FeatureTransport {
  public:
    explicit PaddedChunkAnswers(std::shared_ptr<FeatureTransport> inner)
        : inner_(std::move(inner)) {}

    // Changes an answer when it has 64 bytes, a zero in byte 2, a usable count in byte 3 and a
    // chunk code from 0x81 to 0x88 in byte 5. Other answers, failures included, pass through
    // untouched. The size is tested before any byte is read.
    AnyResult<Bytes> feature(std::uint8_t reportID, int length) override {
        auto report = inner_->feature(reportID, length);
        if (!report || report->size() != 64 || (*report)[2] != 0) return report;
        const std::size_t m = (*report)[3];
        // The counted bytes start at byte 5, so m + 3 may be at most 59 for the padding to end
        // inside the 64-byte report.
        if (m == 0 || m + 3 > 59 || (*report)[5] < 0x81 || (*report)[5] > 0x88) return report;
        // With m = 9, bytes 14 to 16 become 0xEE and the count becomes 12, so a reader that goes
        // by the count alone takes the padding for data.
        std::fill_n(report->begin() + 5 + static_cast<std::ptrdiff_t>(m), 3, 0xEE);
        (*report)[3] = static_cast<std::uint8_t>(m + 3);
        return report;
    }
    AnyStatus setFeature(ByteView report) override { return inner_->setFeature(report); }

  private:
    std::shared_ptr<FeatureTransport> inner_;
};

}  // namespace

TEST(BurstAirLink, ReadsABlockInChunksOfTheAnsweredSize) {
    // A buttons block has 64 bytes. Size 57 splits it into 57 + 7, size 8 into exactly eight
    // chunks, and size 7 would need ten, so that read stops after the eighth and fails.
    const struct {
        std::uint8_t chunkSize;
        long chunks;
        bool isRead;
    } rows[] = {{57, 2, true}, {8, 8, true}, {7, 8, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.chunkSize));
        BurstAirLinkRig rig(BurstAirRig::Connection::cable, row.chunkSize);
        const auto read = rig.link.fetch(Block::buttons, 1, 0);
        EXPECT_EQ(rig.chunks(), row.chunks);
        if (row.isRead) {
            EXPECT_EQ(read, rig.mouse->block(0x03, 1, 0));
            EXPECT_TRUE(rig.readings.lines().empty());
        } else {
            EXPECT_EQ(read, fail(PeripheralError::invalidResponse));
            ASSERT_EQ(rig.readings.lines().size(), 1u);
            EXPECT_NE(rig.readings.lines().front().find("invalidResponse"), std::string::npos);
        }
    }
}

TEST(BurstAirLink, TakesNoMoreOfAChunkThanItsSize) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable, 8);
    ReadingNotes readings;
    auto padded = std::make_shared<PaddedChunkAnswers>(rig.mouse);
    BurstAirLink link(BurstAirLink::Path::cable(),
                      std::make_shared<FeatureExchange>(padded, BurstAir::format()), readings,
                      rig.pause(), rig.clock);
    // The sensor block has 40 bytes, which makes five chunks of 8. Padding taken from one of them
    // would put 0xEE into the block and push later data out of place.
    EXPECT_EQ(link.fetch(Block::sensor, 0, 1), rig.mouse->block(0x02, 0, 1));
}

TEST(BurstAirLink, BracketsEveryExchangeThroughTheReceiver) {
    BurstAirLinkRig rig(BurstAirRig::Connection::receiver);
    // The header's answer is refused twice before the mouse gives it.
    rig.mouse->setBusy(2, BurstAirEmulator::Stage::header);
    EXPECT_EQ(rig.link.fetch(Block::status, 0, 0), rig.mouse->block(0x00));
    // 0x80 opens the exchange and 0x81 closes it. The two 0x82 between them equal the refusals in
    // number.
    EXPECT_EQ(rig.commands(), (std::vector<std::uint8_t>{0x80, 0x82, 0x82, 0x81}));
    EXPECT_FALSE(rig.mouse->isOpen());

    // A failed read still closes, and closes once more.
    rig.mouse->setCorruption(BurstAirEmulator::Corruption::sum);
    EXPECT_EQ(rig.link.fetch(Block::status, 0, 0), fail(PeripheralError::invalidResponse));
    const auto commands = rig.commands();
    EXPECT_EQ(std::vector(commands.end() - 2, commands.end()),
              (std::vector<std::uint8_t>{0x81, 0x81}));
    EXPECT_FALSE(rig.mouse->isOpen());

    // A receiver that refuses `open` reports the mouse asleep and nothing reaches it.
    rig.mouse->setOpenRefused(true);
    const std::size_t before = rig.commands().size();
    EXPECT_EQ(rig.link.fetch(Block::status, 0, 0), fail(PeripheralError::asleep));
    // The one further command is the refused open itself, so no close follows an open that failed.
    EXPECT_EQ(rig.commands().size(), before + 1);
}

TEST(BurstAirLink, PollsAgainPastBusyStaleAndSilentAnswers) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable);
    rig.mouse->setStale(3);
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), (Bytes{0x00, 0x05}));

    // A mouse that stays busy past the attempts.
    rig.mouse->setBusy(10, BurstAirEmulator::Stage::header);
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), fail(PeripheralError::busy));
    ASSERT_EQ(rig.readings.lines().size(), 1u);
    EXPECT_NE(rig.readings.lines().front().find("busy"), std::string::npos);

    // Silence: six polls of the cable, each after its pause, then a timeout without a note; a
    // later success clears the busy note.
    rig.mouse->setBusy(0, BurstAirEmulator::Stage::header);
    rig.mouse->setSilent(true);
    // The earlier fetches paused too. Emptying the list leaves the pauses of the silent fetch
    // alone: six of 0.05 s, 0.3 s in all.
    rig.pauses.clear();
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), fail(PeripheralError::timeout));
    EXPECT_EQ(rig.pauses, std::vector<Seconds>(6, Seconds{0.05}));
    rig.mouse->setSilent(false);
    EXPECT_TRUE(rig.link.fetch(Block::profile, 0, 0).has_value());
    EXPECT_TRUE(rig.readings.lines().empty());

    // A short answer is no answer.
    rig.mouse->setCorruption(BurstAirEmulator::Corruption::shortReport);
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), fail(PeripheralError::timeout));
}

TEST(BurstAirLink, RunsAWriteAgainWhenTheMouseDoesNotCommit) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable);
    const Bytes idle{0x00, 0x05};
    rig.mouse->setFailedCommits(10);
    EXPECT_EQ(rig.link.write(Block::link, 0, 0, idle), fail(PeripheralError::failure));
    // Ten failing commits outlast the link's five attempts. An attempt starts over from its
    // header, and the four pauses fall between the attempts.
    EXPECT_EQ(rig.transfers(0x40), 5);
    EXPECT_EQ(rig.pausesOf(BurstAirLink::rewritePause), 4);
    EXPECT_EQ(rig.mouse->block(0x0B), (Bytes{0x00, 0x0A}));

    BurstAirLinkRig second(BurstAirRig::Connection::cable);
    second.mouse->setFailedCommits(2);
    EXPECT_TRUE(second.link.write(Block::link, 0, 0, idle).has_value());
    EXPECT_EQ(second.transfers(0x40), 3);
    EXPECT_EQ(second.mouse->block(0x0B), idle);
    EXPECT_EQ(second.mouse->writes(), 1);

    // A commit answered busy is sent again after the path's wait.
    BurstAirLinkRig third(BurstAirRig::Connection::cable);
    third.mouse->setBusy(10, BurstAirEmulator::Stage::commit);
    EXPECT_TRUE(third.link.write(Block::link, 0, 0, idle).has_value());
    // Two commits for one header: a busy answer repeats just the last step, whereas the failed
    // commits above made the link send the whole write again.
    EXPECT_EQ(third.transfers(0xC0), 2);
    EXPECT_EQ(third.transfers(0x40), 1);
}

TEST(BurstAirLink, ChecksWritesBeforeSendingThem) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable);
    // A lift-off write carries one byte though a read returns four.
    EXPECT_EQ(rig.link.fetch(Block::liftOff, 0, 0), Bytes(4, 0x00));
    EXPECT_TRUE(rig.link.write(Block::liftOff, 0, 0, Bytes{0x01}).has_value());
    EXPECT_EQ(rig.mouse->block(0x07), (Bytes{0x01, 0x00, 0x00, 0x00}));
    // Taken after the accepted write, so an equal count at the end shows that both refusals came
    // before any transfer. Four bytes is what a lift-off read returns, yet it is too long for a
    // write.
    const std::size_t before = rig.mouse->received().size();
    EXPECT_EQ(rig.link.write(Block::liftOff, 0, 0, Bytes(4, 0x01)),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.link.write(Block::status, 0, 0, Bytes(10, 0x01)),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.mouse->received().size(), before);
}

TEST(BurstAirLink, RefusesAWriteOfMoreThanEightChunksBeforeAnyChunk) {
    // At chunk size 1 a buttons block would take 64 chunks, the 64th coded 0xC0: the commit.
    BurstAirLinkRig rig(BurstAirRig::Connection::cable, 1);
    Bytes buttons = rig.mouse->block(0x03, 0, 0);
    const Bytes before = buttons;
    buttons[4] = 0x07;
    EXPECT_EQ(rig.link.write(Block::buttons, 0, 0, buttons),
              fail(PeripheralError::invalidResponse));
    // The chunk size comes with the header's answer, so one header has to go out before the link
    // can work out 64 chunks and stop. Neither a chunk nor a commit follows, and the stored block
    // stays whole.
    EXPECT_EQ(rig.transfers(0x40), 1);
    EXPECT_EQ(rig.chunks(), 0);
    EXPECT_EQ(rig.transfers(0xC0), 0);
    EXPECT_EQ(rig.mouse->block(0x03, 0, 0), before);
    // Eight chunks are still fine: the debounce block at chunk size 1.
    EXPECT_TRUE(rig.link.write(Block::debounce, 0, 0, Bytes{0x02}).has_value());
    EXPECT_EQ(rig.mouse->block(0x06), Bytes{0x02});
}

TEST(BurstAirLink, KeepsBlocksForTheOpenPassesOnly) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable);
    (void)rig.link.read(Block::profile, 0, 0);
    (void)rig.link.read(Block::profile, 0, 0);
    EXPECT_EQ(rig.transfers(0x40), 2);

    // Passes nest. With two begun, the kept blocks must outlive the first endPass and go with the
    // second.
    rig.link.beginPass();
    rig.link.beginPass();
    (void)rig.link.read(Block::profile, 0, 0);
    (void)rig.link.read(Block::profile, 0, 0);
    EXPECT_EQ(rig.transfers(0x40), 3);
    rig.link.endPass();
    (void)rig.link.read(Block::profile, 0, 0);  // the outer pass still holds it
    EXPECT_EQ(rig.transfers(0x40), 3);
    // This empties the cache but leaves the outer pass open, so the next read goes to the mouse
    // and sends the fourth header.
    rig.link.invalidate();
    (void)rig.link.read(Block::profile, 0, 0);
    EXPECT_EQ(rig.transfers(0x40), 4);
    // A write empties the cache too.
    ASSERT_TRUE(rig.link.write(Block::profile, 0, 0, Bytes{0x01, 0x05}).has_value());
    // Had the cached block survived the write, this read would return the old {0x00, 0x05}.
    EXPECT_EQ(rig.link.read(Block::profile, 0, 0), (Bytes{0x01, 0x05}));
    rig.link.endPass();
    // The write and the read after it sent headers as well, so the total is taken afresh before
    // checking that a read outside a pass adds one.
    const long headers = rig.transfers(0x40);
    (void)rig.link.read(Block::profile, 0, 0);
    EXPECT_EQ(rig.transfers(0x40), headers + 1);
}

TEST(BurstAirLink, SwitchesPresenceOffOnlyAfterSwitchingItOn) {
    BurstAirLinkRig rig(BurstAirRig::Connection::receiver);
    EXPECT_TRUE(rig.link.setPresence(false).has_value());
    EXPECT_TRUE(rig.mouse->received().empty());

    ASSERT_TRUE(rig.link.setPresence(true).has_value());
    EXPECT_EQ(rig.mouse->block(0x08), Bytes{0x01});
    EXPECT_TRUE(rig.link.isPresent());
    EXPECT_EQ(rig.link.presentAt(), rig.clock->now());
    ASSERT_TRUE(rig.link.setPresence(false).has_value());
    EXPECT_EQ(rig.mouse->block(0x08), Bytes{0x00});
    EXPECT_FALSE(rig.link.isPresent());
    EXPECT_EQ(rig.link.presentAt(), std::nullopt);

    // A failed write leaves the flags as they were.
    rig.mouse->cutPowerAfter(0);
    // Presence is off at this point, and the flag follows the outcome of the write and not the
    // request, so the failure must leave it off.
    EXPECT_EQ(rig.link.setPresence(true), fail(PeripheralError::transport));
    EXPECT_FALSE(rig.link.isPresent());
}

TEST(BurstAirLink, SpeaksTheShortReportOverBluetoothLowEnergy) {
    BurstAirLinkRig rig(BurstAirRig::Connection::lowEnergy);
    Bytes sensor = rig.mouse->block(0x02, 2, 1);
    sensor[2] = 0x20;
    ASSERT_TRUE(rig.link.write(Block::sensor, 2, 1, sensor).has_value());
    EXPECT_EQ(rig.mouse->block(0x02, 2, 1), sensor);
    EXPECT_EQ(rig.chunks(), 3);  // 19 + 19 + 2 bytes
    EXPECT_EQ(rig.link.fetch(Block::sensor, 2, 1), sensor);
    // Presence is never written over Bluetooth LE.
    const std::size_t before = rig.mouse->received().size();
    EXPECT_TRUE(rig.link.setPresence(true).has_value());
    EXPECT_EQ(rig.mouse->received().size(), before);
}

TEST(BurstAirLink, FailsEverythingWithoutAPathAndAfterAPowerCut) {
    BurstAirLinkRig rig(BurstAirRig::Connection::cable);
    ReadingNotes readings;
    BurstAirLink pathless(std::nullopt, rig.exchange, readings, rig.pause(), rig.clock);
    // Without a path the link refuses before it uses the exchange, although that exchange works
    // for the rig's own link.
    EXPECT_EQ(pathless.fetch(Block::status, 0, 0), fail(PeripheralError::notSupported));
    EXPECT_EQ(pathless.write(Block::debounce, 0, 0, Bytes{1}), fail(PeripheralError::notSupported));
    EXPECT_TRUE(rig.mouse->received().empty());

    // The power goes during the buttons read and stays off until powerCycle, so the profile read
    // after it fails too. Once power is back, the same link reads again without being rebuilt.
    rig.mouse->cutPowerAfter(2);
    EXPECT_EQ(rig.link.fetch(Block::buttons, 0, 0), fail(PeripheralError::transport));
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), fail(PeripheralError::transport));
    rig.mouse->powerCycle();
    EXPECT_EQ(rig.link.fetch(Block::profile, 0, 0), (Bytes{0x00, 0x05}));
}
