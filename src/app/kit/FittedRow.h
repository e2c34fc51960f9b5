#pragma once
// FittedRow: a control beside its label while both fit on one line, otherwise the label (free to
// wrap) above the control, 4 apart, the control at the trailing edge: a `MetricRow` whose value
// is a control.
#include "app/kit/MetricRow.h"

namespace cobaltine {

class FittedRow : public MetricRow {
  public:
    using MetricRow::MetricRow;
};

}  // namespace cobaltine
