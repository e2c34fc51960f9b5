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

void DeviceStoreLifecycle::leaveTemporaryModes(double seconds) {
    store_.leaveTemporaryModes(seconds);
}

}  // namespace cobaltine
