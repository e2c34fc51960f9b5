#pragma once
// EventSource: how to reach a device's event channel. Both callbacks may be called from any
// thread.
#include <functional>
#include <memory>
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/contract/EventDelivery.h"
#include "peripherals/contract/EventTransport.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

struct EventSource {
    // The permission still needed before the channel can be opened, or none.
    std::function<std::optional<SystemPermission>()> missing;
    // Opens the channel for the given delivery.
    std::function<Result<std::shared_ptr<EventTransport>>(EventDelivery)> open;
};

}  // namespace cobaltine
