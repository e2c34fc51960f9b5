#pragma once
// MetricRow: a label (13 regular, `secondary`, one line, shortened when too long) and a value or
// control on the trailing side, kept at its natural width.
#include <QString>
#include <QWidget>

namespace cobaltine {

class KitLabel;

class MetricRow : public QWidget {
  public:
    MetricRow(const QString& label, QWidget* value, QWidget* parent = nullptr);

    [[nodiscard]] KitLabel* label() const { return label_; }

  private:
    KitLabel* label_;
};

}  // namespace cobaltine
