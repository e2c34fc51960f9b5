#pragma once
// LiftOffRow: the lift-off distance as a segmented choice among the heights the device offers,
// in its order; a pick writes the height's position in that list.
#include <QWidget>

#include "app/cards/CardEnvironment.h"
#include "app/kit/FittedRow.h"
#include "app/kit/Segmented.h"
#include "peripherals/device/LiftOffState.h"

namespace cobaltine {

class LiftOffRow : public QWidget {
  public:
    LiftOffRow(const QString& label, const LiftOffState& liftOff,
               const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const LiftOffState& liftOff);
    [[nodiscard]] Segmented<int>* segmented() const { return segmented_; }

  private:
    QString label_;
    CardEnvironment environment_;
    std::vector<LiftOffState::Height> heights_;
    FittedRow* row_ = nullptr;
    Segmented<int>* segmented_ = nullptr;
};

}  // namespace cobaltine
