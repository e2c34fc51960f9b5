#pragma once
// SensorCard: one adjustable row per sensor setting the device reports, in declaration order;
// a change writes that setting.
#include <vector>

#include "app/cards/AdjustableRow.h"
#include "app/cards/CardFrame.h"
#include "app/cards/SettingCardModels.h"

namespace cobaltine {

class SensorCard : public CardFrame {
  public:
    SensorCard(const SensorState& sensor, const SettingLocks& locks,
               const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const SensorState& sensor, const SettingLocks& locks);
    [[nodiscard]] AdjustableRow* row(std::size_t index) const { return rows_.at(index); }

  private:
    CardEnvironment environment_;
    std::vector<SensorSetting> shown_;
    std::vector<AdjustableRow*> rows_;
};

}  // namespace cobaltine
