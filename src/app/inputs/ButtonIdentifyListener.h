#pragma once
// ButtonIdentifyListener: identify mode's listener in the application, the button listener on
// the device's input event nodes.
#include <functional>
#include <memory>

#include "app/inputs/IdentifyListener.h"
#include "device_hid/linux/ButtonListener.h"
#include "runtime/Executor.h"

namespace cobaltine {

class ButtonIdentifyListener final : public IdentifyListener {
  public:
    explicit ButtonIdentifyListener(std::unique_ptr<ButtonListener> listener)
        : listener_(std::move(listener)) {}

    void stop() override { listener_->stop(); }

    // Starts button listeners on `main` in the environment `environment` gives at each start.
    [[nodiscard]] static StartIdentifyListener starter(
        Executor& main, std::function<ButtonListener::Environment()> environment);

  private:
    std::unique_ptr<ButtonListener> listener_;
};

}  // namespace cobaltine
