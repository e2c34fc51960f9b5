/*
 * Builds a HID profile from its parts and aborts the program if they contradict each other. The
 * checks run after the members are set, so a profile that exists has passed them all.
 */
#include "peripherals/HIDProfile.h"

#include "peripherals/Require.h"

namespace cobaltine {

HIDProfile::HIDProfile(std::string id, std::optional<int> vendorID,
                       std::optional<std::set<int>> productIDs, int usagePage,
                       std::optional<int> usage, std::optional<HIDUsage> lowEnergy,
                       Confirm confirm, Format format, Make make)
    : id(std::move(id)),
      vendorID(vendorID),
      productIDs(std::move(productIDs)),
      usagePage(usagePage),
      usage(usage),
      lowEnergy(lowEnergy),
      confirm(std::move(confirm)),
      format(std::move(format)),
      make(std::move(make)) {
    COBALTINE_REQUIRE(usagePage >= 0xFF00, "a HID profile claims a vendor-defined page");
    COBALTINE_REQUIRE(!lowEnergy || lowEnergy->page >= 0xFF00,
                      "a low-energy usage is on a vendor-defined page");
    // Without a vendor to narrow the match, the usage and the confirm test must do it. The check
    // reads this->confirm because the parameter of that name has already been moved from.
    if (!vendorID) {
        COBALTINE_REQUIRE(this->confirm != nullptr && usage.has_value(),
                          "a profile for any vendor has a confirm test and a usage");
        COBALTINE_REQUIRE(!this->productIDs && !lowEnergy,
                          "a profile for any vendor names no products or low-energy usage");
    }
}

}  // namespace cobaltine
