#include "app/kit/ThemeRole.h"

#include <QEvent>
#include <QWidget>

#include "app/kit/CurrentTheme.h"

namespace cobaltine {
namespace {

// Owned by the widget it watches, so it ends with it.
class ThemeRoleFollower final : public QObject {
  public:
    ThemeRoleFollower(QWidget* widget, QPalette::ColorRole role, ThemeColour colour)
        : QObject(widget), widget_(widget), role_(role), colour_(colour) {
        widget->installEventFilter(this);
        apply();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's change reaches a widget either way: as its own event, or as the
        // palette its parent passes down.
        if (watched == widget_ && (event->type() == QEvent::ApplicationPaletteChange ||
                                   event->type() == QEvent::PaletteChange))
            apply();
        return false;
    }

  private:
    void apply() {
        const QColor wanted = currentTheme().*colour_;
        // Setting the palette sends a palette change of its own: set it only when it differs.
        QPalette palette = widget_->palette();
        const bool isSet = palette.isBrushSet(QPalette::Active, role_);
        if (isSet && palette.color(QPalette::Active, role_) == wanted &&
            palette.color(QPalette::Inactive, role_) == wanted &&
            palette.color(QPalette::Disabled, role_) == wanted)
            return;
        palette.setColor(role_, wanted);
        widget_->setPalette(palette);
    }

    QWidget* widget_;
    QPalette::ColorRole role_;
    ThemeColour colour_;
};

}  // namespace

void followTheme(QWidget* widget, QPalette::ColorRole role, ThemeColour colour) {
    new ThemeRoleFollower(widget, role, colour);
}

}  // namespace cobaltine
