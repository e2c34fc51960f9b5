#pragma once
// DeviceStoreLifecycle: the shell's calls on the device store. The store's asynchronous calls are
// spawned on the main executor and cancelled when the shell lets go of the store.
#include <stop_token>

#include "app/shell/StoreLifecycle.h"
#include "runtime/Executor.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class DeviceStoreLifecycle final : public StoreLifecycle {
  public:
    DeviceStoreLifecycle(Executor& executor, DeviceStore& store)
        : executor_(executor), store_(store) {}
    ~DeviceStoreLifecycle() override { calls_.request_stop(); }
    DeviceStoreLifecycle(const DeviceStoreLifecycle&) = delete;
    DeviceStoreLifecycle& operator=(const DeviceStoreLifecycle&) = delete;

    void start() override;
    void recheckPermissions() override;
    void hurry() override;
    void leaveTemporaryModes(double seconds) override;

  private:
    Executor& executor_;
    DeviceStore& store_;
    std::stop_source calls_;
};

}  // namespace cobaltine
