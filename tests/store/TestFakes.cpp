// The store's tests lean on these fakes running devices on workers: they must hold up there.
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/DeviceWorker.h"
#include "tests/support/FakeDevice.h"
#include "tests/support/FakeSource.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(FakeDevice, AHungCallBlocksItsWorkerUntilReleased) {
    auto script = std::make_shared<FakeScript>();
    auto device = std::make_shared<FakeDevice<PointerDevice>>(script);
    script->hang("setLiftOff");
    DeviceWorker worker(".test");
    // Set on the worker's thread and read on the test's, hence atomic.
    std::atomic<bool> done = false;
    ASSERT_TRUE(worker.post([&] {
        (void)device->setLiftOff(2);
        (void)device->battery();
        done = true;
    }));
    ASSERT_TRUE(script->waitUntilHanging("setLiftOff"));
    EXPECT_FALSE(done);
    // A call is recorded before it blocks, which is what lets a test see a hung one. The battery
    // call behind it on the same worker has not begun.
    EXPECT_EQ(script->callsSoFar(), std::vector<std::string>{"setLiftOff(2)"});
    script->release("setLiftOff");
    // The empty job runs behind the posted one, so once it returns the released call and the
    // battery call have both ended.
    worker.sync([] {});
    EXPECT_TRUE(done);
    EXPECT_EQ(script->callsSoFar(), (std::vector<std::string>{"setLiftOff(2)", "battery"}));
}

TEST(FakeDevice, NotifyingFakeStreamsWhatTheTestFeeds) {
    auto script = std::make_shared<FakeScript>();
    script->noticeMeans = Means::needs(SystemPermission::inputMonitoring);
    script->announcement = ChangeNotice{{Capability::pointer}, true};
    FakeDevice<NotifyingDevice> device(script);
    EXPECT_FALSE(script->notify(ChangeNotice{}));  // no stream yet
    auto stream = device.notices();
    EXPECT_TRUE(script->notify(ChangeNotice{{Capability::rate}, false}));
    // Ending the stream does not discard what was fed before: the rate notice is still delivered,
    // and only then does the stream give nothing. Later notices are turned away, as they were
    // before the stream was opened.
    script->finishNotices();
    EXPECT_EQ(stream.poll(), (ChangeNotice{{Capability::rate}, false}));
    EXPECT_EQ(stream.next(Seconds{0}), std::nullopt);
    EXPECT_FALSE(script->notify(ChangeNotice{}));
    EXPECT_EQ(device.noticeMeans(), Means::needs(SystemPermission::inputMonitoring));
    EXPECT_EQ(device.announces(), (ChangeNotice{{Capability::pointer}, true}));
}

TEST(FakeSource, AnswersWhatTheTestScripted) {
    const DeviceCandidate known{.id = 1, .source = "hid", .location = 20};
    const DeviceCandidate unknown{.id = 2, .source = "hid", .location = 21};
    FakeSource source("hid");
    const auto device = std::make_shared<FakeDevice<>>();
    source.answer(known, device);
    source.setDetection(known, {"interface 0"});
    // Nobody listens before the source is started, so the report is turned down. It is not kept
    // for later either: the list below holds the second report alone.
    EXPECT_FALSE(source.report({known}));

    std::vector<std::vector<DeviceCandidate>> reports;
    source.start([&](std::vector<DeviceCandidate> list) { reports.push_back(std::move(list)); });
    EXPECT_TRUE(source.report({known, unknown}));
    EXPECT_EQ(reports, (std::vector<std::vector<DeviceCandidate>>{{known, unknown}}));

    EXPECT_EQ(source.peripheral(known), device);
    EXPECT_EQ(source.peripheral(unknown), std::unexpected(AnyError(PeripheralError::failure)));
    // An attempt to open counts even when it fails, so the candidate without a scripted answer is
    // listed too, in the order of the calls.
    EXPECT_EQ(source.opened(), (std::vector<DeviceCandidate>{known, unknown}));
    EXPECT_EQ(source.detection(known), std::vector<std::string>{"interface 0"});
    EXPECT_TRUE(source.detection(unknown).empty());
    // Scripting a detection does not give the candidate any interfaces; the two answers are
    // separate.
    EXPECT_TRUE(source.interfaces(known).empty());
}
