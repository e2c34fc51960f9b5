#pragma once
// KeyboardRows: the analog-key rows of a keyboard (actuation point, rapid trigger, continuous
// rapid trigger, snap tap), each in the lock of its setting. Changes go out as store actions.
// A redraw with the same rows updates them in place.
#include <QWidget>

#include "app/cards/CardEnvironment.h"
#include "app/cards/KeyboardRowsModel.h"

namespace cobaltine {

class RapidTriggerRows;
class ToggleRow;
class TravelSlider;

class KeyboardRows : public QWidget {
  public:
    KeyboardRows(const AnalogKeysState& keyboard, const DeviceState& state,
                 const SettingLocks& locks, const CardEnvironment& environment,
                 QWidget* parent = nullptr);

    void update(const AnalogKeysState& keyboard, const DeviceState& state,
                const SettingLocks& locks);

    [[nodiscard]] TravelSlider* actuation() const { return actuation_; }
    [[nodiscard]] RapidTriggerRows* rapidTrigger() const { return rapid_; }
    [[nodiscard]] ToggleRow* continuous() const { return continuous_; }
    [[nodiscard]] ToggleRow* snapTap() const { return snap_; }
    [[nodiscard]] const std::vector<Lockable*>& lockables() const { return lockables_; }

  private:
    void build();
    Lockable* wrap(QWidget* row, const std::optional<Lock>& lock);

    KeyboardRowsModel model_;
    CardEnvironment environment_;
    TravelSlider* actuation_ = nullptr;
    RapidTriggerRows* rapid_ = nullptr;
    ToggleRow* continuous_ = nullptr;
    ToggleRow* snap_ = nullptr;
    std::vector<Lockable*> lockables_;
};

}  // namespace cobaltine
