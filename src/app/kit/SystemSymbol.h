#pragma once
// System symbols: the icon names the screens use (as the platform of the original design names
// them: "bolt.fill", "pin", ...) mapped to the desktop's icon theme (freedesktop names), with an
// outline of our own for every symbol, used where the theme has none. Symbols are monochrome:
// they are drawn in the colour of the text around them.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <span>
#include <string_view>

namespace cobaltine {

struct SystemSymbol {
    std::string_view name;       // the symbol's name in the screens
    std::string_view themeName;  // the freedesktop icon name; empty when no theme icon fits
    std::string_view fallback;   // the file of our own outline under ":/icons/", without ".svg"

    [[nodiscard]] static std::span<const SystemSymbol> all();
    [[nodiscard]] static std::optional<SystemSymbol> named(std::string_view name);
};

// The icon of a symbol (the theme's, else ours); a null icon for a name not in the table.
[[nodiscard]] QIcon symbolIcon(std::string_view name);

// The symbol drawn in one colour, `size` points square, for a screen of `devicePixelRatio`.
[[nodiscard]] QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour,
                                   qreal devicePixelRatio);

}  // namespace cobaltine
