/*
 * Each check and request goes through an optional callback, tested before the call because an
 * empty std::function throws when called. A request runs the system's hook first and then turns to
 * the help pane, so the help appears even where no hook is set.
 */
#include "app/shell/SystemPermissions.h"

namespace cobaltine {

bool SystemPermissions::hasInputMonitoring() const {
    return !isInputMonitoringGranted || isInputMonitoringGranted();
}

bool SystemPermissions::hasAccessibility() const {
    return !isAccessibilityGranted || isAccessibilityGranted();
}

SystemPermissions::BluetoothAccess SystemPermissions::bluetooth() const {
    return bluetoothAccess ? bluetoothAccess() : BluetoothAccess::undetermined;
}

void SystemPermissions::request(SystemPermission permission) const {
    switch (permission) {
        case SystemPermission::inputMonitoring:
            if (requestInputMonitoring) requestInputMonitoring();
            SystemSettings::open(SystemSettings::Pane::inputMonitoring, showHelp);
            break;
    }
    if (recheckAccess) recheckAccess();
}

void SystemPermissions::requestAccessibility() const {
    SystemSettings::open(SystemSettings::Pane::accessibility, showHelp);
}

void SystemPermissions::requestBluetooth() const {
    if (requestBluetoothAccess) requestBluetoothAccess();
    // Read after the request, so a refusal it has just brought about already counts. Without a
    // bluetoothAccess callback the state is undetermined and no help opens.
    if (bluetooth() == BluetoothAccess::denied)
        SystemSettings::open(SystemSettings::Pane::bluetooth, showHelp);
}

}  // namespace cobaltine
