/*
 * Lays the segments out in a row and turns a click into the position of the segment. State flows
 * the other way: the two setters visit every segment and overwrite what it had. The strip is the
 * Qt parent of the buttons and so owns them; `segments_` only points at them.
 */
#include "app/kit/SegmentStrip.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/SegmentButton.h"

namespace cobaltine {

SegmentStrip::SegmentStrip(const QStringList& labels, std::function<void(int)> picked,
                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(0);
    // Holds the strip at its layout's size hint, so it follows when a segment's label changes
    // weight and width.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // One copy of the callback serves all segments; each handler adds only its own position.
    auto shared = std::make_shared<std::function<void(int)>>(std::move(picked));
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new SegmentButton(labels[i], this);
        QObject::connect(segment, &QAbstractButton::clicked, this, [shared, i] {
            if (*shared) (*shared)(i);
        });
        row->addWidget(segment, 0, Qt::AlignVCenter);
        segments_.push_back(segment);
    }
}

void SegmentStrip::setSelectedIndex(std::optional<int> index) {
    // An absent or out-of-range index deselects every segment; index 1 of three gives off, on,
    // off.
    for (int i = 0; i < count(); ++i)
        segment(i)->setSelected(index && *index == i);
}

void SegmentStrip::setEnabledIndexes(const std::optional<std::vector<bool>>& enabled) {
    for (int i = 0; i < count(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Segments beyond the end of the flags are disabled: one `true` for three segments enables
        // just the first.
        segment(i)->setEnabled(!enabled || (at < enabled->size() && (*enabled)[at]));
    }
}

void SegmentStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, currentTheme().track);
}

}  // namespace cobaltine
