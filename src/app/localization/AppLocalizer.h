#pragma once
// The application's translation lookup for the Qt-free input code: `tr` of the shared language.
#include "app/inputs/Localizer.h"

namespace cobaltine {

[[nodiscard]] const Localizer& appLocalizer();

}  // namespace cobaltine
