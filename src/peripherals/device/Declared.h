#pragma once
// Declared: what a device state says of one of its settings: whether the device offers a change,
// and whether the setting's values are bounded (its limits are known).
namespace cobaltine {

struct Declared {
    bool isEditable = false;
    bool isBounded = false;

    friend constexpr bool operator==(const Declared&, const Declared&) = default;
};

}  // namespace cobaltine
