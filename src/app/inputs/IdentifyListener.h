#pragma once
// IdentifyListener: what identify mode starts to hear the selected device's buttons: the button
// listener in the application, a fake in tests. Stopping it, or releasing it, ends its inputs.
#include <functional>
#include <memory>

#include "device_hid/RawInput.h"

namespace cobaltine {

class IdentifyListener {
  public:
    IdentifyListener() = default;
    IdentifyListener(const IdentifyListener&) = delete;
    IdentifyListener& operator=(const IdentifyListener&) = delete;
    virtual ~IdentifyListener() = default;

    virtual void stop() = 0;
};

// Starts a listener for a device's vendor and product id that calls `onInput` on the main
// executor for each input; none when the device's inputs cannot be opened.
using StartIdentifyListener = std::function<std::unique_ptr<IdentifyListener>(
    int vendorID, int productID, std::function<void(const RawInput&)> onInput)>;

}  // namespace cobaltine
