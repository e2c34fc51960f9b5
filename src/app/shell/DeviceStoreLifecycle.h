#pragma once
// DeviceStoreLifecycle: the shell's calls on the device store. The store's asynchronous calls are
// spawned on the main executor and cancelled when the shell lets go of the store. Quit runs the
// store's quit in a nested event loop, since the main executor (and so the write drain) runs on
// the event loop of the thread that quits.
#include <stop_token>

#include "app/shell/StoreLifecycle.h"
#include "runtime/Executor.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class DeviceStoreLifecycle final : public StoreLifecycle {
  public:
    // How long the nested loop waits past the quit limit for the store's own limit to end it:
    // the loop ends then even when the store's quit never does.
    static constexpr double quitGrace = 0.25;  // seconds

    DeviceStoreLifecycle(Executor& executor, DeviceStore& store)
        : executor_(executor), store_(store) {}
    ~DeviceStoreLifecycle() override { calls_.request_stop(); }
    DeviceStoreLifecycle(const DeviceStoreLifecycle&) = delete;
    DeviceStoreLifecycle& operator=(const DeviceStoreLifecycle&) = delete;

    void start() override;
    void recheckPermissions() override;
    void hurry() override;
    bool quit(double seconds) override;
    bool leaveTemporaryModes(double seconds) override;

  private:
    Executor& executor_;
    DeviceStore& store_;
    std::stop_source calls_;
};

}  // namespace cobaltine
