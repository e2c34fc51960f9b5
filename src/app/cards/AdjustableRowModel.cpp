/*
 * Chooses the editing form of a value from its unit, its editability and its kind of allowed
 * values, in that order, and fills the fields which that form needs beside the value and its text.
 */
#include "app/cards/AdjustableRowModel.h"

#include "app/cards/Steps.h"
#include "app/cards/ValueLabels.h"

namespace cobaltine {

AdjustableRowModel AdjustableRowModel::make(const Adjustable& choice,
                                            const std::function<CardText(int)>& name) {
    const auto text = [&](int v) { return name ? name(v) : adjustableLabel(v, choice); };
    AdjustableRowModel row;
    row.value = choice.value;
    row.valueText = text(choice.value);
    // Tested before editability, so a toggle that cannot change stays a disabled toggle and does
    // not become read-only text.
    if (choice.unit == Adjustable::Unit::toggle) {
        row.form = Form::toggle;
        row.isOn = choice.value != 0;
        row.isEnabled = choice.isEditable();
        return row;
    }
    // The form is still metric here, its default.
    if (!choice.isEditable()) return row;
    if (const auto* options = std::get_if<Adjustable::Options>(&choice.allowed)) {
        row.form = Form::choice;
        for (int v : options->values)
            row.options.emplace_back(v, text(v));
        return row;
    }
    row.form = Form::stepper;
    row.up = adjustableStep(choice, StepDirection::up);
    row.down = adjustableStep(choice, StepDirection::down);
    return row;
}

}  // namespace cobaltine
