#pragma once
// ToggleRow: a `MetricRow` whose value is the platform's check box, acting as the switch. The box
// shows no text of its own; it carries the label for accessibility. Flipping it reports the new
// value; `setOn` shows the caller's value without reporting.
#include <QCheckBox>
#include <functional>

#include "app/kit/MetricRow.h"

namespace cobaltine {

class ToggleRow : public MetricRow {
  public:
    ToggleRow(const QString& label, bool isOn, std::function<void(bool)> toggled,
              QWidget* parent = nullptr);

    void setOn(bool isOn);
    [[nodiscard]] QCheckBox* box() const { return box_; }

  private:
    ToggleRow(const QString& label, QCheckBox* box, bool isOn, std::function<void(bool)> toggled,
              QWidget* parent);

    QCheckBox* box_;
};

}  // namespace cobaltine
