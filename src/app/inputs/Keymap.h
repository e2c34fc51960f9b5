#pragma once
// Keymap: one compiled XKB keyboard layout, to read what a key prints. Made from names (the
// system's keyboard settings, or a test's) or read from an X server's core keyboard.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/inputs/KeymapNames.h"

struct xkb_keymap;
struct xcb_connection_t;

namespace cobaltine {

class Keymap {
  public:
    // None when the names do not compile (an unknown layout, missing keyboard data).
    [[nodiscard]] static std::optional<Keymap> compile(const KeymapNames& names);
    // The core keyboard's keymap of the X server behind `connection`; none when the server has
    // no keyboard extension or the keymap cannot be read.
    [[nodiscard]] static std::optional<Keymap> fromX11(xcb_connection_t* connection);

    // What the key of a Linux key code prints with no modifier held, in UTF-8; a dead key gives
    // its spacing mark (the circumflex for a dead circumflex). Empty when it prints nothing.
    [[nodiscard]] std::string baseText(std::uint16_t linuxCode) const;

  private:
    explicit Keymap(std::shared_ptr<xkb_keymap> keymap) : keymap_(std::move(keymap)) {}
    std::shared_ptr<xkb_keymap> keymap_;
};

}  // namespace cobaltine
