#pragma once
// HIDProperties: a HID node's properties turned into the values the claim rules and the device
// store work with (DeviceCandidate, HIDInterface), the rule for texts shown to the user, and the
// battery level the system publishes for a device.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device_hid/HidBackend.h"
#include "device_hid/HidNode.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDInterface.h"

namespace cobaltine::HIDProperties {

// The longest text shown, in Unicode scalars.
inline constexpr std::size_t shownLength = 64;

// Keeps the space and the scalars of the shown general categories (letters, marks other than
// enclosing ones, numbers, punctuation, symbols), at most 64 of them; bytes that are not
// well-formed UTF-8 are dropped. Other white space and invisible characters go, nothing is
// trimmed.
[[nodiscard]] std::string printable(std::string_view text);

[[nodiscard]] DeviceCandidate candidate(const HidNode& node, std::string source, int vendorID,
                                        std::string fallback);
[[nodiscard]] HIDInterface interface(const HidNode& node, bool isControl);
// The usages of the node's top-level collections, in descriptor order.
[[nodiscard]] std::vector<HIDUsage> usagePairs(const HidNode& node);
// The first battery level from 0 to 100 published below any of the nodes, in their order.
[[nodiscard]] std::optional<int> batteryPercent(HidBackend& backend,
                                                std::span<const HidNode> nodes);

}  // namespace cobaltine::HIDProperties
