#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

#include "app/kit/CurrentTheme.h"
#include "app/shell/AppearanceSwitch.h"

namespace cobaltine {
namespace {

TEST(AppearanceSwitch, ForcedSchemesUseFusionAndSystemGivesTheDesktopsBack) {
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
    EXPECT_EQ(QApplication::palette(), desktopPalette);
}

}  // namespace
}  // namespace cobaltine
