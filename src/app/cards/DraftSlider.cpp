/*
 * Maps the positions 0 to 10000 onto a value range and splits an edit into movement reports and
 * one closing report. A movement sets the draft and ended consumes it, called either by the
 * release or directly by a movement without a held handle.
 */
#include "app/cards/DraftSlider.h"

#include <algorithm>
#include <cmath>

namespace cobaltine {

DraftSlider::DraftSlider(ClosedRange range, double value, Report moved, Report ended,
                         QWidget* parent)
    : QSlider(Qt::Horizontal, parent),
      range_(range),
      moved_(std::move(moved)),
      ended_(std::move(ended)) {
    setRange(0, resolution);
    setSingleStep(resolution / 100);
    setPageStep(resolution / 10);
    QObject::connect(this, &QSlider::valueChanged, this, [this](int p) { this->moved(p); });
    QObject::connect(this, &QSlider::sliderReleased, this, [this] { this->ended(); });
    place(range, value);
}

double DraftSlider::valueAt(int position) const {
    const double span = static_cast<double>(range_.upper) - range_.lower;
    if (span <= 0) return range_.lower;
    // For a range of 0 to 50, position 2500 gives 0 + 50 * 2500 / 10000 = 12.5.
    return range_.lower + span * position / resolution;
}

int DraftSlider::positionOf(double value) const {
    const double span = static_cast<double>(range_.upper) - range_.lower;
    // A range without width would divide by zero below.
    if (span <= 0) return 0;
    const double at = std::clamp((value - range_.lower) / span, 0.0, 1.0);
    return static_cast<int>(std::lround(at * resolution));
}

void DraftSlider::place(ClosedRange range, double value) {
    // A keyboard step has a draft but no held handle, so the second test is what stops a redraw
    // caused by its movement report.
    if (isHeld() || draft_) return;
    range_ = range;
    placing_ = true;
    setValue(positionOf(value));
    placing_ = false;
}

void DraftSlider::moved(int position) {
    if (placing_) return;
    draft_ = valueAt(position);
    if (moved_) moved_(*draft_);
    // A step from the keyboard is a whole edit: it ends here.
    if (!isHeld()) ended();
}

void DraftSlider::ended() {
    if (!draft_) return;
    const double draft = *draft_;
    // Cleared before the report, so that a `place` called during the report takes effect.
    draft_.reset();
    // A copy: the report may redraw the card and delete this slider.
    const auto report = ended_;
    if (report) report(draft);
}

}  // namespace cobaltine
