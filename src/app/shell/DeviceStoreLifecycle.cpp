#include "app/shell/DeviceStoreLifecycle.h"

#include "runtime/Task.h"

namespace cobaltine {

void DeviceStoreLifecycle::start() {
    store_.start();
}

void DeviceStoreLifecycle::recheckPermissions() {
    spawn(executor_, store_.recheckPermissions(), calls_.get_token());
}

void DeviceStoreLifecycle::hurry() {
    spawn(executor_, store_.hurry(), calls_.get_token());
}

void DeviceStoreLifecycle::leaveTemporaryModes(double) {
    // The store does not ask devices to leave temporary modes yet; nothing waits at quit.
    DeviceStore::trace().debug("no device leaves a temporary mode in this build yet");
}

}  // namespace cobaltine
