// How the VIA catalogue reaches ViaKeyboard: its HID profile and its Bluetooth LE profile.
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via {

// Both profile functions hand out a reference to a function-local static. It is built on the first
// call, with the initialisation guarded by the language against concurrent first calls, and
// callers may keep the reference.
const HIDProfile& ViaKeyboard::profile() {
    static const HIDProfile profile(
        "keychron", vendorID, std::nullopt, 0xFF60, 0x61, std::nullopt, {},
        [](int outputLength) -> std::optional<ReportFormat> {
            return Via::format().fitting(outputLength);
        },
        [](std::shared_ptr<ReportTransport> transport, ReportFormat, DeviceCandidate candidate,
           std::shared_ptr<OriginalStore> originals) -> std::shared_ptr<Peripheral> {
            // The transport and the store of originals are moved into the keyboard. The chosen
            // report format is left unnamed because the constructor is not given it.
            return std::make_shared<ViaKeyboard>(std::move(transport), candidate,
                                                 std::move(originals));
        });
    return profile;
}

const BluetoothProfile& ViaKeyboard::bluetooth() {
    static const BluetoothProfile profile = [] {
        BluetoothProfile made{.manufacturers = {"Keychron"},
                              .vendorIDs = {vendorID},
                              .models = {},
                              .service = {},
                              .make = {}};
        // The table is keyed by the Bluetooth product id, not by the catalogue's own key, and a
        // model without one is left out.
        for (const auto& [product, model] : ViaModels::all())
            if (model.bluetooth)
                made.models.emplace(
                    model.bluetooth->value,
                    BluetoothModel{.name = model.name, .kind = PeripheralKind::keyboard});
        // No vendor service: the source's battery-only device (empty make).
        return made;
    }();
    return profile;
}

}  // namespace cobaltine::via
