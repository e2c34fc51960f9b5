#pragma once
// StageFieldModel: the entry of one DPI value: the number being typed, which follows the committed
// value whenever that changes and is otherwise left to the user, the value Return commits, and the
// values the stepper's arrows lead to.
#include <optional>
#include <string>

#include "app/cards/StepDirection.h"
#include "peripherals/device/DPIRange.h"

namespace cobaltine {

class StageFieldModel {
  public:
    StageFieldModel(int dpi, DPIRange range);

    // A redraw with the committed value and range. The typed text is replaced only when `dpi`
    // differs from the value shown before; returns whether it was.
    bool update(int dpi, const DPIRange& range);
    void type(std::string text) { text_ = std::move(text); }

    [[nodiscard]] int dpi() const { return dpi_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    // What Return commits: the typed whole number clamped into the range and snapped to its grid
    // (also when unchanged); none, with the text kept, when the text is not a whole number.
    [[nodiscard]] std::optional<int> submit() const;
    // What a stepper press commits; none when that direction has nowhere to go.
    [[nodiscard]] std::optional<int> step(StepDirection direction) const;

  private:
    int dpi_;
    DPIRange range_;
    std::string text_;
};

}  // namespace cobaltine
