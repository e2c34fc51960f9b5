#pragma once
// ButtonTable: the button or key assignments of one Razer profile, one entry per id, ascending.
#include <cstdint>
#include <optional>
#include <vector>

#include "razer_device/ButtonEntry.h"

namespace cobaltine::razer {

class ButtonTable {
  public:
    // Sorts the entries by id; the sort is stable, so entries with equal ids keep their order.
    ButtonTable(std::uint8_t profile, std::vector<ButtonEntry> entries);

    // The profile (1...8) the entries were read from.
    [[nodiscard]] std::uint8_t profile() const { return profile_; }
    [[nodiscard]] const std::vector<ButtonEntry>& entries() const { return entries_; }

    // The action of the first entry with that id; none when there is none.
    [[nodiscard]] std::optional<ButtonAction> action(std::uint8_t id) const;

    // For each change in order, the first entry with the change's id takes its action; changes
    // for ids the table lacks are ignored. Profile and order stay as they are.
    [[nodiscard]] ButtonTable applying(const std::vector<ButtonEntry>& changes) const;

    friend bool operator==(const ButtonTable&, const ButtonTable&) = default;

  private:
    std::uint8_t profile_;
    std::vector<ButtonEntry> entries_;
};

}  // namespace cobaltine::razer
