#pragma once
// SummaryCard: the summary page of a device: a card titled with the device's name (shown as plain
// text), a row for each fact the device reported (connection, firmware, battery), its value in 13
// medium with digits of equal width, and a detail line in 12, `secondary`.
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/kit/Card.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class KitLabel;
class MetricRow;
class TabularLabel;

class SummaryCard : public Card {
  public:
    SummaryCard(const DeviceStore::Device& device, const CardEnvironment& environment,
                QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<MetricRow*>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<TabularLabel*>& values() const { return values_; }
    [[nodiscard]] KitLabel* detail() const { return detail_; }

  private:
    std::vector<MetricRow*> rows_;
    std::vector<TabularLabel*> values_;
    KitLabel* detail_ = nullptr;  // none when the card has no detail line
};

}  // namespace cobaltine
