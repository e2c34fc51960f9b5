/*
 * Moves the arguments into public fields and then checks them; the fields stay writable, so the
 * rules are tested only here.
 */
#include "peripherals/contract/FeatureProfile.h"

#include "peripherals/Require.h"

namespace cobaltine {

FeatureProfile::FeatureProfile(std::string id, int vendorID,
                               std::optional<std::set<int>> productIDs, HIDUsage channel,
                               FeatureFormat format, std::optional<EventFormat> events,
                               bool isLowEnergy, Make make)
    : id(std::move(id)),
      vendorID(vendorID),
      productIDs(std::move(productIDs)),
      channel(channel),
      format(std::move(format)),
      events(std::move(events)),
      isLowEnergy(isLowEnergy),
      make(std::move(make)) {
    COBALTINE_REQUIRE(channel.page >= 0xFF00, "a feature channel is on a vendor-defined page");
    // The parameter events has been moved from by now, and a moved-from optional still reports a
    // value, so the test reads the member.
    COBALTINE_REQUIRE(!isLowEnergy || !this->events.has_value(),
                      "a low-energy feature profile has no event channel");
}

}  // namespace cobaltine
