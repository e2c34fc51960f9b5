// The Kone II link against its emulator: writes and their status polls, block reads and the
// notes left for malformed reports.
#include <gtest/gtest.h>

#include "Kone2Rig.h"
#include "turtle_beach_device/Kone2Link.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// A link of its own over the rig's exchange, so that the tests can read its notes directly. The
// notes must stay declared before the link: members are initialised in that order and the link is
// built from them.
struct Kone2LinkRig : Kone2Rig {
    ReadingNotes notes;
    Kone2Link link{exchange, notes, pause()};
};

TEST(Kone2Link, AWriteDoneAtOnceIsNotPolledFurther) {
    Kone2LinkRig rig;
    ASSERT_TRUE(rig.link.send(Kone2::select(Kone2::Block::settings, 1)).has_value());
    // One wait of 0.1 seconds comes before the first status poll. That poll already says done, so
    // there is one read and no further wait.
    EXPECT_EQ(rig.pauses, std::vector<Seconds>{Seconds{0.1}});
    EXPECT_EQ(rig.mouse->reads(), 1);
}

TEST(Kone2Link, BusyPollsWaitUntilDoneOrGiveUpAfterSeventeen) {
    Kone2LinkRig rig;
    // Five polls answer busy and the sixth says done. The waits are therefore 0.1 once and then
    // 0.05 five times, with six reads.
    rig.mouse->setBusy(5);
    ASSERT_TRUE(rig.link.send(Kone2::select(Kone2::Block::settings, 1)).has_value());
    std::vector<Seconds> wanted{Seconds{0.1}};
    wanted.insert(wanted.end(), 5, Seconds{0.05});
    EXPECT_EQ(rig.pauses, wanted);

    rig.pauses.clear();
    // No count means busy without end. The link then makes a first poll and seventeen repeats, 18
    // waits in all, before it reports a timeout.
    rig.mouse->setBusy(std::nullopt);
    const Status forever = rig.link.send(Kone2::select(Kone2::Block::settings, 1));
    ASSERT_FALSE(forever.has_value());
    EXPECT_EQ(forever.error(), PeripheralError::timeout);
    EXPECT_EQ(rig.pauses.size(), 18u);
    // The read counter is not cleared between the two sends, so the 6 polls of the first are added
    // to the 18 of this one.
    EXPECT_EQ(rig.mouse->reads(), 6 + 18);
}

TEST(Kone2Link, StatusVerdicts) {
    struct Row {
        Kone2Emulator::Verdict verdict;
        PeripheralError error;
    };
    // A refusal by the mouse and a status code the link does not know are kept apart: failure for
    // the first, invalidResponse for the second.
    for (const Row& row : {Row{Kone2Emulator::Verdict::failed, PeripheralError::failure},
                           Row{Kone2Emulator::Verdict::unknown, PeripheralError::invalidResponse}}) {
        Kone2LinkRig rig;
        rig.mouse->setVerdict(row.verdict);
        const Status sent = rig.link.send(Kone2::activation(1));
        ASSERT_FALSE(sent.has_value());
        EXPECT_EQ(sent.error(), row.error);
        // Both verdicts arrive in a well-formed report, so there is nothing to note; notes of
        // unparsed reports are for malformed ones.
        EXPECT_TRUE(rig.notes.lines().empty());
        EXPECT_EQ(rig.mouse->activeProfile(), 0);
    }

    // A report the mouse refuses (a wrong sum) reads back as failed.
    Kone2LinkRig rig;
    Bytes global = rig.mouse->global();
    // One bit changes and the block is not sealed again, so its sum no longer fits. The link sends
    // it as it is, leaving the emulator to refuse it.
    global[16] ^= 1;
    const Status refused = rig.link.send(global);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), PeripheralError::failure);
    EXPECT_NE(rig.mouse->global(), global);
}

TEST(Kone2Link, AShortStatusReportIsNotedUnparsed) {
    Kone2LinkRig rig;
    rig.mouse->setShortStatus(true);
    const Status sent = rig.link.send(Kone2::activation(1));
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), PeripheralError::invalidResponse);
    const auto lines = rig.notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The note must say that the report was not parsed and show its bytes in hex, since the error
    // code alone does not tell what arrived.
    EXPECT_NE(lines[0].find("unparsed"), std::string::npos);
    EXPECT_NE(lines[0].find("04 01 00"), std::string::npos);
}

TEST(Kone2Link, ABlockOfAnotherProfileIsNotedUnderItsSelectAndClearedByASuccess) {
    Kone2LinkRig rig;
    // The stale answer is given once: the same read succeeds further down without the flag being
    // cleared.
    rig.mouse->setStale(true);
    const auto read = rig.link.read(Kone2::Block::buttons, 2);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), PeripheralError::invalidResponse);
    auto lines = rig.notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Notes are filed under the select that asked for the block, here the one for the buttons of
    // profile 2, so the line names the request that went wrong.
    EXPECT_NE(lines[0].find("04 02 90 00"), std::string::npos);
    EXPECT_NE(lines[0].find("unparsed"), std::string::npos);

    const auto again = rig.link.read(Kone2::Block::buttons, 2);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, rig.mouse->buttons(2));
    // A good read under the same select removes its note, so the notes show present trouble and
    // not past trouble.
    EXPECT_TRUE(rig.notes.lines().empty());

    // Both reads use the select for the settings of profile 0. The second error replaces the first
    // under that key, which is why one line remains and it speaks of failure.
    rig.mouse->setCorrupt(true);
    EXPECT_EQ(rig.link.read(Kone2::Block::settings, 0).error(), PeripheralError::invalidResponse);
    rig.mouse->setVerdict(Kone2Emulator::Verdict::failed);
    EXPECT_EQ(rig.link.read(Kone2::Block::settings, 0).error(), PeripheralError::failure);
    lines = rig.notes.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("failure"), std::string::npos);
}

TEST(Kone2Link, ReportsOfAnotherLengthOrIdAreRefused) {
    Kone2LinkRig rig;
    // Nine bytes, led by the report id 0x09. The third, 123, is the one the device object shows as
    // firmware 1.23.
    EXPECT_EQ(*rig.link.read(Kone2::Report::info),
              (Bytes{0x09, 0x00, 123, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    rig.mouse->setSilent(true);
    EXPECT_EQ(rig.link.read(Kone2::Report::info).error(), PeripheralError::transport);
    // The mouse is still silent, so an attempt to send would end in transport. Getting
    // invalidValue shows that index 5 is refused before any exchange; the five profiles are 0 to
    // 4.
    EXPECT_EQ(rig.link.activate(5).error(), PeripheralError::invalidValue);
}

TEST(Kone2Link, ActivationMakesAProfileActive) {
    Kone2LinkRig rig;
    ASSERT_TRUE(rig.link.activate(3).has_value());
    EXPECT_EQ(rig.mouse->activeProfile(), 3);
    EXPECT_EQ(rig.mouse->activations(), std::vector<int>{3});
    // The bytes are the report id 0x05, the length 4, the profile index 3 and a closing byte. The
    // index goes out counted from 0.
    EXPECT_EQ(rig.sent(0x05), std::vector<Bytes>{(Bytes{0x05, 0x04, 0x03, 0x05})});
}

}  // namespace
}  // namespace cobaltine::turtlebeach
