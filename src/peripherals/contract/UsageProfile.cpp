/*
 * Defines a claim by standard HID usage and the ready-made profile for lamp arrays. The factory of
 * that profile looks for the reports in the interface, hands the transport to LampArray::make and
 * returns either failure as an error.
 */
#include "peripherals/contract/UsageProfile.h"

#include "peripherals/Require.h"
#include "peripherals/lamparray/LampArray.h"

namespace cobaltine {

UsageProfile::UsageProfile(std::string id, HIDUsage usage, Make make)
    : id(std::move(id)), usage(usage), make(std::move(make)) {
    // Pages from 0xFF00 up are vendor-defined, so one usage there can mean different things from
    // vendor to vendor.
    COBALTINE_REQUIRE(usage.page < 0xFF00, "a usage profile claims a standard usage");
}

const UsageProfile& UsageProfile::lampArray() {
    // Built on the first call and shared by later ones, so the returned reference outlives the
    // caller.
    static const UsageProfile profile(
        "lamparray", HIDUsage{0x59, 0x01},
        [](std::shared_ptr<FeatureTransport> transport, DeviceCandidate candidate,
           HIDInterface interface) -> AnyResult<std::shared_ptr<Peripheral>> {
            const auto reports = LampArray::Reports::in(interface);
            if (!reports) return std::unexpected(PeripheralError::notSupported);
            // Only Bluetooth is recognised here; for other transports the connection is passed on
            // as absent, not assumed to be wired.
            const bool isBluetooth = interface.transport == "Bluetooth" ||
                                     interface.transport == HIDInterface::lowEnergy;
            auto device = LampArray::make(
                std::move(transport), *reports, candidate.name, false,
                ProductID{candidate.vendorID, candidate.productID},
                isBluetooth ? std::optional(Connection::bluetooth) : std::nullopt, false);
            if (!device) return std::unexpected(device.error());
            return std::shared_ptr<Peripheral>(std::move(*device));
        });
    return profile;
}

}  // namespace cobaltine
