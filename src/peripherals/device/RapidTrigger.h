#pragma once
// RapidTrigger: an analog key's rapid-trigger setting; sensitivities in tenths of a millimetre.
#include <optional>

namespace cobaltine {

struct RapidTrigger {
    RapidTrigger(bool isOn, int tenths, std::optional<int> release = std::nullopt)
        : isOn(isOn), tenths(tenths), release(release) {}

    bool isOn = false;
    int tenths = 0;              // press sensitivity
    std::optional<int> release;  // a separate release sensitivity, when the device has one

    friend bool operator==(const RapidTrigger&, const RapidTrigger&) = default;
};

}  // namespace cobaltine
