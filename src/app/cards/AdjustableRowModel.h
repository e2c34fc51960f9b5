#pragma once
// AdjustableRowModel: how one `Adjustable` value is edited: a toggle for a toggle unit, a choice
// among its options or a stepper over its range when it may change, else a read-only value.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/cards/CardText.h"
#include "peripherals/device/Adjustable.h"

namespace cobaltine {

struct AdjustableRowModel {
    enum class Form { toggle, choice, stepper, metric };

    // `name`, when given, labels every value instead of the unit's text.
    [[nodiscard]] static AdjustableRowModel make(const Adjustable& choice,
                                                 const std::function<CardText(int)>& name = {});

    Form form = Form::metric;
    int value = 0;
    CardText valueText;
    bool isOn = false;                              // toggle
    bool isEnabled = false;                         // toggle: whether it can change
    std::vector<std::pair<int, CardText>> options;  // choice, in the device's order
    std::optional<int> up;    // stepper: the next allowed value, none at the top
    std::optional<int> down;  // stepper: the previous allowed value, none at the bottom

    friend bool operator==(const AdjustableRowModel&, const AdjustableRowModel&) = default;
};

}  // namespace cobaltine
