#pragma once
// WheelCard: the scroll wheel's switches, one toggle row per switch the device reports, each in
// its lock; a flip writes that switch.
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/cards/CardFrame.h"
#include "app/cards/SettingCardModels.h"

namespace cobaltine {

class ToggleRow;

class WheelCard : public CardFrame {
  public:
    WheelCard(const WheelState& wheel, const SettingLocks& locks,
              const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const WheelState& wheel, const SettingLocks& locks);
    [[nodiscard]] ToggleRow* row(std::size_t index) const { return rows_.at(index).second; }

  private:
    CardEnvironment environment_;
    std::vector<WheelSetting> shown_;
    std::vector<std::pair<Lockable*, ToggleRow*>> rows_;
};

}  // namespace cobaltine
