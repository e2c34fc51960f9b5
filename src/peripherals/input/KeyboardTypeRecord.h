#pragma once
// KeyboardTypeRecord: where the system records each keyboard's layout type, keyed by the entry
// text of SystemKeyboardType::key. The answer is the system's type code (40 ANSI, 41 ISO, others
// unknown to us), or none when nothing is recorded for the keyboard.
#include <optional>
#include <string_view>

namespace cobaltine {

class KeyboardTypeRecord {
  public:
    virtual ~KeyboardTypeRecord() = default;

    // Called from any thread.
    [[nodiscard]] virtual std::optional<int> code(std::string_view key) const = 0;
};

}  // namespace cobaltine
