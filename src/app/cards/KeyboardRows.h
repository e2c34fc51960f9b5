#pragma once
// KeyboardRows: the analog-key rows of a keyboard (actuation point, rapid trigger, continuous
// rapid trigger, snap tap), each in the lock of its setting. Changes go out as store actions.
// A redraw with the same rows updates them in place.
#include <QWidget>
#include <functional>
#include <map>

#include "app/cards/KeyboardRowsModel.h"
#include "app/kit/Lockable.h"
#include "app/kit/TextLookup.h"

namespace cobaltine {

class RapidTriggerRows;
class ToggleRow;
class TravelSlider;

class KeyboardRows : public QWidget {
  public:
    using Perform = std::function<void(const StoreAction&)>;

    KeyboardRows(const AnalogKeysState& keyboard, const DeviceState& state,
                 const std::map<Stored, Lock>& locks, Perform perform, TextLookup lockText,
                 Lockable::RequestPermission request, QWidget* parent = nullptr);

    void update(const AnalogKeysState& keyboard, const DeviceState& state,
                const std::map<Stored, Lock>& locks);

    [[nodiscard]] TravelSlider* actuation() const { return actuation_; }
    [[nodiscard]] RapidTriggerRows* rapidTrigger() const { return rapid_; }
    [[nodiscard]] ToggleRow* continuous() const { return continuous_; }
    [[nodiscard]] ToggleRow* snapTap() const { return snap_; }
    [[nodiscard]] const std::vector<Lockable*>& lockables() const { return lockables_; }

  private:
    void build();
    void send(const StoreAction& action) const;
    Lockable* wrap(QWidget* row, const std::optional<Lock>& lock);

    KeyboardRowsModel model_;
    Perform perform_;
    TextLookup lockText_;
    Lockable::RequestPermission request_;
    TravelSlider* actuation_ = nullptr;
    RapidTriggerRows* rapid_ = nullptr;
    ToggleRow* continuous_ = nullptr;
    ToggleRow* snap_ = nullptr;
    std::vector<Lockable*> lockables_;
};

}  // namespace cobaltine
