#pragma once
// Stepper: two small arrow buttons, up above down, that step a value the caller keeps. The
// stepper holds no value: a press reports its direction, and the caller says which directions
// have somewhere to go (a direction without one is disabled). Its title is for accessibility
// only; the value is shown by the caller.
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace cobaltine {

class Stepper : public QWidget {
  public:
    Stepper(const QString& title, std::function<void()> down, std::function<void()> up,
            QWidget* parent = nullptr);

    void setDirectionsEnabled(bool canGoDown, bool canGoUp);
    [[nodiscard]] QToolButton* upButton() const { return up_; }
    [[nodiscard]] QToolButton* downButton() const { return down_; }

    static constexpr int buttonWidth = 16;
    static constexpr int buttonHeight = 10;

  private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace cobaltine
