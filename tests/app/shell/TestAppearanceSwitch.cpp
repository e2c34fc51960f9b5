/*
 * Checks that applying an appearance preference changes the application's style and palette, and
 * that the accent highlight is laid over whichever palette results. Two tests drive
 * AppearanceSwitch and read the outcome back from QApplication; the last calls withAccentHighlight
 * on palettes built by hand. Style and palette belong to the whole process, so the tests that
 * switch them finish on the system preference.
 */
#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include "app/kit/AccentHighlight.h"
#include "app/kit/CurrentTheme.h"
#include "app/shell/AppearanceSwitch.h"

namespace cobaltine {
namespace {

TEST(AppearanceSwitch, ForcedSchemesUseFusionAndSystemGivesTheDesktopsBack) {
    // Read before any scheme is applied, because afterwards QApplication reports the forced style
    // and palette instead.
    const QString desktopStyle = QApplication::style()->name();
    const QPalette desktopPalette = QApplication::palette();
    AppearanceSwitch appearance;

    appearance.apply(AppearancePreference::dark);
    EXPECT_EQ(currentColorScheme(), ColorScheme::dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    appearance.apply(AppearancePreference::light);
    EXPECT_EQ(currentColorScheme(), ColorScheme::light);

    appearance.apply(AppearancePreference::system);
    EXPECT_EQ(QApplication::style()->name(), desktopStyle);
    // The application's palette carries the accent even under the system preference, while
    // desktopPalette() still returns the palette without it.
    EXPECT_EQ(QApplication::palette(), withAccentHighlight(desktopPalette));
    EXPECT_EQ(appearance.desktopPalette(), desktopPalette);
}

TEST(AppearanceSwitch, EveryAppearanceHighlightsWithTheKitsAccent) {
    AppearanceSwitch appearance;
    // One colour, the light theme's, is expected for every preference, so the dark theme has to
    // use the same accent fill.
    const QColor accent = Theme::of(ColorScheme::light).accentFill;
    for (const auto preference : allCases<AppearancePreference>()) {
        appearance.apply(preference);
        const QPalette palette = QApplication::palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(palette.color(group, QPalette::Highlight), accent) << toText(preference);
            EXPECT_EQ(palette.color(group, QPalette::HighlightedText), QColor(Qt::white))
                << toText(preference);
        }
        // The sidebar's selection and the controls share one accent.
        EXPECT_EQ(palette.color(QPalette::Highlight), currentTheme().accentFill);
    }
    appearance.apply(AppearancePreference::system);
}

TEST(AccentHighlight, ADisabledHighlightOfItsOwnIsKept) {
    QPalette greyed;
    greyed.setColor(QPalette::Highlight, QColor(10, 132, 255));
    // Setting a colour without a group sets it for all groups, so the disabled grey has to come
    // second.
    greyed.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    EXPECT_EQ(withAccentHighlight(greyed).color(QPalette::Disabled, QPalette::Highlight),
              QColor(145, 145, 145));
    // Here the disabled highlight equals the active one, so it is no colour of its own and takes
    // the accent too.
    QPalette same;
    same.setColor(QPalette::Highlight, QColor(10, 132, 255));
    EXPECT_EQ(withAccentHighlight(same).color(QPalette::Disabled, QPalette::Highlight),
              Theme::of(ColorScheme::light).accentFill);
    // Nothing but the selection colours changes.
    EXPECT_EQ(withAccentHighlight(same).color(QPalette::Window), same.color(QPalette::Window));
}

}  // namespace
}  // namespace cobaltine
