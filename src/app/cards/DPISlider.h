#pragma once
// DPISlider: a header (the label, and the value that is or would be committed, large) above a
// slider over the device's DPI range. A drag commits once, on release, the draft snapped to the
// device's grid; a change made without holding the handle (arrow keys, the wheel) commits at once.
// A redraw never moves a held handle, and after a commit the handle shows the device's value
// (the new one, or the old one when the store ignored the change).
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <functional>

#include "app/cards/DPISliderModel.h"

namespace cobaltine {

class KitLabel;

class DPISlider : public QWidget {
  public:
    DPISlider(const QString& label, int value, const DPIRange& range,
              std::function<void(int)> commit, QWidget* parent = nullptr);

    void update(const QString& label, int value, const DPIRange& range);
    void setCommit(std::function<void(int)> commit) { commit_ = std::move(commit); }
    [[nodiscard]] QSlider* slider() const { return slider_; }
    [[nodiscard]] QString shownValue() const { return value_->text(); }

  private:
    void moved(int position);
    void released();
    void send(int value);
    void showModel();

    DPISliderModel model_;
    std::function<void(int)> commit_;
    KitLabel* label_;
    QLabel* value_;
    QSlider* slider_;
    bool placing_ = false;  // the slider is being placed by the view, not by the user
};

}  // namespace cobaltine
