#include "app/window/PermissionsViewModel.h"

namespace cobaltine {

PermissionsViewModel::PermissionsViewModel(SystemPermissions permissions)
    : permissions_(std::move(permissions)) {
    recheck();
}

void PermissionsViewModel::recheck() {
    hasInputMonitoring_ = permissions_.hasInputMonitoring();
    hasAccessibility_ = permissions_.hasAccessibility();
    hasBluetooth_ = permissions_.bluetooth() == SystemPermissions::BluetoothAccess::granted;
}

std::vector<PermissionsViewModel::Row> PermissionsViewModel::rows() const {
    // Each row shows its own state: the remapper's access does not include reading the devices'
    // input nodes, so input monitoring is never shown as included in it.
    return {
        {Permission::inputMonitoring, "permission.input", hasInputMonitoring_,
         "permission.granted"},
        {Permission::accessibility, "permission.accessibility", hasAccessibility_,
         "permission.granted"},
        {Permission::bluetooth, "permission.bluetooth", hasBluetooth_, "permission.granted"},
    };
}

void PermissionsViewModel::request(Permission permission) const {
    switch (permission) {
        case Permission::inputMonitoring:
            permissions_.request(SystemPermission::inputMonitoring);
            break;
        case Permission::accessibility:
            permissions_.requestAccessibility();
            break;
        case Permission::bluetooth:
            permissions_.requestBluetooth();
            break;
    }
}

}  // namespace cobaltine
