/*
 * Switches the application between the look it started with and a light or dark one. The
 * constructor saves the current style name and palette, so it has to run before the first apply(),
 * or the system choice would bring back an already changed look. apply() sets the style and then
 * the palette, and passes each palette through withAccentHighlight on the way.
 */
#include "app/shell/AppearanceSwitch.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "app/kit/AccentHighlight.h"

namespace cobaltine {

AppearanceSwitch::AppearanceSwitch()
    : desktopStyle_(QApplication::style() ? QApplication::style()->name() : QString()),
      desktopPalette_(QApplication::palette()) {}

QPalette AppearanceSwitch::lightPalette() {
    // create() gives null when Qt has no such style, and a palette derived from white then stands
    // in. The caller owns the style; the palette is a value and outlives it.
    QStyle* fusion = QStyleFactory::create("Fusion");
    QPalette palette = fusion ? fusion->standardPalette() : QPalette(Qt::white);
    delete fusion;
    return palette;
}

QPalette AppearanceSwitch::darkPalette() {
    QPalette palette;
    const QColor window(45, 45, 45), base(30, 30, 30), text(235, 235, 235), mid(90, 90, 90);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(60, 60, 60));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(75, 75, 75));
    palette.setColor(QPalette::Midlight, QColor(65, 65, 65));
    palette.setColor(QPalette::Mid, mid);
    palette.setColor(QPalette::Dark, QColor(20, 20, 20));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(64, 156, 255));
    // setColor without a group writes every group, so the disabled colours must come after the
    // general ones: Text is first 235 grey throughout, then 90 where disabled.
    palette.setColor(QPalette::Disabled, QPalette::Text, mid);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, mid);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, mid);
    return palette;
}

void AppearanceSwitch::apply(AppearancePreference appearance) const {
    switch (appearance) {
        case AppearancePreference::system:
            // The name is empty when no style existed at construction; then only the palette is
            // put back.
            if (!desktopStyle_.isEmpty()) QApplication::setStyle(desktopStyle_);
            QApplication::setPalette(withAccentHighlight(desktopPalette_));
            return;
        case AppearancePreference::light:
            QApplication::setStyle("Fusion");
            QApplication::setPalette(withAccentHighlight(lightPalette()));
            return;
        case AppearancePreference::dark:
            QApplication::setStyle("Fusion");
            QApplication::setPalette(withAccentHighlight(darkPalette()));
            return;
    }
}

}  // namespace cobaltine
