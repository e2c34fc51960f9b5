#pragma once
// HidrawLedger: what a watch has told its listener is present, and the rule that turns the
// listing and the kernel's add and remove events into arrivals and removals, each once. The
// events are subscribed to before the listing, so an event may repeat what the listing found,
// or name an earlier device whose node name the listed one has taken over; the registry id in
// the event's device path tells them apart.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/HidNodeEvent.h"

namespace cobaltine {

class HidrawLedger {
  public:
    // Reads the node's properties now; none when it is gone again.
    using Reader = std::function<std::optional<HidNode>(const std::string& name)>;

    // A node the listing found.
    [[nodiscard]] std::vector<HidNodeEvent> listed(HidNode node);
    // An add event for `name` whose device path names `registryID` (none when it names none).
    [[nodiscard]] std::vector<HidNodeEvent> added(const std::string& name,
                                                  std::optional<std::uint64_t> registryID,
                                                  const Reader& read);
    // A remove event.
    [[nodiscard]] std::vector<HidNodeEvent> removed(const std::string& name,
                                                    std::optional<std::uint64_t> registryID);

    // The registry id in an event's device path: the HID device's name is the folder above
    // "hidraw/hidrawN" (".../0003:1532:0084.000A/hidraw/hidraw3" names 10).
    [[nodiscard]] static std::optional<std::uint64_t> registryIDOfPath(std::string_view devpath);

  private:
    std::map<std::string, HidNode> nodes_;
};

}  // namespace cobaltine
