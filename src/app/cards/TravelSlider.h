#pragma once
// TravelSlider: a labelled slider over a travel distance in tenths of a millimetre. The value
// text ("unit.millimetres") follows the dragged handle in steps of 0.1 mm; the value is committed
// once, rounded to a tenth, when the drag ends. A redraw does not move a held handle.
#include <QLabel>
#include <QWidget>
#include <functional>

#include "app/cards/TravelSliderModel.h"

namespace cobaltine {

class DraftSlider;
class MetricRow;

class TravelSlider : public QWidget {
  public:
    TravelSlider(const QString& label, int tenths, ClosedRange range,
                 std::function<void(int)> commit, QWidget* parent = nullptr);

    void update(int tenths, ClosedRange range);

    [[nodiscard]] DraftSlider* slider() const { return slider_; }
    [[nodiscard]] QLabel* valueLabel() const { return value_; }
    [[nodiscard]] const TravelSliderModel& model() const { return model_; }

  private:
    void showValue();

    TravelSliderModel model_;
    std::function<void(int)> commit_;
    QLabel* value_;
    MetricRow* row_;
    DraftSlider* slider_;
};

}  // namespace cobaltine
