#pragma once
// SwitchCard: the polling rate (in its lock, disabled when it cannot be written) and one
// adjustable row per switch setting, titled by what it holds when the caller allows a title.
#include <vector>

#include "app/cards/AdjustableRow.h"
#include "app/cards/CardFrame.h"
#include "app/cards/PollingSelector.h"
#include "app/cards/SettingCardModels.h"

namespace cobaltine {

class SwitchCard : public CardFrame {
  public:
    SwitchCard(const std::optional<SwitchState>& switches, const std::optional<RateState>& rate,
               bool isTitled, const SettingLocks& locks, const CardEnvironment& environment,
               QWidget* parent = nullptr);

    void update(const std::optional<SwitchState>& switches, const std::optional<RateState>& rate,
                const SettingLocks& locks);
    [[nodiscard]] PollingSelector* polling() const { return polling_; }
    [[nodiscard]] AdjustableRow* row(std::size_t index) const { return rows_.at(index); }

  private:
    struct Shape {
        std::optional<std::string> title;
        bool hasPolling;
        std::vector<SwitchSetting> settings;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    bool isTitled_;
    CardEnvironment environment_;
    std::optional<Shape> shown_;
    Lockable* pollingLock_ = nullptr;
    QWidget* pollingRow_ = nullptr;
    PollingSelector* polling_ = nullptr;
    std::vector<AdjustableRow*> rows_;
};

}  // namespace cobaltine
