#pragma once
// Icon: what the tray icon shows: the mouse glyph with a yellow wheel while a device charges, the
// battery levels in small columns beside it when there are two or more batteries, or the one
// battery's percent as a title. Computed from plain battery readings, so the shell redraws the
// icon only when this value changes. The tray shows the glyph alone and the texts in its
// tooltip; it is drawn in the desktop's scheme, not the application's, as the panel is the
// desktop's.
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "peripherals/device/BatteryStatus.h"

namespace cobaltine {

struct Icon {
    bool isCharging = false;      // the glyph's wheel is filled yellow
    std::vector<QString> levels;  // the texts drawn beside the glyph, one per battery
    QString title;                // one battery's percent, after a space; else empty
    bool isDark = false;          // the desktop's scheme was dark: the glyph is drawn light

    // The prefix of a charging battery's level: the high-voltage sign in its text presentation.
    static inline const QString chargingMark = QStringLiteral("\u26A1\uFE0E");

    // `batteries` holds the reading of every device in list order, none for a device without
    // one; `percentText` gives the translated "unit.percent" of a percent.
    [[nodiscard]] static Icon of(std::span<const std::optional<BatteryStatus>> batteries,
                                 bool showsPercent, bool isDark,
                                 const std::function<QString(int percent)>& percentText);

    friend bool operator==(const Icon&, const Icon&) = default;
};

}  // namespace cobaltine
