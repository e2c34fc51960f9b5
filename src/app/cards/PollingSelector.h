#pragma once
// PollingSelector: the polling rate as a segmented choice among the offered rates, ascending,
// labelled with their unit while that fits the width, else as bare numbers; both write the same
// rate.
//
// Given a label it is the whole polling row: the label and the labelled rates on one line while
// they fit, else the label above the rates, labelled or bare as the width allows. (A row that
// keeps its control whole would never let the rates fall back to bare numbers.)
#include <QWidget>

#include "app/cards/CardEnvironment.h"
#include "app/cards/RateRowModels.h"
#include "app/kit/FirstThatFits.h"
#include "app/kit/Segmented.h"
#include "peripherals/device/PollingRate.h"

namespace cobaltine {

class PollingSelector : public QWidget {
  public:
    PollingSelector(const PollingRate& polling, const CardEnvironment& environment,
                    std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);

    void update(const PollingRate& polling);
    [[nodiscard]] FirstThatFits* fits() const { return fits_; }
    [[nodiscard]] Segmented<int>* labelled() const { return labelled_; }
    [[nodiscard]] Segmented<int>* bare() const { return bare_; }

  private:
    [[nodiscard]] Segmented<int>* selector(RateLabels labels);

    CardEnvironment environment_;
    std::optional<QString> label_;
    std::optional<PollingRate> polling_;
    FirstThatFits* fits_ = nullptr;
    Segmented<int>* labelled_ = nullptr;
    Segmented<int>* bare_ = nullptr;
};

}  // namespace cobaltine
