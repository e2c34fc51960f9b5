#pragma once
// The one-line arrangement shared by `MetricRow` and `FittedRow`: a label, a flexible space at
// least 6 wide, and the value. The value gets its natural width first: it sits in a holder that
// never shrinks below the value's size hint, so only the label gives way.
#include <QBoxLayout>
#include <QWidget>
#include <memory>

namespace cobaltine {

inline constexpr int rowMinimumGap = 6;

// Wraps `value` so that the row keeps it whole; an expanding value may still grow.
[[nodiscard]] QWidget* keptWhole(QWidget* value);

[[nodiscard]] std::unique_ptr<QHBoxLayout> rowLine(QWidget* label, QWidget* keptValue);

}  // namespace cobaltine
