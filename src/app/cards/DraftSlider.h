#pragma once
// DraftSlider: a continuous slider over an integer range whose position while dragged is a real
// number (a draft). Every movement reports the draft; the end of the drag reports it once more
// for the commit. A drag that never moved reports nothing. A keyboard step moves and ends at once.
// While the handle is held, `place` leaves it where the user holds it.
#include <QSlider>
#include <functional>
#include <optional>

#include "peripherals/device/ClosedRange.h"

namespace cobaltine {

class DraftSlider : public QSlider {
  public:
    using Report = std::function<void(double)>;

    DraftSlider(ClosedRange range, double value, Report moved, Report ended,
                QWidget* parent = nullptr);

    // Shows a value (not while held); no report.
    void place(ClosedRange range, double value);
    [[nodiscard]] bool isHeld() const { return isSliderDown(); }
    [[nodiscard]] double valueAt(int position) const;
    [[nodiscard]] int positionOf(double value) const;

    // Positions across the range: fine enough that a pixel of travel is never a whole step.
    static constexpr int resolution = 10000;

  private:
    void moved(int position);
    void ended();

    ClosedRange range_;
    Report moved_;
    Report ended_;
    std::optional<double> draft_;
    bool placing_ = false;
};

}  // namespace cobaltine
