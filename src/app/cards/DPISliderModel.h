#pragma once
// DPISliderModel: a DPI slider's draft. While the handle is held, every movement only moves the
// draft, and the header shows the value that releasing would commit; the release commits that
// value once, snapped to the device's grid. A change made without holding the handle (arrow
// keys, the wheel) is a whole edit and commits at once. A redraw never moves a held handle.
//
// The slider's integer positions are tenths of a DPI, so the draft is a continuous value; a range
// too wide for tenths in an int (a device may report anything) uses whole DPI.
#include <optional>

#include "peripherals/device/DPIRange.h"

namespace cobaltine {

class DPISliderModel {
  public:
    DPISliderModel(int value, DPIRange range);

    // A redraw with the committed value; while held, the draft stays where it is.
    void update(int value, const DPIRange& range);

    void press() { isHeld_ = true; }
    // A movement to `position`: while held it moves the draft and commits nothing; otherwise it
    // is a whole edit and returns the snapped value to commit.
    [[nodiscard]] std::optional<int> move(int position);
    // The end of a drag: the snapped draft to commit, none when the handle never moved.
    [[nodiscard]] std::optional<int> release();

    [[nodiscard]] bool isHeld() const { return isHeld_; }
    [[nodiscard]] const std::optional<double>& draft() const { return draft_; }
    // The value the header shows.
    [[nodiscard]] int shown() const;
    // Where the handle stands.
    [[nodiscard]] int position() const;
    [[nodiscard]] int minimumPosition() const { return range_.minimum() * positionsPerDPI_; }
    [[nodiscard]] int maximumPosition() const { return range_.maximum() * positionsPerDPI_; }
    // An arrow key moves by the step of the segment of the current value.
    [[nodiscard]] int singleStep() const;
    [[nodiscard]] int positionsPerDPI() const { return positionsPerDPI_; }
    [[nodiscard]] int value() const { return value_; }

  private:
    [[nodiscard]] static int scaleFor(const DPIRange& range);

    int value_;
    DPIRange range_;
    bool isHeld_ = false;
    std::optional<double> draft_;
    int positionsPerDPI_;
};

}  // namespace cobaltine
