#pragma once
// The direction of one stepper press.
namespace cobaltine {

enum class StepDirection { down, up };

}  // namespace cobaltine
