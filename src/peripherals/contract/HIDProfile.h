#pragma once
// HIDProfile: how a driver catalogue claims a HID interface that exchanges input and output
// reports. A profile for any vendor proves the protocol with a `confirm` exchange first.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/contract/ProductID.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/files/ConfirmationStore.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class Peripheral;

class HIDProfile {
  public:
    // An exchange with the device that proves it speaks the protocol.
    using Confirm = std::function<AnyResult<bool>(ReportTransport&, const ReportFormat&)>;
    // The report format for the output-report length the interface offers; none when the
    // interface cannot carry the protocol.
    using Format = std::function<std::optional<ReportFormat>(int outputLength)>;
    using Make =
        std::function<std::shared_ptr<Peripheral>(std::shared_ptr<ReportTransport>, ReportFormat,
                                                  DeviceCandidate, std::shared_ptr<OriginalStore>)>;

    // Stops the program when the usage page is below 0xFF00, the low-energy usage's page is, or
    // a profile without vendor lacks a confirm test or a usage, or names products or a
    // low-energy usage.
    HIDProfile(std::string id, std::optional<int> vendorID, std::optional<std::set<int>> productIDs,
               int usagePage, std::optional<int> usage, std::optional<HIDUsage> lowEnergy,
               Confirm confirm, Format format, Make make);

    std::string id;
    std::optional<int> vendorID;              // none: any vendor, decided by `confirm`
    std::optional<std::set<int>> productIDs;  // none: every product of the vendor
    int usagePage;                            // vendor-defined, 0xFF00 or above
    std::optional<int> usage;                 // none: any usage on the page
    std::optional<HIDUsage> lowEnergy;        // the usage the device shows over Bluetooth LE
    Confirm confirm;                          // empty: no test needed
    Format format;
    Make make;

    // Whether the device may be opened on this profile. Runs the confirm test once per profile,
    // product and revision and remembers the outcome in `store`; `asked` is stored before the
    // test, so a test that never finishes (or fails) keeps the profile away from that revision
    // instead of probing it again. Fails with `failure` when the store refuses a write, and with
    // the test's own error when the test fails.
    [[nodiscard]] Result<bool> confirmed(ReportTransport& transport, const ReportFormat& format,
                                         ProductID product, std::string_view revision,
                                         ConfirmationStore& store) const;
};

}  // namespace cobaltine
