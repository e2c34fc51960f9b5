#pragma once
// EventDoor: the way to a device's event channel, handed to its feature exchange as an
// EventSource: whether a permission is still missing, and opening an EventChannel on the node
// that carries the events.
#include <memory>
#include <optional>

#include "device_hid/Claims.h"
#include "device_hid/HidBackend.h"
#include "device_hid/HidNode.h"
#include "peripherals/contract/EventFormat.h"
#include "peripherals/contract/EventSource.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class EventDoor {
  public:
    // `permission`: what listening to the node needs (its interface's listening permission).
    EventDoor(std::shared_ptr<HidBackend> backend, HidNode device, EventFormat format,
              std::optional<SystemPermission> permission, Claims::IsGranted isGranted);

    // The door's permission while the system does not grant it, else none.
    [[nodiscard]] std::optional<SystemPermission> missing() const;
    // A new channel with the given delivery; `notSupported` while a permission is missing (and
    // nothing is opened), `transport` when the node cannot be opened.
    [[nodiscard]] Result<std::shared_ptr<EventTransport>> open(EventDelivery delivery) const;
    // Both operations as a source; the source holds the door.
    [[nodiscard]] static EventSource source(std::shared_ptr<const EventDoor> door);

  private:
    std::shared_ptr<HidBackend> backend_;
    HidNode device_;
    EventFormat format_;
    std::optional<SystemPermission> permission_;
    Claims::IsGranted isGranted_;
};

}  // namespace cobaltine
