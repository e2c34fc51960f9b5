/*
 * Looks a symbol up by name in a fixed table and turns its row into an icon or a tinted pixmap.
 * `symbolPixmap` builds on `symbolIcon`, and that on `SystemSymbol::named`, so an unknown name
 * becomes an empty optional, then a null icon, then a null pixmap. The rows only view string
 * literals, so copies of them stay valid for the whole run.
 */
#include "app/kit/SystemSymbol.h"

#include <QPainter>
#include <algorithm>
#include <array>

namespace cobaltine {

namespace {

// Fields are name, theme name, fallback file. An empty theme name sends `symbolIcon` straight to
// our own outline, as for "bolt.fill". Every row needs a fallback, and a repeated name would never
// be reached because the search stops at the first match.
constexpr std::array symbols{
    SystemSymbol{"cable.connector.horizontal", "network-wired-symbolic", "cable-connector"},
    SystemSymbol{"antenna.radiowaves.left.and.right", "network-wireless-symbolic",
                 "antenna-radiowaves"},
    SystemSymbol{"dot.radiowaves.left.and.right", "", "dot-radiowaves"},
    SystemSymbol{"bolt.fill", "", "bolt-fill"},
    SystemSymbol{"bolt", "", "bolt"},
    SystemSymbol{"pin", "view-pin-symbolic", "pin"},
    SystemSymbol{"pin.fill", "", "pin-fill"},
    SystemSymbol{"arrow.triangle.swap", "", "arrow-triangle-swap"},
    SystemSymbol{"slider.horizontal.3", "", "slider-horizontal"},
    SystemSymbol{"square.grid.3x2", "view-app-grid-symbolic", "square-grid"},
    SystemSymbol{"computermouse", "input-mouse-symbolic", "computermouse"},
    SystemSymbol{"button.programmable", "", "button-programmable"},
    SystemSymbol{"square.stack", "", "square-stack"},
    SystemSymbol{"cursorarrow.motionlines", "", "cursorarrow-motionlines"},
    SystemSymbol{"speedometer", "", "speedometer"},
    SystemSymbol{"keyboard", "input-keyboard-symbolic", "keyboard"},
    SystemSymbol{"lightbulb", "", "lightbulb"},
    SystemSymbol{"headphones", "audio-headphones-symbolic", "headphones"},
    SystemSymbol{"laptopcomputer.and.iphone", "", "laptop-and-phone"},
    SystemSymbol{"info.circle", "help-about-symbolic", "info-circle"},
    SystemSymbol{"gearshape", "emblem-system-symbolic", "gearshape"},
    SystemSymbol{"lock", "changes-prevent-symbolic", "lock"},
    SystemSymbol{"lock.fill", "", "lock-fill"},
    SystemSymbol{"point.3.connected.trianglepath.dotted", "", "point-connected"},
    SystemSymbol{"largecircle.fill.circle", "", "largecircle-fill-circle"},
    SystemSymbol{"circle", "", "circle"},
    SystemSymbol{"minus.circle", "list-remove-symbolic", "minus-circle"},
    SystemSymbol{"ellipsis.circle", "view-more-symbolic", "ellipsis-circle"},
    SystemSymbol{"checkmark", "object-select-symbolic", "checkmark"},
};

// A view need not end in a null character, so its size is passed along.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

}  // namespace

// The span refers to the static table and can be kept.
std::span<const SystemSymbol> SystemSymbol::all() {
    return symbols;
}

std::optional<SystemSymbol> SystemSymbol::named(std::string_view name) {
    // Compares the whole name, case included, row by row.
    auto found = std::ranges::find(symbols, name, &SystemSymbol::name);
    if (found == symbols.end()) return std::nullopt;
    return *found;
}

QIcon symbolIcon(std::string_view name) {
    const auto symbol = SystemSymbol::named(name);
    if (!symbol) return {};
    // "pin.fill" leads to ":/icons/pin-fill.svg".
    QIcon ours(QStringLiteral(":/icons/") + text(symbol->fallback) + QStringLiteral(".svg"));
    if (symbol->themeName.empty()) return ours;
    // `ours` comes back only when the theme lacks the name: "pin" first asks for
    // "view-pin-symbolic".
    return QIcon::fromTheme(text(symbol->themeName), ours);
}

QPixmap symbolPixmap(std::string_view name, int size, const QColor& colour,
                     qreal devicePixelRatio) {
    const QIcon icon = symbolIcon(name);
    if (icon.isNull()) return {};
    // `size` is in logical units: 16 at a ratio of 2 asks for 32 by 32 device pixels.
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    // Keep the symbol's shape (its alpha) and paint it in the wanted colour.
    QPainter painter(&pixmap);
    // SourceIn scales the fill by the alpha already there, so clear pixels stay clear and soft
    // edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical units, so the rectangle does too: 32 pixels at a ratio of 2 are
    // covered by 16.
    painter.fillRect(QRectF(QPointF(), pixmap.deviceIndependentSize()), colour);
    return pixmap;
}

}  // namespace cobaltine
