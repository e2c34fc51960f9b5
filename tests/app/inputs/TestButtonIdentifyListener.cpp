// Identify mode's listener in the application: a device none of whose input nodes open gives no
// listener, which the model takes as a start that failed; while the software remapper holds the
// mouse's nodes, identify mode hears the presses the remapper hands on.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/inputs/ButtonIdentifyListener.h"
#include "device_hid/BluetoothSource.h"
#include "tests/device_hid/linux/EvdevDevices.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

TEST(ButtonIdentifyListener, NoListenerWhenNoInputNodeOfTheDeviceOpens) {
    QTemporaryDir folder;
    ManualExecutor executor;
    int environments = 0;
    const StartIdentifyListener start = ButtonIdentifyListener::starter(executor, [&folder,
                                                                                   &environments] {
        ++environments;
        return ButtonListener::Environment{.tree = SysfsTree(folder.path().toStdString()),
                                           .inputFolder = (folder.path() + "/input").toStdString()};
    });
    EXPECT_EQ(start(0x1532, 0x00A8, 0, [](const RawInput&) {}), nullptr);
    EXPECT_EQ(environments, 1);  // asked anew at every start
}

TEST(ButtonIdentifyListener, HearsThePressesOfNodesTheRemapperHolds) {
    testing::EvdevDevices devices;
    devices.device("2", 0, {0x01, 0x02}, 1);  // event1
    devices.device("3", 0, {0x01, 0x02}, 1);  // event2, another unit of the model
    ManualExecutor executor;
    const auto grabbed = std::make_shared<GrabbedPresses>();
    const StartIdentifyListener start = ButtonIdentifyListener::starter(executor, [&] {
        return ButtonListener::Environment{.tree = devices.tree(),
                                           .inputFolder = testing::EvdevDevices::inputFolder,
                                           .syscalls = devices.evdev,
                                           .grabbed = grabbed};
    });
    std::vector<RawInput> heard;
    auto listener =
        start(testing::EvdevDevices::vendorID, testing::EvdevDevices::productID,
              devices.location(1), [&](const RawInput& input) { heard.push_back(input); });
    ASSERT_NE(listener, nullptr);

    // The remapper holds the nodes, so only the presses it hands on reach identify mode, those
    // of the selected unit alone.
    grabbed->pressed("event2", {0x09, 3, false});
    grabbed->pressed("event1", {0x09, 4, false});
    executor.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<RawInput>{{0x09, 4, false}}));
    listener->stop();
}

// A mouse of one model over USB, Bluetooth LE and classic Bluetooth: identify mode and the
// device report (which start the same listener) hear the selected unit, at the location its
// source's candidate gives, and none of its twins, whether it sends or the remapper holds it.
TEST(ButtonIdentifyListener, HearsTheSelectedUnitOfAModelOnEveryTransport) {
    using testing::EvdevDevices;
    using Link = EvdevDevices::Link;
    EvdevDevices devices;
    devices.device("2", 0, {0x01, 0x02}, 1);                                   // event1
    devices.bluetooth(Link::lowEnergy, "c0:ff:ee:00:00:01", {0x01, 0x02}, 1);  // event2
    devices.bluetooth(Link::classic, "00:1b:66:00:00:07", {0x01, 0x02}, 1);    // event3
    const std::int64_t locations[] = {
        devices.location(1),
        BluetoothSource::candidate(devices.node(2)).location,
        EvdevDevices::classicCandidate("00:1B:66:00:00:07").location,
    };
    ManualExecutor executor;
    const auto grabbed = std::make_shared<GrabbedPresses>();
    const StartIdentifyListener start = ButtonIdentifyListener::starter(executor, [&] {
        return ButtonListener::Environment{.tree = devices.tree(),
                                           .inputFolder = EvdevDevices::inputFolder,
                                           .syscalls = devices.evdev,
                                           .grabbed = grabbed};
    });
    for (int unit = 1; unit <= 3; ++unit) {
        SCOPED_TRACE(unit);
        std::vector<RawInput> heard;
        auto listener = start(EvdevDevices::vendorID, EvdevDevices::productID, locations[unit - 1],
                              [&](const RawInput& input) { heard.push_back(input); });
        ASSERT_NE(listener, nullptr);
        for (int event = 1; event <= 3; ++event) {
            devices.evdev->send(EvdevDevices::path(event),
                                testing::keyEvents(0x09, event, BTN_LEFT, 1));
            grabbed->pressed("event" + std::to_string(event), {0x09, 10 + event, false});
        }
        ASSERT_TRUE(executor.runUntil([&] { return heard.size() >= 2; }, Seconds{5}));
        executor.runUntilIdle();
        EXPECT_EQ(heard.size(), 2u);
        for (const std::int64_t usage : {unit, 10 + unit})
            EXPECT_NE(std::find(heard.begin(), heard.end(), RawInput{0x09, usage, false}),
                      heard.end())
                << usage;
        listener->stop();
    }
}

}  // namespace
}  // namespace cobaltine
