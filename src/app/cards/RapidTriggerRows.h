#pragma once
// RapidTriggerRows: the on/off row of rapid trigger and, while on, its sensitivity sliders (one,
// or press and release). Each change commits the whole rapid-trigger value. A redraw with the
// same sliders updates them in place, so a held handle stays where it is.
#include <QWidget>
#include <functional>
#include <vector>

#include "app/cards/RapidTriggerRowsModel.h"

namespace cobaltine {

class ToggleRow;
class TravelSlider;

class RapidTriggerRows : public QWidget {
  public:
    RapidTriggerRows(const RapidTrigger& trigger, ClosedRange sensitivity,
                     std::function<void(const RapidTrigger&)> commit, QWidget* parent = nullptr);

    void update(const RapidTrigger& trigger, ClosedRange sensitivity);

    [[nodiscard]] ToggleRow* toggle() const { return toggle_; }
    [[nodiscard]] const std::vector<TravelSlider*>& sliders() const { return sliders_; }

  private:
    void commitShown(const RapidTrigger& trigger);
    void buildSliders();

    RapidTriggerRowsModel model_;
    std::function<void(const RapidTrigger&)> commit_;
    ToggleRow* toggle_;
    std::vector<TravelSlider*> sliders_;
};

}  // namespace cobaltine
