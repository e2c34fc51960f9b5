#pragma once
// BusyFade: a view the store is busy with is drawn at 0.4 opacity, and the change of the busy
// flag is animated both ways. At full opacity the effect is removed, so an idle view draws
// directly and nothing runs while nothing changes.
#include <QWidget>

namespace cobaltine {

struct BusyFade {
    static constexpr double busyOpacity = 0.4;
    static constexpr int milliseconds = 250;

    // Fades `widget` towards the opacity of `isBusy`; a fade under way turns around.
    static void apply(QWidget& widget, bool isBusy);
    // The opacity `widget` is drawn at now.
    [[nodiscard]] static double opacity(const QWidget& widget);
};

}  // namespace cobaltine
