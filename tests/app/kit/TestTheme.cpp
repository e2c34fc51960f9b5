/*
 * Checks the theme's colours against a table written independently of it, and the choice between
 * light and dark. One loop covers the whole table in both schemes by reaching each colour through
 * a member pointer. The scheme tests build small palettes and compare the choice with and without
 * a forced preference.
 */
#include <QPalette>
#include <array>

#include <gtest/gtest.h>

#include "app/kit/Theme.h"

namespace cobaltine {
namespace {

// Components run from 0 to 1, as the floating point getters of QColor return them.
struct Rgba {
    double red, green, blue, alpha;
};
// The alpha is opaque unless given: grey(0, 0.045) is black at 4.5 percent.
constexpr Rgba grey(double white, double alpha = 1) {
    return {white, white, white, alpha};
}

struct ColorCase {
    const char* name;
    // Names the theme's field without tying it to an object, so one entry serves both the light
    // and the dark theme.
    QColor Theme::*color;
    Rgba light;
    Rgba dark;
};

// The palette as a designer wrote it down: grey levels, alphas and sRGB components.
const std::array colorTable{
    ColorCase{"background", &Theme::background, grey(0.96), grey(0.123)},
    ColorCase{"sidebar", &Theme::sidebar, grey(0.915), grey(0.163)},
    ColorCase{"cardFill", &Theme::cardFill, grey(0, 0.045), grey(1, 0.07)},
    ColorCase{"cardStroke", &Theme::cardStroke, grey(0, 0.06), grey(1, 0.08)},
    ColorCase{"track", &Theme::track, grey(0, 0.08), grey(1, 0.12)},
    ColorCase{"chip", &Theme::chip, grey(1), grey(1, 0.16)},
    ColorCase{"secondary", &Theme::secondary, grey(0.37), grey(0.65)},
    ColorCase{"accent", &Theme::accent, {0.847, 0.125, 0.102, 1}, {1.0, 0.42, 0.388, 1}},
    ColorCase{"accentFill", &Theme::accentFill, {0.847, 0.125, 0.102, 1}, {0.847, 0.125, 0.102, 1}},
    ColorCase{"lanternly", &Theme::lanternly, {0.6, 0, 0, 1}, grey(0.65)},
    ColorCase{"positive", &Theme::positive, {0.18, 0.612, 0.333, 1}, {0.361, 0.839, 0.545, 1}},
};

void expectColor(const QColor& color, const Rgba& expected, const char* name) {
    // One 16 bit step is about 0.000015. A colour rounded to 8 bits would fail: 0.123 becomes 31 /
    // 255, about 0.1216, which is off by 0.0014.
    constexpr double tolerance = 1.0 / 65535 + 1e-6;  // QColor keeps 16 bits per component
    EXPECT_NEAR(color.redF(), expected.red, tolerance) << name;
    EXPECT_NEAR(color.greenF(), expected.green, tolerance) << name;
    EXPECT_NEAR(color.blueF(), expected.blue, tolerance) << name;
    EXPECT_NEAR(color.alphaF(), expected.alpha, tolerance) << name;
    EXPECT_EQ(color.spec(), QColor::Rgb) << name;
}

TEST(Theme, EveryColourInBothSchemes) {
    for (const auto& c : colorTable) {
        expectColor(Theme::of(ColorScheme::light).*c.color, c.light, c.name);
        expectColor(Theme::of(ColorScheme::dark).*c.color, c.dark, c.name);
    }
}

TEST(Theme, AccentFillIsTheLightAccentInBothSchemes) {
    const Theme& light = Theme::of(ColorScheme::light);
    const Theme& dark = Theme::of(ColorScheme::dark);
    EXPECT_EQ(light.accentFill, light.accent);
    EXPECT_EQ(dark.accentFill, light.accent);
    // The dark accent must really differ, or the line before would not show that the fill keeps
    // the light one.
    EXPECT_NE(dark.accentFill, dark.accent);
}

// Sets just the window and its text colour, the two roles in which the test palettes are meant to
// differ.
QPalette palette(QColor window, QColor text) {
    QPalette result;
    result.setColor(QPalette::Window, window);
    result.setColor(QPalette::WindowText, text);
    return result;
}

TEST(ColorScheme, FollowsAForcedPreferenceElseThePalette) {
    const QPalette dark = palette(QColor(30, 30, 30), QColor(230, 230, 230));
    const QPalette light = palette(QColor(240, 240, 240), QColor(20, 20, 20));
    const QPalette highContrastDark = palette(Qt::black, Qt::white);
    const QPalette undecided = palette(QColor(128, 128, 128), QColor(128, 128, 128));
    struct Case {
        AppearancePreference preference;
        // A reference, so the palettes above must outlive the cases.
        const QPalette& palette;
        ColorScheme expected;
    };
    // A palette whose window and text are equally bright gives no hint and falls back to light.
    // The last two cases pair a forced preference with the opposite palette, so the preference has
    // to win.
    const std::array cases{
        Case{AppearancePreference::system, dark, ColorScheme::dark},
        Case{AppearancePreference::system, highContrastDark, ColorScheme::dark},
        Case{AppearancePreference::system, light, ColorScheme::light},
        Case{AppearancePreference::system, undecided, ColorScheme::light},
        Case{AppearancePreference::light, dark, ColorScheme::light},
        Case{AppearancePreference::dark, light, ColorScheme::dark},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorScheme(c.preference, c.palette), c.expected)
            << toText(c.preference) << " "
            << c.palette.color(QPalette::Window).name().toStdString();
}

}  // namespace
}  // namespace cobaltine
