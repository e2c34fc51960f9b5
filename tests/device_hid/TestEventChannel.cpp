/*
 * Drives event channels over a simulated HID device: a test plugs in a node, opens a channel on it
 * through a backend that counts calls, injects input reports and checks what receive or an
 * observer stream hands out. Reports travel over a reader thread, so the tests wait with timeouts
 * or poll with eventually instead of assuming that a sent report has arrived. The counters then
 * show how often the descriptor was opened, closed and destroyed. The last test puts a permission
 * check in front of the same opening.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/EventChannel.h"
#include "device_hid/EventDoor.h"
#include "peripherals/contract/ReportObservers.h"
#include "runtime/JobQueue.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Report 7 of 4 bytes, the id counted.
const EventFormat eventFormat({0xFF01, 0x01}, {{7, 4}});

Bytes report(std::uint8_t n) {
    return {7, n, 0, 0};
}

struct EventChannelFixture {
    EventChannelFixture() {
        // input(7, 3) declares three data bytes; with the id in front they make the 4 bytes of
        // eventFormat.
        std::tie(node, device) =
            plugged(*simulated,
                    usbNode(0x1532, 0x100, 1, {0, 1}, collection({0xFF01, 0x01}, {input(7, 3)})));
    }
    std::shared_ptr<EventChannel> open(EventDelivery delivery) {
        auto channel = EventChannel::open(*backend, node, eventFormat, delivery);
        EXPECT_TRUE(channel.has_value());
        return channel ? *channel : nullptr;
    }
    // The reader has handed on `count` reports and waits for the next one.
    bool handedOn(int count) const {
        // A further read starts once the previous report has been dealt with, hence the strict
        // comparison: 33 reports are through when the 34th read is counted.
        return eventually([&] { return backend->counts().reads > count; });
    }

    std::shared_ptr<SimulatedHidBackend> simulated = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend>(simulated);
    HidNode node;
    std::shared_ptr<ScriptedHidDevice> device;
};

}  // namespace

TEST(EventChannel, QueuesFittingReportsInOrderAndDropsTheRest) {
    EventChannelFixture f;
    auto channel = f.open(EventDelivery::queued);
    f.device->sendInput(report(1));
    f.device->sendInput({7, 2});        // too short for report 7
    f.device->sendInput({8, 3, 0, 0});  // an unlisted id
    f.device->sendInput(report(4));
    EXPECT_EQ(channel->receive(Seconds{5}), report(1));
    EXPECT_EQ(channel->receive(Seconds{5}), report(4));
    // Report 4 was sent after the two misfits, so once it is out they have already been passed
    // over and a short wait is enough.
    EXPECT_EQ(channel->receive(Seconds{0.01}).error(), PeripheralError::timeout);
}

TEST(EventChannel, KeepsTheNewest32Reports) {
    EventChannelFixture f;
    auto channel = f.open(EventDelivery::queued);
    for (std::uint8_t n = 1; n <= 33; ++n)
        f.device->sendInput(report(n));
    // Without this wait, receive could take report 1 before the 33rd report pushes it out.
    // Afterwards 2 to 33 are all queued, so a timeout of zero is enough.
    ASSERT_TRUE(f.handedOn(33));
    for (std::uint8_t n = 2; n <= 33; ++n)
        EXPECT_EQ(channel->receive(Seconds{0}), report(n));
    EXPECT_EQ(channel->receive(Seconds{0}).error(), PeripheralError::timeout);
}

TEST(EventChannel, PushedDeliveryGoesToTheObserversOnly) {
    EventChannelFixture f;
    auto channel = f.open(EventDelivery::pushed);
    // Observers hear the reports on the channel's own reader thread.
    std::string thread;
    auto stream = channel->arrivals()->stream([&thread](ByteView) {
        thread = MadeDevice::currentThread();
        return true;
    });
    f.device->sendInput(report(1));
    f.device->sendInput({7});
    f.device->sendInput(report(2));
    EXPECT_EQ(stream.next(Seconds{5}), report(1));
    EXPECT_EQ(stream.next(Seconds{5}), report(2));
    EXPECT_EQ(thread, JobQueue::threadName("org.cobaltine.Cobaltine.events"));
    // Two reports have passed, yet receive has nothing, since pushed reports are not queued for
    // it. After close the same call fails with transport instead of timing out.
    EXPECT_EQ(channel->receive(Seconds{0.01}).error(), PeripheralError::timeout);
    channel->close();
    EXPECT_EQ(channel->receive(Seconds{5}).error(), PeripheralError::transport);
}

TEST(EventChannel, CloseWakesAWaitingReceiveAndStopsTheReaderOnce) {
    EventChannelFixture f;
    auto channel = f.open(EventDelivery::queued);
    const auto began = std::chrono::steady_clock::now();
    std::thread waiter(
        [&] { EXPECT_EQ(channel->receive(Seconds{30}).error(), PeripheralError::transport); });
    // Gives the waiter time to block in receive. Should it come later, receive still answers
    // transport, as on the closed channel below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    channel->close();
    waiter.join();
    // Well below the 30 seconds the waiter asked for, so it was close that woke it.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    channel->close();
    // A report after close is dropped: the reader has stopped, the channel takes nothing.
    f.device->sendInput(report(1));
    EXPECT_EQ(channel->receive(Seconds{0}).error(), PeripheralError::transport);
    channel.reset();
    EXPECT_EQ(f.backend->counts().closes, 1);
    // The descriptor closed only once the reader had stopped reading.
    EXPECT_TRUE(eventually([&] { return f.backend->counts().destroyed == 1; }));
    EXPECT_EQ(f.backend->counts().destroyedWhileReading, 0);
}

TEST(EventChannel, AnObserverMayCloseTheChannelOnTheReaderThread) {
    EventChannelFixture f;
    auto channel = f.open(EventDelivery::pushed);
    // Not a shared pointer, so the callback holds no reference and reset below drops the last one
    // the test has.
    EventChannel* const open = channel.get();
    auto stream = channel->arrivals()->stream([open](ByteView) {
        open->close();
        return true;
    });
    f.device->sendInput(report(1));
    // The report whose callback closed the channel still reaches the stream; the one sent
    // afterwards does not.
    EXPECT_EQ(stream.next(Seconds{5}), report(1));
    EXPECT_EQ(f.backend->counts().closes, 1);
    f.device->sendInput(report(2));
    EXPECT_EQ(stream.next(Seconds{0.05}), std::nullopt);
    channel.reset();
    EXPECT_TRUE(eventually([&] { return f.backend->counts().destroyed == 1; }));
    EXPECT_EQ(f.backend->counts().destroyedWhileReading, 0);
}

TEST(EventChannel, ANodeThatCannotOpenFailsWithTransport) {
    EventChannelFixture f;
    f.simulated->setFaults(f.node.name, {.openRefused = EACCES});
    EXPECT_EQ(EventChannel::open(*f.backend, f.node, eventFormat, EventDelivery::queued).error(),
              PeripheralError::transport);
}

TEST(EventDoor, OpensOnlyWhileNoPermissionIsMissing) {
    EventChannelFixture f;
    std::atomic<bool> granted = false;
    // Reads granted at each call, so a source built earlier follows a later change.
    const auto isGranted = [&](SystemPermission) { return granted.load(); };

    // No permission needed: the check does not matter.
    const EventSource free = EventDoor::source(
        std::make_shared<const EventDoor>(f.backend, f.node, eventFormat, std::nullopt, isGranted));
    EXPECT_EQ(free.missing(), std::nullopt);
    auto opened = free.open(EventDelivery::queued);
    ASSERT_TRUE(opened.has_value());
    (*opened)->close();

    const EventSource guarded = EventDoor::source(std::make_shared<const EventDoor>(
        f.backend, f.node, eventFormat, SystemPermission::inputMonitoring, isGranted));
    EXPECT_EQ(guarded.missing(), SystemPermission::inputMonitoring);
    // Refused before the backend is asked: the count stays at 1, from the free source, and reaches
    // 2 once the permission is granted.
    EXPECT_EQ(guarded.open(EventDelivery::pushed).error(), PeripheralError::notSupported);
    EXPECT_EQ(f.backend->counts().opened, 1);
    granted = true;
    EXPECT_EQ(guarded.missing(), std::nullopt);
    opened = guarded.open(EventDelivery::pushed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(f.backend->counts().opened, 2);
}
