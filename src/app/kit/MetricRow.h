#pragma once
// MetricRow: a label (13 regular, `secondary`) and a value or control on the trailing side, kept
// at its natural width. Both share one line while they fit with at least 6 between them;
// otherwise the label, free to wrap, stands above the value, 4 apart, the value at the trailing
// edge. The label is never shortened, so rows whose labels begin alike stay apart in every
// language.
#include <QString>

#include "app/kit/FirstThatFits.h"

namespace cobaltine {

class KitLabel;

class MetricRow : public FirstThatFits {
  public:
    MetricRow(const QString& label, QWidget* value, QWidget* parent = nullptr);

    // The label of the one-line arrangement.
    [[nodiscard]] KitLabel* label() const { return label_; }
    // Shows another label text in both arrangements.
    void setLabel(const QString& label);

    static constexpr int stackSpacing = 4;

  private:
    KitLabel* label_;
    KitLabel* wrapped_;
};

}  // namespace cobaltine
