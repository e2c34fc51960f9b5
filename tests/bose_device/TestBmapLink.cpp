/*
 * Runs the request and reply link against the emulated headset over a simulated stream and a fake
 * clock. An exchange asks for the version first when the link is new, has been quiet too long or
 * has lost its transport, then sends the request and waits for the packet that answers it.
 * Failures come back as errors and leave a line in the reading notes, which a later success of the
 * same request removes. Many tests therefore make one good exchange before they set a fault, so
 * that the fault meets the request under test and not the version query.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoseBench.h"
#include "bose_device/BmapLink.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// Requests as the headset reads them: block, function, operator 1 for get, and a payload length of
// 0.
const Bytes bmapVersionGet{0x00, 0x01, 0x01, 0x00};
const Bytes bmapBatteryGet{0x02, 0x02, 0x01, 0x00};

// Members are built in the order they are declared, so link must stay last: it is made from the
// bench's channel and clock and from readings.
struct BmapLinkTest : ::testing::Test {
    BoseBench bench;
    ReadingNotes readings;
    BmapLink link{bench.channel, readings, bench.executor->sharedClock()};

    Result<Bytes> exchange(const Bmap::Request& request,
                           std::optional<Seconds> advance = std::nullopt) {
        // The exchange blocks until its reply, so it runs off the queue while the bench delivers.
        // Without advance the clock stands still, and a test of a timeout has to pass a step.
        return bench.run([&] { return link.exchange(request); }, advance);
    }
    Result<Bytes> battery() { return exchange(Bmap::Request::get(Bmap::Function::battery)); }
};

}  // namespace

TEST_F(BmapLinkTest, AsksTheVersionFirstAndAfterQuiet) {
    EXPECT_EQ(battery(), (Bytes{80}));
    EXPECT_EQ(bench.headset->requests(), (std::vector<Bytes>{bmapVersionGet, bmapBatteryGet}));
    EXPECT_EQ(link.version(), "1.3.0");

    // Within 4 s only the request; after more than 4 s of quiet the version again.
    bench.executor->advance(Seconds{3.9});
    EXPECT_EQ(battery(), (Bytes{80}));
    // Two requests came from the first exchange and one from this one; after the longer quiet the
    // next adds two, five in all.
    EXPECT_EQ(bench.headset->requests().size(), 3U);
    bench.executor->advance(Seconds{4.1});
    EXPECT_EQ(battery(), (Bytes{80}));
    EXPECT_EQ(bench.headset->requests(),
              (std::vector<Bytes>{bmapVersionGet, bmapBatteryGet, bmapBatteryGet, bmapVersionGet,
                                  bmapBatteryGet}));
}

TEST_F(BmapLinkTest, KeepsOnlyPrintableVersionCharacters) {
    BoseHeadsetEmulator::State state;
    state.version = std::string("1.\n3");
    // The version is part of the state an emulator is built with, so this needs a bench of its
    // own.
    BoseBench odd(state);
    BmapLink oddLink{odd.channel, readings, odd.executor->sharedClock()};
    ASSERT_TRUE(
        odd.run([&] { return oddLink.exchange(Bmap::Request::get(Bmap::Function::battery)); }));
    // The newline is dropped and the characters around it are joined.
    EXPECT_EQ(oddLink.version(), "1.3");
}

TEST_F(BmapLinkTest, AssemblesSplitRepliesAndDropsUnrelatedPackets) {
    bench.headset->setSplitReplies(true);
    EXPECT_EQ(battery(), (Bytes{80}));
    bench.headset->setSplitReplies(false);
    bench.headset->setUnrelatedFirst(true);
    EXPECT_EQ(exchange(Bmap::Request::get(Bmap::Function::noiseCancelling)), (Bytes{0x01, 0x0F}));
    // Skipping an unrelated packet is normal work and leaves no note.
    EXPECT_TRUE(readings.lines().empty());
}

TEST_F(BmapLinkTest, ALateReplyToThePreviousRequestIsSkipped) {
    bench.headset->setLateReplies(true);
    EXPECT_EQ(battery(), (Bytes{80}));
    // The two values differ, 80 and 20, so a battery reply taken for this request would show.
    EXPECT_EQ(exchange(Bmap::Request::get(Bmap::Function::autoOff)), (Bytes{20}));
}

TEST_F(BmapLinkTest, ASilentHeadsetTimesOutAfterThreeSeconds) {
    ASSERT_EQ(battery(), (Bytes{80}));
    bench.headset->setSilent(true);
    const auto before = bench.clock().now();
    EXPECT_EQ(exchange(Bmap::Request::get(Bmap::Function::battery), Seconds{0.5}),
              fail(PeripheralError::timeout));
    // The clock moves in steps of 0.5 s while the link waits, so the end may be seen up to a step
    // late: 3.5 s still passes, 4.0 s would not.
    EXPECT_GE(bench.clock().now() - before, Seconds{3.0});
    EXPECT_LT(bench.clock().now() - before, Seconds{3.6});
    EXPECT_EQ(readings.lines().size(), 1U);
    EXPECT_NE(readings.lines()[0].find("timeout"), std::string::npos) << readings.lines()[0];
}

TEST_F(BmapLinkTest, ErrorsAndOddOperatorsAreNoted) {
    struct Case {
        std::optional<std::uint8_t> code;
        std::optional<std::uint8_t> operation;
        Bmap::Request request;
        PeripheralError error;
        std::string text;
    };
    const std::vector<Case> cases{
        {4, std::nullopt, Bmap::Request::get(Bmap::Function::battery),
         PeripheralError::notSupported, "error 04"},
        {5, std::nullopt, Bmap::Request::get(Bmap::Function::battery), PeripheralError::failure,
         "error 05"},
        {std::nullopt, 6, Bmap::Request::get(Bmap::Function::battery),
         PeripheralError::invalidResponse, "unparsed"},
        {std::nullopt, 0, Bmap::Request::get(Bmap::Function::battery),
         PeripheralError::invalidResponse, "unparsed"},
    };
    for (const auto& c : cases) {
        ReadingNotes notes;
        BoseBench fresh;
        BmapLink freshLink{fresh.channel, notes, fresh.executor->sharedClock()};
        // This exchange gets the version query done while the headset still answers properly. It
        // asks for another function than the cases do, and the errors are set after it.
        ASSERT_TRUE(fresh.run(
            [&] { return freshLink.exchange(Bmap::Request::get(Bmap::Function::product)); }));
        if (c.code) fresh.headset->setError(2, 2, c.code);
        fresh.headset->setReplyOperation(c.operation);
        EXPECT_EQ(fresh.run([&] { return freshLink.exchange(c.request); }), fail(c.error))
            << c.text;
        ASSERT_EQ(notes.lines().size(), 1U) << c.text;
        EXPECT_NE(notes.lines()[0].find(c.text), std::string::npos) << notes.lines()[0];
        // An error reply is still an answer, so the link counts as used, unlike after a transport
        // failure.
        EXPECT_TRUE(freshLink.lastUse().has_value());
    }
}

TEST_F(BmapLinkTest, AnErrorWithoutPayloadIsCodeZero) {
    ASSERT_TRUE(battery());
    // The numbers 2, 2 are the block and function of the battery request. With no payload there is
    // no code byte to read, and the link takes the code as 0, which is a failure and not an absent
    // function.
    bench.headset->setErrorPayload(2, 2, {});
    EXPECT_EQ(battery(), fail(PeripheralError::failure));
    ASSERT_EQ(readings.lines().size(), 1U);
    EXPECT_NE(readings.lines()[0].find("error 00"), std::string::npos) << readings.lines()[0];
}

TEST_F(BmapLinkTest, AStatusAnswerToAStartIsUnparsedAndAddressesStayOutOfTheLog) {
    BoseHeadsetEmulator::State state;
    const Bytes address{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    state.hosts = {{address, 1, "Phone of Ann"}};
    BoseBench hosts(state);
    BmapLink hostLink{hosts.channel, readings, hosts.executor->sharedClock()};
    // Operator 3 is status, the answer to a get, so the version query can pass while connect,
    // which starts an action, must not accept it.
    hosts.headset->setReplyOperation(3);
    EXPECT_EQ(hosts.run([&] {
        return hostLink.exchange(*Bmap::Request::act(Bmap::Function::connect, address));
    }),
              fail(PeripheralError::invalidResponse));
    hosts.headset->setReplyOperation(4);
    // Built by hand because this get carries the address as its payload, which puts the address in
    // the request that fails and is noted.
    Bmap::Request info{Bmap::Function::deviceInfo, Bmap::Operator::get, address};
    EXPECT_EQ(hosts.run([&] { return hostLink.exchange(info); }), fail(PeripheralError::failure));
    const auto lines = readings.lines();
    // The two failures belong to different functions, so neither note replaces the other.
    ASSERT_EQ(lines.size(), 2U);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("AA BB"), std::string::npos) << line;
        EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
    }
}

TEST_F(BmapLinkTest, ASuccessClearsTheRequestsNote) {
    ASSERT_TRUE(battery());
    bench.headset->setError(2, 2, 5);
    EXPECT_EQ(battery(), fail(PeripheralError::failure));
    EXPECT_EQ(readings.lines().size(), 1U);
    bench.headset->setError(2, 2, std::nullopt);
    EXPECT_EQ(battery(), (Bytes{80}));
    EXPECT_TRUE(readings.lines().empty());
}

TEST_F(BmapLinkTest, ATransportFailureAsksTheVersionAgain) {
    ASSERT_TRUE(battery());
    bench.platform->setConnected(boseAddress, false);
    EXPECT_EQ(battery(), fail(PeripheralError::transport));
    // Forgetting the last use is what makes the next exchange begin with the version again,
    // although no time has passed on the clock.
    EXPECT_FALSE(link.lastUse().has_value());
    bench.platform->setConnected(boseAddress, true);
    EXPECT_EQ(battery(), (Bytes{80}));
    // Two exchanges reached the headset, with two requests each; the one tried while disconnected
    // left nothing there.
    EXPECT_EQ(bench.headset->requests(),
              (std::vector<Bytes>{bmapVersionGet, bmapBatteryGet, bmapVersionGet, bmapBatteryGet}));
}
