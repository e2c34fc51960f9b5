#pragma once
// Which stored assignment list a device is asked for: the assignments it had before the program
// first changed them, or its factory assignments.
namespace cobaltine {

enum class InputSnapshot { original, factory };

}  // namespace cobaltine
