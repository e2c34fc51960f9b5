#pragma once
// IdentifyListener: what identify mode starts to hear the selected device's buttons: the button
// listener in the application, a fake in tests. Stopping it, or releasing it, ends its inputs.
#include <cstdint>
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

// Starts a listener for the unit of a device's vendor and product id at `location` (another unit
// of the model is not heard) that calls `onInput` on the main executor for each input; none when
// the device's inputs cannot be opened.
using StartIdentifyListener = std::function<std::unique_ptr<IdentifyListener>(
    int vendorID, int productID, std::int64_t location,
    std::function<void(const RawInput&)> onInput)>;

}  // namespace cobaltine
