#include <chrono>

#include <gtest/gtest.h>

#include "tests/store/StoreFixture.h"
#include "tests/support/FakeSource.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Temporary = FakeDevice<TemporaryModeDevice>;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Task<void> reading(std::function<Task<std::vector<std::string>>()> read,
                   std::shared_ptr<std::optional<std::vector<std::string>>> out) {
    *out = co_await read();
}

}  // namespace

TEST(DeviceStoreQuit, WithoutTemporaryModesNothingWaits) {
    StoreFixture f;
    f.store->links.set(linksOf({{}}));
    const auto start = std::chrono::steady_clock::now();
    f.store->leaveTemporaryModes(100);
    EXPECT_LT(secondsSince(start), 1.0);
}

TEST(DeviceStoreQuit, DevicesLeaveTheirModesTogetherWithinTheLimit) {
    StoreFixture f;
    auto links = linksOf({{.location = 20}, {.location = 30, .isPartial = true}});
    std::vector<std::shared_ptr<FakeScript>> scripts;
    for (auto& link : links) {
        scripts.push_back(std::make_shared<FakeScript>());
        scripts.back()->hang("leaveTemporaryMode");
        link.peripheral = std::make_shared<Temporary>(scripts.back());
    }
    links[1].absence = f.store->absence(false);
    links[1].worker = nullptr;
    f.store->links.set(links);
    const auto start = std::chrono::steady_clock::now();
    f.store->leaveTemporaryModes(0.3);
    const double waited = secondsSince(start);
    EXPECT_GE(waited, 0.29);
    EXPECT_LT(waited, 2.0);
    // Both were asked while neither answered: at the same time.
    for (const auto& script : scripts) {
        EXPECT_TRUE(script->waitUntilHanging("leaveTemporaryMode", std::chrono::seconds(1)));
        script->release("leaveTemporaryMode");
    }
    // Devices that answer in time end the wait at once.
    const auto again = std::chrono::steady_clock::now();
    f.store->leaveTemporaryModes(100);
    EXPECT_LT(secondsSince(again), 1.0);
}

TEST(DeviceStoreQuit, TheReportSourceOfTheSelectedDevice) {
    StoreFixture f;
    auto source = std::make_shared<FakeSource>("hid");
    auto script = std::make_shared<FakeScript>();
    script->reportLines = {"line"};
    auto links = linksOf({{.location = 20},
                          {.location = 30,
                           .vendor = 0x46D,
                           .product = 0xC539,
                           .isPartial = true,
                           .isAsleep = true}});
    links[0].peripheral = std::make_shared<FakeDevice<>>(script);
    f.store->links.set(links);
    EXPECT_FALSE(f.store->reportSource());
    f.store->setSelection(links[0].device.id);
    // The link's source is not known.
    EXPECT_FALSE(f.store->reportSource());

    source->setDetection(links[0].candidate, {"found"});
    f.store->sources["hid"] = source;
    const auto report = f.store->reportSource();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->device.id, links[0].device.id);
    EXPECT_EQ(report->controller, "hid");
    EXPECT_EQ(report->detection,
              (std::vector<std::string>{"found", "receiver without peripheral: 46D:C539 hid"}));

    // The reader keeps the device object after the device left.
    f.store->links.set({});
    auto lines = std::make_shared<std::optional<std::vector<std::string>>>();
    spawn(f.executor, reading(report->read, lines));
    ASSERT_TRUE(f.executor.runUntil([&] { return lines->has_value(); }, Seconds{5}));
    ASSERT_FALSE((*lines)->empty());
    EXPECT_EQ((*lines)->front(), "line");
}
