/*
 * Ties a check box to a callback so that only the user's clicks are reported, while values set by
 * code pass silently.
 */
#include "app/kit/ToggleRow.h"

#include <QSignalBlocker>

namespace cobaltine {

ToggleRow::ToggleRow(const QString& label, bool isOn, std::function<void(bool)> toggled,
                     QWidget* parent)
    : ToggleRow(label, new QCheckBox, isOn, std::move(toggled), parent) {}

ToggleRow::ToggleRow(const QString& label, QCheckBox* box, bool isOn,
                     std::function<void(bool)> toggled, QWidget* parent)
    : MetricRow(label, box, parent), box_(box) {
    box_->setAccessibleName(label);
    box_->setChecked(isOn);
    // `clicked` is not emitted by `setChecked`, so neither the starting value nor `setOn` reaches
    // the callback.
    QObject::connect(box_, &QCheckBox::clicked, box_, [toggled = std::move(toggled)](bool on) {
        if (toggled) toggled(on);
    });
}

void ToggleRow::setOn(bool isOn) {
    // Also keeps `toggled` from other listeners on the box until the scope ends.
    const QSignalBlocker blocker(box_);
    box_->setChecked(isOn);
}

}  // namespace cobaltine
