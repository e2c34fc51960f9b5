/*
 * Builds a usage profile and aborts if its usage page is 0xFF00 or above, the vendor-defined
 * range.
 */
#include "peripherals/UsageProfile.h"

#include "peripherals/Require.h"

namespace cobaltine {

UsageProfile::UsageProfile(std::string id, HIDUsage usage, Make make)
    : id(std::move(id)), usage(usage), make(std::move(make)) {
    COBALTINE_REQUIRE(usage.page < 0xFF00, "a usage profile claims a standard usage");
}

}  // namespace cobaltine
