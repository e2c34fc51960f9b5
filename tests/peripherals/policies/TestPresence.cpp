// Presence: which failing devices stay listed, resting, and recognising one unit again.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "peripherals/policies/Presence.h"

using namespace cobaltine;

// A device is left out only when it is asleep and the second argument is false; another error, or
// none, keeps it listed. Resting starts at a count of two and continues above it.
TEST(Presence, OnlyADeviceAsleepFromTheStartIsLeftOut) {
    EXPECT_FALSE(Presence::isListed(PeripheralError::asleep, false));
    EXPECT_TRUE(Presence::isListed(PeripheralError::asleep, true));
    EXPECT_TRUE(Presence::isListed(PeripheralError::timeout, false));
    EXPECT_TRUE(Presence::isListed(std::nullopt, false));
    EXPECT_FALSE(Presence::rests(1));
    EXPECT_TRUE(Presence::rests(2));
    EXPECT_TRUE(Presence::rests(3));
}

// Two serials settle the matter alone: equal ones match although the second number differs, and
// different ones don't match despite the same model. Without both serials, vendor and model must
// be present and equal, so two missing models are no match.
TEST(Presence, SameUnitBySerialElseByVendorAndModel) {
    using Trace = Presence::Trace;
    const UnitKey wired(0x1532, 0x00B6, "PM2201H1234567");
    const UnitKey dongle(0x1532, 0x00B7, "PM2201H1234567");
    const UnitKey other(0x1532, 0x00B6, "PM2201H7654321");
    const UnitKey shared(0x1532, 0x00B6, std::nullopt);
    const struct {
        Trace a, b;
        bool isSame;
    } cases[]{
        {{wired, 0x1532, std::nullopt}, {dongle, 0x1532, std::nullopt}, true},
        {{wired, 0x1532, "Viper"}, {other, 0x1532, "Viper"}, false},
        {{std::nullopt, 0x1532, "Viper"}, {std::nullopt, 0x1532, "Viper"}, true},
        {{std::nullopt, 0x1532, "Viper"}, {std::nullopt, 0x046D, "Viper"}, false},
        {{std::nullopt, 0x1532, "Viper"}, {std::nullopt, 0x1532, "Basilisk"}, false},
        {{std::nullopt, 0x1532, std::nullopt}, {std::nullopt, 0x1532, std::nullopt}, false},
        // One serial missing: the model rule decides.
        {{wired, 0x1532, "Viper"}, {shared, 0x1532, "Viper"}, true},
        {{wired, 0x1532, "Viper"}, {std::nullopt, 0x1532, "Basilisk"}, false},
    };
    // Both directions are checked, since the answer must not depend on which trace is asked.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isSame(c.b), c.isSame) << c.a.model.value_or("-");
        EXPECT_EQ(c.b.isSame(c.a), c.isSame) << c.a.model.value_or("-");
    }
}

// The entry under the given key is never returned, even though it is the same unit: "a" is spared
// in the first call, but under the key "new" both "a" and "b" are superseded.
TEST(Presence, SupersededEntriesAreTheOthersOfTheSameUnit) {
    const UnitKey unit(0x1532, 0x00B6, "PM2201H1234567");
    const std::map<std::string, Presence::Trace> traces{
        {"a", {unit, 0x1532, std::nullopt}},
        {"b", {UnitKey(0x1532, 0x00B7, "PM2201H1234567"), 0x1532, std::nullopt}},
        {"c", {std::nullopt, 0x046D, "G Pro"}},
    };
    const Presence::Trace seen{UnitKey(0x1532, 0x00B8, "PM2201H1234567"), 0x1532, std::nullopt};
    auto keys = Presence::superseded(traces, seen, std::string("a"));
    EXPECT_EQ(keys, std::vector<std::string>{"b"});
    keys = Presence::superseded(traces, seen, std::string("new"));
    // Sorted first, so the check doesn't depend on the order in which keys are returned.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}
