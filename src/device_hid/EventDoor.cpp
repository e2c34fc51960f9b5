/*
 * Holds what is needed to open an event channel later and checks the permission at that moment.
 * The source it hands out forwards both of its calls to the door, so the answer follows the
 * permission check at each call and each open makes a separate channel.
 */
#include "device_hid/EventDoor.h"

#include "device_hid/EventChannel.h"
#include "peripherals/Require.h"

namespace cobaltine {

EventDoor::EventDoor(std::shared_ptr<HidBackend> backend, HidNode device, EventFormat format,
                     std::optional<SystemPermission> permission, Claims::IsGranted isGranted)
    : backend_(std::move(backend)),
      device_(std::move(device)),
      format_(std::move(format)),
      permission_(permission),
      isGranted_(std::move(isGranted)) {
    COBALTINE_REQUIRE(backend_ != nullptr && isGranted_ != nullptr,
                      "an event door needs a backend and a permission check");
}

std::optional<SystemPermission> EventDoor::missing() const {
    // A door made without a permission never reports one missing and does not ask the check.
    if (permission_ && !isGranted_(*permission_)) return permission_;
    return std::nullopt;
}

Result<std::shared_ptr<EventTransport>> EventDoor::open(EventDelivery delivery) const {
    // Tested before the node is touched, so a refused permission and a node that fails to open
    // give different errors.
    if (missing()) return fail(PeripheralError::notSupported);
    auto channel = EventChannel::open(*backend_, device_, format_, delivery);
    if (!channel) return std::unexpected(channel.error());
    return std::shared_ptr<EventTransport>(std::move(*channel));
}

EventSource EventDoor::source(std::shared_ptr<const EventDoor> door) {
    COBALTINE_REQUIRE(door != nullptr, "an event source needs its door");
    // Both functions capture the shared pointer, so the door lives as long as either of them.
    return EventSource{
        .missing = [door] { return door->missing(); },
        .open = [door](EventDelivery delivery) { return door->open(delivery); },
    };
}

}  // namespace cobaltine
