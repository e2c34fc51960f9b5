/*
 * Holds a claim on a HID interface and decides whether a device may be opened on it. The
 * constructor enforces the claim's rules. confirmed() answers from the store when it can;
 * otherwise it runs the confirm exchange between two store writes.
 */
#include "peripherals/contract/HIDProfile.h"

#include <string>

#include "peripherals/Require.h"

namespace cobaltine {

HIDProfile::HIDProfile(std::string id, std::optional<int> vendorID,
                       std::optional<std::set<int>> productIDs, int usagePage,
                       std::optional<int> usage, std::optional<HIDUsage> lowEnergy, Confirm confirm,
                       Format format, Make make)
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
    if (!vendorID) {
        // confirm and productIDs are read through this because the parameters of the same names
        // were moved from in the initializer list.
        COBALTINE_REQUIRE(this->confirm != nullptr && usage.has_value(),
                          "a profile for any vendor has a confirm test and a usage");
        COBALTINE_REQUIRE(!this->productIDs && !lowEnergy,
                          "a profile for any vendor names no products or low-energy usage");
    }
}

Result<bool> HIDProfile::confirmed(ReportTransport& transport, const ReportFormat& format,
                                   ProductID product, std::string_view revision,
                                   ConfirmationStore& store) const {
    if (!confirm) return true;
    const ConfirmationKey key{id, product, std::string(revision)};
    // Any stored value ends the call here: asked and denied both give false, without touching the
    // device.
    if (const auto stored = store.confirmation(key))
        return *stored == ProtocolConfirmation::confirmed;
    if (!store.setConfirmation(ProtocolConfirmation::asked, key))
        return fail(PeripheralError::failure);
    const AnyResult<bool> passed = confirm(transport, format);
    // Returning here leaves asked in the store, so a later call with this key gives false rather
    // than this error.
    if (!passed) return fail(peripheralError(passed.error()));
    const auto outcome = *passed ? ProtocolConfirmation::confirmed : ProtocolConfirmation::denied;
    if (!store.setConfirmation(outcome, key)) return fail(PeripheralError::failure);
    return *passed;
}

}  // namespace cobaltine
