#pragma once
// FittedRow: a `MetricRow` of a label and a control while it fits on one line; otherwise the
// label (free to wrap) above the control, 4 apart, the control at the trailing edge.
#include <QString>

#include "app/kit/FirstThatFits.h"

namespace cobaltine {

class FittedRow : public FirstThatFits {
  public:
    FittedRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    static constexpr int stackSpacing = 4;
};

}  // namespace cobaltine
