#pragma once
// HIDMatching: one matching rule of a HID monitor. A node matches a rule by its vendor id, or by
// a usage pair its report descriptor declares; a monitor takes the nodes that match any of its
// rules.
#include <optional>
#include <vector>

#include "device_hid/HidNode.h"
#include "peripherals/contract/HIDUsage.h"

namespace cobaltine {

class Claims;

struct HIDMatching {
    std::optional<int> vendorID{};
    std::optional<HIDUsage> usage{};

    [[nodiscard]] static HIDMatching vendor(int id) { return {.vendorID = id}; }
    [[nodiscard]] static HIDMatching declaring(HIDUsage usage) { return {.usage = usage}; }

    // The rules a monitor of usage or report profiles watches with: one per generic usage of the
    // claims, in their order, then one per bound vendor id, ascending.
    [[nodiscard]] static std::vector<HIDMatching> from(const Claims& claims);

    // Every field the rule names holds for the node.
    [[nodiscard]] bool matches(const HidNode& node) const;
    // The node matches some rule of the list.
    [[nodiscard]] static bool anyMatches(const std::vector<HIDMatching>& rules,
                                         const HidNode& node);

    friend bool operator==(const HIDMatching&, const HIDMatching&) = default;
};

}  // namespace cobaltine
