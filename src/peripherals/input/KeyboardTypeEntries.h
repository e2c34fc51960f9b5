#pragma once
// KeyboardTypeEntries: the keyboard-type record this program keeps itself, since Linux records no
// layout type per keyboard: it knows only the entries stored in it and answers none for every
// other keyboard. Safe to use from any thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "peripherals/input/KeyboardTypeRecord.h"

namespace cobaltine {

class KeyboardTypeEntries final : public KeyboardTypeRecord {
  public:
    [[nodiscard]] std::optional<int> code(std::string_view key) const override;
    // Records the type code of one keyboard; none forgets it.
    void store(std::string_view key, std::optional<int> code);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> codes_;
};

}  // namespace cobaltine
