#pragma once
// AdjustableRow: the row that edits one `Adjustable` value, wrapped in its lock: a toggle row for
// a toggle (disabled when it cannot change), a choice among the options (segments, or a pop-up
// where they do not fit), a stepper over a stepped
// range (stepping to the next or previous allowed value; a direction without one is disabled), or
// the value read-only. A redraw with the same form and options updates the row in place.
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/cards/AdjustableRowModel.h"
#include "app/cards/CardEnvironment.h"

namespace cobaltine {

class Lockable;
class Stepper;
class ToggleRow;
template <class Value>
class Segmented;
template <class Value>
class Dropdown;

class AdjustableRow : public QWidget {
  public:
    using Name = std::function<CardText(int)>;

    AdjustableRow(const QString& label, const Adjustable& choice, std::optional<Lock> lock,
                  std::function<void(int)> apply, const CardEnvironment& environment,
                  Name name = {}, QWidget* parent = nullptr);

    void update(const Adjustable& choice, std::optional<Lock> lock);

    [[nodiscard]] const AdjustableRowModel& model() const { return model_; }
    [[nodiscard]] Lockable* lockable() const { return lockable_; }
    [[nodiscard]] ToggleRow* toggleRow() const { return toggle_; }
    // The choice's two forms: segments while they fit, else a pop-up.
    [[nodiscard]] Segmented<int>* segmented() const { return segmented_; }
    [[nodiscard]] Dropdown<int>* dropdown() const { return dropdown_; }
    [[nodiscard]] Stepper* stepper() const { return stepper_; }
    // The value text of the stepper or the read-only form.
    [[nodiscard]] QLabel* valueLabel() const { return value_; }

  private:
    void build();
    void showModel();
    void send(std::optional<int> value) const;

    QString label_;
    std::function<void(int)> apply_;
    CardEnvironment environment_;
    Name name_;
    AdjustableRowModel model_;
    QWidget* holder_;
    Lockable* lockable_;
    QWidget* row_ = nullptr;
    ToggleRow* toggle_ = nullptr;
    Segmented<int>* segmented_ = nullptr;
    Dropdown<int>* dropdown_ = nullptr;
    Stepper* stepper_ = nullptr;
    QLabel* value_ = nullptr;
};

}  // namespace cobaltine
