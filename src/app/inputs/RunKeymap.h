#pragma once
// RunKeymap: the user's keyboard layout as this run reads it, once, on first need, and the names
// it prints on the letter, digit and punctuation keys. A later change of the desktop's layout
// does not change them. Without a keymap every name is the US one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/inputs/Keymap.h"

struct xcb_connection_t;

namespace cobaltine {

// Usage to the text the layout prints on that key, upper-cased.
using LayoutNames = std::map<std::uint8_t, std::string>;

class RunKeymap {
  public:
    using Source = std::function<std::optional<Keymap>()>;

    explicit RunKeymap(Source source);
    RunKeymap(const RunKeymap&) = delete;
    RunKeymap& operator=(const RunKeymap&) = delete;

    // The keymap, asked of the source on the first call only; null when it gave none.
    [[nodiscard]] const Keymap* keymap() const;
    // The names of `layoutKeys()` under the keymap, built on the first call only.
    [[nodiscard]] const LayoutNames& layoutNames() const;

    // For each key of `layoutKeys()`, its base-level text upper-cased by full Unicode case
    // mapping (ß gives SS); a key printing nothing has no entry, and no keymap gives no names.
    [[nodiscard]] static LayoutNames namesOf(const Keymap* keymap);

    // The keymap the key names of this run come from.
    [[nodiscard]] static RunKeymap& shared();
    // The source `shared()` reads; the application sets it at start, before any key is named.
    // Without one the shared keymap is none.
    static void setSharedSource(Source source);
    // The system's keyboard: the X server's core keyboard when `x11` is a connection, else the
    // names in `defaultKeyboard`, else none. A keymap that cannot be read or compiled is none
    // and is logged.
    [[nodiscard]] static Source systemSource(
        xcb_connection_t* x11, std::filesystem::path defaultKeyboard = "/etc/default/keyboard");

  private:
    Source source_;
    mutable std::once_flag keymapOnce_;
    mutable std::once_flag namesOnce_;
    mutable std::optional<Keymap> keymap_;
    mutable LayoutNames names_;
};

}  // namespace cobaltine
