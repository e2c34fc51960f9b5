#pragma once
// PowerCard: the power-saving switches, then one row per power setting: a drop-down with "never"
// first for a setting that can be switched off (or is off) and offers a list of values, else an
// adjustable row. "Never" switches the setting off; a value switches it on and sets it.
#include <variant>
#include <vector>

#include "app/cards/AdjustableRow.h"
#include "app/cards/CardFrame.h"
#include "app/cards/SettingCardModels.h"
#include "app/kit/Dropdown.h"

namespace cobaltine {

class ToggleRow;
class MetricRow;

class PowerCard : public CardFrame {
  public:
    PowerCard(const PowerState& power, const SettingLocks& locks,
              const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const PowerState& power, const SettingLocks& locks);

    [[nodiscard]] ToggleRow* switchRow(std::size_t index) const {
        return switches_.at(index).second;
    }
    // The drop-down of a setting row, null when that row is an adjustable row.
    [[nodiscard]] Dropdown<PowerChoice>* dropdown(std::size_t index) const;
    [[nodiscard]] AdjustableRow* adjustableRow(std::size_t index) const;

  private:
    struct DropdownRow {
        Lockable* lockable;
        MetricRow* row;
        Dropdown<PowerChoice>* dropdown;
    };
    using SettingRowWidget = std::variant<DropdownRow, AdjustableRow*>;

    CardEnvironment environment_;
    std::optional<std::vector<std::string>> shown_;
    std::vector<std::pair<Lockable*, ToggleRow*>> switches_;
    std::vector<SettingRowWidget> settings_;
};

}  // namespace cobaltine
