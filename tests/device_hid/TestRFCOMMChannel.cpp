#include <gtest/gtest.h>

#include "ClassicBench.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr const char* channelAddress = "00:1B:66:AA:BB:01";

struct RFCOMMChannelTest : ::testing::Test {
    ClassicBench bench;
    std::shared_ptr<EchoingClassicPeer> peer = std::make_shared<EchoingClassicPeer>();
    std::shared_ptr<RFCOMMChannel> channel;

    void SetUp() override {
        bench.platform->add(classicHeadset(channelAddress, "Headset", 0x009E, peer));
        channel = RFCOMMChannel::make(bench.platform, channelAddress, benchChannel);
    }

    Status write(const Bytes& bytes, std::optional<Seconds> advance = std::nullopt) {
        return bench.offQueue([&] { return channel->write(bytes); }, advance);
    }
    Result<Bytes> receive(double timeout, std::optional<Seconds> advance = std::nullopt) {
        return bench.offQueue([&] { return channel->receive(timeout); }, advance);
    }
    // Waits until the device sent its answer and the channel took it as one message.
    void deliver(const Bytes& bytes) {
        ASSERT_TRUE(bench.platform->deliver(channelAddress, benchChannel, bytes));
        ASSERT_TRUE(bench.executor->runPosted(Seconds{5}));
    }
};

}  // namespace

TEST_F(RFCOMMChannelTest, AWriteOpensSendsAndQuietCloses) {
    ASSERT_TRUE(write({0x01, 0x02}));
    EXPECT_EQ(bench.platform->opens(channelAddress), 1);
    ASSERT_EQ(receive(1.0), (Bytes{0x01, 0x02}));
    EXPECT_EQ(peer->heard(), (std::vector<Bytes>{{0x01, 0x02}}));

    // A second write within the idle time reuses the open stream.
    bench.executor->advance(Seconds{4.9});
    ASSERT_TRUE(write({0x03}));
    EXPECT_EQ(bench.platform->opens(channelAddress), 1);
    ASSERT_EQ(receive(1.0), (Bytes{0x03}));

    // 5 s after the last use the channel closes; the device sees its stream end.
    bench.executor->runUntilIdle();
    bench.executor->advance(Seconds{5.0});
    EXPECT_TRUE(bench.settle([&] { return !bench.platform->hasStream(channelAddress); }));
    ASSERT_TRUE(write({0x04}));
    EXPECT_EQ(bench.platform->opens(channelAddress), 2);
    EXPECT_EQ(receive(1.0), (Bytes{0x04}));
}

TEST_F(RFCOMMChannelTest, OpensRefusedOrNeverAnswered) {
    bench.platform->setOpen(channelAddress, SimulatedClassicPlatform::Open::silent);
    EXPECT_EQ(write({0x01}, Seconds{RFCOMMChannel::openWait}), fail(PeripheralError::timeout));
    EXPECT_EQ(bench.platform->opens(channelAddress), 1);

    // A refused open is `transport`; the next write tries again and succeeds.
    bench.platform->setOpen(channelAddress, SimulatedClassicPlatform::Open::refused);
    EXPECT_EQ(write({0x01}), fail(PeripheralError::transport));
    bench.platform->setOpen(channelAddress, SimulatedClassicPlatform::Open::completes);
    EXPECT_TRUE(write({0x01}));
    EXPECT_EQ(bench.platform->opens(channelAddress), 3);

    // A device that is not connected is refused without an open.
    bench.platform->setConnected(channelAddress, false);
    EXPECT_EQ(write({0x02}), fail(PeripheralError::transport));
    EXPECT_EQ(bench.platform->opens(channelAddress), 3);
}

TEST_F(RFCOMMChannelTest, ReceivingKeepsTheNewest64OneMessagePerRead) {
    // Nothing pending: a receive of 0 s times out at once.
    EXPECT_EQ(receive(0), fail(PeripheralError::timeout));
    ASSERT_TRUE(write({0xAA}));
    EXPECT_EQ(receive(1.0), (Bytes{0xAA}));

    for (int i = 0; i < 70; ++i)
        deliver({static_cast<std::uint8_t>(i), 0x55});
    for (int i = 6; i < 70; ++i)
        ASSERT_EQ(receive(0), (Bytes{static_cast<std::uint8_t>(i), 0x55}));
    EXPECT_EQ(receive(0), fail(PeripheralError::timeout));

    // discardPending drops what came; the next receive waits for a new delivery.
    deliver({0x01});
    channel->discardPending();
    EXPECT_EQ(receive(2.0, Seconds{2.0}), fail(PeripheralError::timeout));
    auto later = std::async(std::launch::async, [&] { return channel->receive(10.0); });
    ASSERT_TRUE(bench.clock().awaitWaiting(1, Seconds{5}));
    deliver({0x02});
    EXPECT_EQ(later.get(), (Bytes{0x02}));
}

TEST_F(RFCOMMChannelTest, TheDeviceClosingItsStreamMakesTheNextWriteOpenAgain) {
    ASSERT_TRUE(write({0x01}));
    ASSERT_EQ(receive(1.0), (Bytes{0x01}));
    bench.platform->hangUp(channelAddress);
    EXPECT_TRUE(bench.executor->runPosted(Seconds{5}));  // the channel hears the hang-up
    ASSERT_TRUE(write({0x02}));
    EXPECT_EQ(bench.platform->opens(channelAddress), 2);
    EXPECT_EQ(receive(1.0), (Bytes{0x02}));
}

TEST_F(RFCOMMChannelTest, ARetiredChannelNeverOpensAgain) {
    ASSERT_TRUE(write({0x01}));
    ASSERT_EQ(receive(1.0), (Bytes{0x01}));
    // A message the device sends of its own, taken before the channel is retired.
    deliver({0x05});
    channel->retire();
    bench.executor->runUntilIdle();
    EXPECT_TRUE(bench.settle([&] { return !bench.platform->hasStream(channelAddress); }));
    bench.platform->setConnected(channelAddress, false);
    bench.platform->setConnected(channelAddress, true);
    EXPECT_EQ(write({0x02}), fail(PeripheralError::transport));
    EXPECT_EQ(bench.platform->opens(channelAddress), 1);
    // What arrived before stays readable.
    EXPECT_EQ(receive(0), (Bytes{0x05}));
}

TEST(RFCOMMChannelDeathTest, CallsOnItsOwnQueueStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ClassicBench bench;
            const auto channel = RFCOMMChannel::make(bench.platform, channelAddress, 1);
            (void)channel->write({0x01});
        },
        "wait for itself");
    EXPECT_DEATH(
        {
            ClassicBench bench;
            const auto channel = RFCOMMChannel::make(bench.platform, channelAddress, 1);
            (void)channel->receive(0);
        },
        "wait for itself");
}
