/*
 * Runs LinuxClassicPlatform against a fake BlueZ bus and checks its paired list, connection state
 * and change callback. The fixture's calls into the platform's activation and queries go through
 * sync on the platform's executor, while the test thread changes devices on the fake bus. The
 * change callback counts under a mutex and wakes until(), which asks for the paired list again.
 * The bus must be started before activate(), which connects to its address.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device_hid/linux/LinuxClassicPlatform.h"
#include "runtime/Sync.h"
#include "tests/device_hid/linux/FakeBluez.h"

using namespace cobaltine;

namespace linux_classic_platform_test {

struct ClassicOnFakeBluez {
    cobaltine::testing::FakeBluez bluez;
    std::shared_ptr<LinuxClassicPlatform> platform;
    std::mutex lock;
    std::condition_variable changed;
    int changes = 0;

    void activate() {
        platform = LinuxClassicPlatform::make(BluezConnection::make(bluez.address()));
        sync(platform->executor(), [this] {
            platform->activate([this] {
                std::lock_guard guard(lock);
                ++changes;
                changed.notify_all();
            });
        });
    }

    std::vector<ClassicPlatform::Paired> paired() {
        return sync(platform->executor(), [this] { return platform->pairedDevices(); });
    }

    // Waits up to 5 s until the paired list answers `done`.
    bool until(const std::function<bool(const std::vector<ClassicPlatform::Paired>&)>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (done(paired())) return true;
            std::unique_lock guard(lock);
            changed.wait_for(guard, std::chrono::milliseconds(20));
        }
        // One last look at the deadline catches a change that came during the final wait.
        return done(paired());
    }
};

}  // namespace linux_classic_platform_test

using namespace linux_classic_platform_test;

TEST(LinuxClassicPlatform, ListsPairedDevicesWithTheirClassAndFollowsTheirConnection) {
    ClassicOnFakeBluez bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    const std::string headset = bench.bluez.addDevice("hci0", "00:1B:66:AA:BB:CC", "QC Headset");
    (void)bench.bluez.addDevice("hci0", "00:1B:66:AA:BB:CD", "Not Paired");
    // Only the headset gets Paired, so a list of size 1 also shows that the second device is left
    // out.
    bench.bluez.update(headset, "org.bluez.Device1",
                       {{"Class", cobaltine::testing::FakeBluez::UInt32{0x240404}},
                        {"Paired", true},
                        {"Connected", true}});
    bench.activate();
    EXPECT_TRUE(bench.platform->isGranted());

    ASSERT_TRUE(bench.until([](const auto& paired) { return paired.size() == 1; }));
    const ClassicPlatform::Paired device = bench.paired().front();
    EXPECT_EQ(device.address, "00:1B:66:AA:BB:CC");
    EXPECT_EQ(device.name, "QC Headset");
    // Class 0x240404 holds the major class in bits 8 to 12, giving 4, and the minor class in bits
    // 2 to 7, where 0x04 shifted right by two gives 1.
    EXPECT_EQ(device.classMajor, 4);
    EXPECT_EQ(device.classMinor, 1);
    EXPECT_TRUE(device.isConnected);
    EXPECT_TRUE(sync(bench.platform->executor(),
                     [&] { return bench.platform->isConnected("00:1B:66:AA:BB:CC"); }));

    // Connected false is a disconnection, heard as a change.
    const int before = [&] {
        std::lock_guard guard(bench.lock);
        return bench.changes;
    }();
    bench.bluez.update(headset, "org.bluez.Device1", {{"Connected", false}});
    ASSERT_TRUE(bench.until([](const auto& paired) { return !paired.front().isConnected; }));
    EXPECT_FALSE(sync(bench.platform->executor(),
                      [&] { return bench.platform->isConnected("00:1B:66:AA:BB:CC"); }));
    EXPECT_EQ(sync(bench.platform->executor(),
                   [&] { return bench.platform->records("00:1B:66:AA:BB:CC"); }),
              ClassicPlatform::Records{});
    // The count is shared with the callback, so it is read under the lock; exceeding the value
    // taken before the update shows that the callback ran again.
    std::lock_guard guard(bench.lock);
    EXPECT_GT(bench.changes, before);
}
