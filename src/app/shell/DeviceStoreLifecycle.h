#pragma once
// DeviceStoreLifecycle: the shell's calls on the device store.
//
// STAND-IN: the store's start, permission re-check, hurry and leaving of temporary modes are
// being built with the store's discovery; until they join, each call is logged and does nothing.
// Replace each body with the store's call when it exists.
#include "app/shell/StoreLifecycle.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class DeviceStoreLifecycle final : public StoreLifecycle {
  public:
    explicit DeviceStoreLifecycle(DeviceStore& store) : store_(store) {}

    void start() override;
    void recheckPermissions() override;
    void hurry() override;
    void leaveTemporaryModes(double seconds) override;

  private:
    DeviceStore& store_;
};

}  // namespace cobaltine
