#pragma once
// StageField: the entry of one DPI value: a narrow number field that commits on Return the typed
// number snapped into the range (nothing when it is not a whole number, keeping the text), and a
// stepper whose every press commits the next grid value in its direction. The typed text follows
// the committed value only when that value changes, so a redraw never replaces what is being
// typed.
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "app/cards/CardEnvironment.h"
#include "app/cards/StageFieldModel.h"
#include "app/kit/Stepper.h"

namespace cobaltine {

class StageField : public QWidget {
  public:
    StageField(int dpi, const DPIRange& range, std::function<void(int)> commit,
               const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(int dpi, const DPIRange& range);
    void setCommit(std::function<void(int)> commit) { commit_ = std::move(commit); }
    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] Stepper* stepper() const { return stepper_; }

    static constexpr int fieldWidth = 70;

  private:
    void step(StepDirection direction);
    void submit();
    void showSteps();
    void send(int value) const;

    StageFieldModel model_;
    std::function<void(int)> commit_;
    QLineEdit* field_;
    Stepper* stepper_;
};

}  // namespace cobaltine
