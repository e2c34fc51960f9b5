#pragma once
// Presence: whether a failing device stays listed, when a device that keeps sleeping is left to
// rest, and which listed entries a newly seen device replaces because they are the same unit.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/PeripheralError.h"
#include "peripherals/contract/UnitKey.h"

namespace cobaltine::Presence {

// What is remembered of a listed device to recognise it again.
struct Trace {
    std::optional<UnitKey> unit;
    int vendor = 0;
    std::optional<std::string> model;

    // Two serials decide alone (vendor and serial; one unit under two product ids is one
    // device); otherwise both need a model name, and vendor and model must match.
    [[nodiscard]] bool isSame(const Trace& other) const;

    friend bool operator==(const Trace&, const Trace&) = default;
};

// Only a device that was asleep from the start and never answered is left out of the list.
[[nodiscard]] constexpr bool isListed(std::optional<PeripheralError> failure, bool hasAnswered) {
    return failure != PeripheralError::asleep || hasAnswered;
}

// From the second asleep failure in a row the device is left to doze.
[[nodiscard]] constexpr bool rests(int afterAsleep) {
    return afterAsleep >= 2;
}

// The keys of the other entries that are the same device as `trace`, seen now under `key`, in
// the map's iteration order.
template <class Map, class Key>
[[nodiscard]] std::vector<Key> superseded(const Map& traces, const Trace& trace, const Key& key) {
    std::vector<Key> keys;
    for (const auto& [other, otherTrace] : traces)
        if (!(other == key) && otherTrace.isSame(trace)) keys.push_back(other);
    return keys;
}

}  // namespace cobaltine::Presence
