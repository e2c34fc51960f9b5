#pragma once
// TrayToolTip: what the tray icon's tooltip says. A tray host shows no text beside the icon, so
// the percent texts the icon would show there (the one battery's percent, or each battery's level
// with its charging sign) move here: the application's name as the title, then one line per
// device with such a text, its name and the text.
#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "app/kit/Icon.h"

namespace cobaltine {

struct TrayToolTip {
    QString title;
    std::vector<QString> lines;

    static inline const QString applicationName = QStringLiteral("Cobaltine");

    using Line = std::function<QString(const QString& name, const QString& text)>;

    // `names` are the names of the devices with a battery reading, in the order of the readings
    // `icon` was computed from; `line` makes one line of a device's name and its text.
    [[nodiscard]] static TrayToolTip of(const Icon& icon, std::span<const QString> names,
                                        const Line& line);

    // The title and the lines, one to a line of text.
    [[nodiscard]] QString text() const;

    friend bool operator==(const TrayToolTip&, const TrayToolTip&) = default;
};

}  // namespace cobaltine
