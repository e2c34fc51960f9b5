#pragma once
// SystemPermissions: how the application checks and asks for the three permissions it may need:
// input monitoring (the HID nodes of the supported devices), accessibility (the software
// remapper's event nodes and virtual keyboard) and Bluetooth. No desktop prompts for the first
// two: asking logs the remedy once (input monitoring) and shows the application's help on how to
// grant it, every time it is asked. Main thread only.
#include <functional>

#include "app/kit/SystemSettings.h"
#include "device_hid/BluetoothSource.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

struct SystemPermissions {
    using BluetoothAccess = BluetoothSource::Access;

    // The checks; an absent one counts as granted (Bluetooth as undetermined).
    std::function<bool()> isInputMonitoringGranted = {};
    std::function<bool()> isAccessibilityGranted = {};
    std::function<BluetoothAccess()> bluetoothAccess = {};
    // What asking does besides the help: the system's own request for input monitoring, the
    // Bluetooth sources' request, and a new check of the devices' access, so that a rule
    // installed meanwhile lifts the locks at once.
    std::function<void()> requestInputMonitoring = {};
    std::function<void()> requestBluetoothAccess = {};
    std::function<void()> recheckAccess = {};
    // Shows the help of a pane; empty: the application's help window.
    SystemSettings::ShowHelp showHelp = {};

    [[nodiscard]] bool hasInputMonitoring() const;
    [[nodiscard]] bool hasAccessibility() const;
    [[nodiscard]] BluetoothAccess bluetooth() const;

    // The request for a system permission, as the permissions page and the lock overlay ask it:
    // the system's request, then the help, in every case, then the access check.
    void request(SystemPermission permission) const;
    // Shows the accessibility help, in every case.
    void requestAccessibility() const;
    // Asks the Bluetooth sources, then shows the Bluetooth help only when access is denied.
    void requestBluetooth() const;
};

}  // namespace cobaltine
