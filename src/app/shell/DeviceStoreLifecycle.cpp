#include "app/shell/DeviceStoreLifecycle.h"

namespace cobaltine {

void DeviceStoreLifecycle::start() {
    DeviceStore::trace().notice("discovery does not start yet in this build");
}

void DeviceStoreLifecycle::recheckPermissions() {
    DeviceStore::trace().debug("permission re-check is not in this build yet");
}

void DeviceStoreLifecycle::hurry() {
    DeviceStore::trace().debug("wake hurry is not in this build yet");
}

void DeviceStoreLifecycle::leaveTemporaryModes(double) {
    (void)store_;
    DeviceStore::trace().debug("no device leaves a temporary mode in this build yet");
}

}  // namespace cobaltine
