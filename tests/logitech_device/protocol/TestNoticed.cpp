/*
 * Follows reports through a Noticed object that is first taught which feature sits at which index
 * and then names the feature behind an event. The object keeps what it learnt, so the order of the
 * learn() and notice() calls matters: the same battery report gives nothing, then batteryStatus,
 * then unifiedBattery.
 */
#include <gtest/gtest.h>

#include "logitech_device/protocol/Noticed.h"

namespace cobaltine::logitech {
namespace {

TEST(Noticed, RoutesOnlyLearntFeaturesWithTheirEventNumbers) {
    HIDPP::Noticed noticed;
    //                      short  dev   feat  ev|sw
    const Bytes battery{0x10, 0x01, 0x06, 0x00, 0x40, 0x00, 0x00};
    // The high half of the fourth byte is the event number, so 0x10 is event 1 and 0x20 is event
    // 2.
    const Bytes batteryEvent1{0x10, 0x01, 0x06, 0x10, 0x40, 0x00, 0x00};
    const Bytes profileEvent1{0x10, 0x01, 0x09, 0x10, 0x00, 0x00, 0x00};
    const Bytes profileEvent2{0x10, 0x01, 0x09, 0x20, 0x00, 0x00, 0x00};
    const Bytes hostEvent{0x10, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00};

    EXPECT_EQ(noticed.notice(battery), std::nullopt) << "nothing learnt yet";
    noticed.learn(Feature::batteryStatus, 6);
    noticed.learn(Feature::onboardProfiles, 9);
    noticed.learn(Feature::changeHost, 5);    // no events: not routed
    noticed.learn(Feature::unifiedBattery, 0);  // index 0: nothing

    using Notice = HIDPP::Noticed::Notice;
    EXPECT_EQ(noticed.notice(battery), (Notice{1, Feature::batteryStatus, 0}));
    // Knowing the index is not enough: batteryStatus is routed for event 0, onboardProfiles for
    // event 1.
    EXPECT_EQ(noticed.notice(batteryEvent1), std::nullopt);
    EXPECT_EQ(noticed.notice(profileEvent1), (Notice{1, Feature::onboardProfiles, 1}));
    EXPECT_EQ(noticed.notice(profileEvent2), std::nullopt);
    EXPECT_EQ(noticed.notice(hostEvent), std::nullopt);
    EXPECT_EQ(noticed.notice(Bytes{0x10, 0x01, 0x00, 0x00, 0, 0, 0}), std::nullopt);

    // A later feature at the same index replaces the earlier one.
    noticed.learn(Feature::unifiedBattery, 6);
    EXPECT_EQ(noticed.notice(battery), (Notice{1, Feature::unifiedBattery, 0}));
}

}  // namespace
}  // namespace cobaltine::logitech
