#include "app/kit/MetricRow.h"

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/RowLine.h"

namespace cobaltine {

MetricRow::MetricRow(const QString& label, QWidget* value, QWidget* parent)
    : QWidget(parent),
      label_(new KitLabel(label, kitFont(13), KitLabel::Fit::elide, KitLabel::secondary)) {
    setLayout(rowLine(label_, keptWhole(value)).release());
}

}  // namespace cobaltine
