#pragma once
// The line under a notice action's button while the action asked for has not ended: the button
// is disabled meanwhile, and this says why.
class QFont;

namespace cobaltine {

class KitLabel;

[[nodiscard]] KitLabel* underWayLine(const QFont& font);

}  // namespace cobaltine
