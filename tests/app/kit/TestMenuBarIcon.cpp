/*
 * Follows the status icon from battery readings to the drawn image. Readings are reduced to an
 * Icon value holding what is to be seen, and that value feeds the tooltip texts, while the layout
 * and drawing functions are tested directly with texts, colours and sizes. The last test joins the
 * steps: equal Icon values must not cause a new image, so whatever changes the picture has to be
 * part of the Icon's equality.
 */
#include <QFontMetricsF>
#include <cmath>

#include <gtest/gtest.h>

#include "app/kit/Icon.h"
#include "app/kit/MenuBarIcon.h"
#include "app/kit/StatusIcon.h"
#include "app/kit/TabularDigits.h"
#include "app/kit/TrayIconImage.h"
#include "app/kit/TrayToolTip.h"

namespace cobaltine {
namespace {

using Batteries = std::vector<std::optional<BatteryStatus>>;

QString percent(int value) {
    return QString::number(value) + "%";
}

// Passes a fixed percent format, so the expected texts do not depend on the language.
Icon iconOf(const Batteries& batteries, bool showsPercent, bool isDark = false) {
    return Icon::of(batteries, showsPercent, isDark, percent);
}

BatteryStatus battery(int value, std::optional<bool> charging) {
    return {value, charging};
}

TEST(Icon, WhatTheBatteriesShow) {
    const QString mark = Icon::chargingMark;
    EXPECT_EQ(mark, QString::fromUtf8("\xE2\x9A\xA1\xEF\xB8\x8E"));
    struct Case {
        const char* name;
        Batteries batteries;
        bool showsPercent;
        Icon expected;
    };
    // With two or more readings the percents become separate texts, and charging is marked in the
    // text while the glyph's flag stays false. A single reading becomes a title with a leading
    // space, and its charging moves to the glyph's flag. With percents hidden, one charging
    // battery is enough to set that flag. A missing reading is left out before this choice, so one
    // reading beside an absent one still gives a title.
    const std::vector<Case> cases{
        {"two, one charging",
         {battery(85, true), battery(40, false)},
         true,
         {false, {mark + "85%", "40%"}, "", false}},
        {"three",
         {battery(10, false), battery(20, std::nullopt), battery(30, false)},
         true,
         {false, {"10%", "20%", "30%"}, "", false}},
        {"one charging", {battery(50, true)}, true, {true, {}, " 50%", false}},
        {"off, one of three charging",
         {battery(50, false), battery(60, true), battery(70, false)},
         false,
         {true, {}, "", false}},
        {"absent charging state", {battery(50, std::nullopt)}, true, {false, {}, " 50%", false}},
        {"no reading neither shows nor charges",
         {std::nullopt, battery(50, false)},
         true,
         {false, {}, " 50%", false}},
        {"no battery at all", {std::nullopt}, true, {false, {}, "", false}},
        {"nothing", {}, true, {false, {}, "", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iconOf(c.batteries, c.showsPercent), c.expected) << c.name;
}

TEST(Icon, ChangesThatLeaveTheIconAlone) {
    // A new device without a reading, and a percent change while percents are hidden.
    EXPECT_EQ(iconOf({battery(50, false)}, true), iconOf({battery(50, false), std::nullopt}, true));
    // With percents hidden, 50 and 20 reduce to the same value, so the change needs no redraw.
    EXPECT_EQ(iconOf({battery(50, true)}, false), iconOf({battery(20, true)}, false));
    // The scheme belongs to the value, because the same readings need another colour on a dark
    // bar.
    EXPECT_NE(iconOf({battery(50, false)}, true), iconOf({battery(50, false)}, true, true));
}

TEST(MenuBarIcon, SizesAndTextOrigins) {
    const QFontMetricsF metrics(menuBarLevelFont());
    const auto width = [&](const QString& text) { return tabularWidth(metrics, text); };

    EXPECT_EQ(menuBarIconLayout({}, "").size, QSizeF(18, 18));

    const std::vector<QString> two{Icon::chargingMark + "85%", "40%"};
    // The column is as wide as its widest text, rounded up to a whole point so that the image has
    // a whole size.
    const qreal column = std::ceil(std::max(width(two[0]), width(two[1])));
    const MenuBarIconLayout pair = menuBarIconLayout(two, "");
    // 18 for the glyph, 4 for the gap, then the column of texts.
    EXPECT_EQ(pair.size, QSizeF(18 + 4 + column, 18));
    ASSERT_EQ(pair.texts.size(), 2u);
    const qreal right = 18 + 4 + column;
    // Texts are aligned to the right by their own unrounded width, so the shorter one starts
    // further in.
    EXPECT_DOUBLE_EQ(pair.texts[0].origin.x(), right - width(two[0]));
    EXPECT_DOUBLE_EQ(pair.texts[0].origin.y(), 8);
    EXPECT_DOUBLE_EQ(pair.texts[1].origin.x(), right - width(two[1]));
    // The first text sits at 8 and the second, below it, at -1: y grows upwards in these origins.
    EXPECT_DOUBLE_EQ(pair.texts[1].origin.y(), -1);

    const std::vector<QString> three{"100%", "5%", "42%"};
    // Three texts fill column by column: the first two share one column and the third starts the
    // next, each column with its own rounded width and a gap of 4 before it.
    const qreal first = std::ceil(std::max(width("100%"), width("5%")));
    const qreal second = std::ceil(width("42%"));
    const MenuBarIconLayout columns = menuBarIconLayout(three, "");
    EXPECT_EQ(columns.size, QSizeF(18 + 4 + first + 4 + second, 18));
    ASSERT_EQ(columns.texts.size(), 3u);
    EXPECT_DOUBLE_EQ(columns.texts[2].origin.y(), 8);  // alone, at the upper position
    EXPECT_DOUBLE_EQ(columns.texts[2].origin.x() + width("42%"), columns.size.width());

    // One battery's title is drawn after the glyph.
    const MenuBarIconLayout titled = menuBarIconLayout({}, " 50%");
    ASSERT_TRUE(titled.title);
    // The title starts right at the glyph's edge without the gap of 4, since its leading space
    // already separates them.
    EXPECT_DOUBLE_EQ(titled.title->origin.x(), 18);
    EXPECT_EQ(titled.size.width(),
              18 + std::ceil(tabularWidth(QFontMetricsF(menuBarTitleFont()), " 50%")));
}

TEST(MenuBarIcon, GlyphWithTheWheelCutOutOrYellowWhileCharging) {
    const QColor label = menuBarLabelColor(false);
    const QImage plain = menuBarIcon(false, {}, "", label, 2);
    const QImage charging = menuBarIcon(true, {}, "", label, 2);
    // 18 points at a scale of 2 make 36 pixels.
    ASSERT_EQ(plain.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(plain.devicePixelRatio(), 2);
    // The wheel is given in points, so it is doubled to find the pixel in the image of scale 2.
    const QPointF wheel = menuBarWheel().center() * 2;
    const QPoint wheelPixel = wheel.toPoint();
    EXPECT_EQ(plain.pixelColor(wheelPixel).alpha(), 0);
    EXPECT_EQ(charging.pixelColor(wheelPixel), QColor(255, 204, 0));
    const QPoint bodyPixel(18, 30);  // low in the body, below the wheel
    EXPECT_EQ(plain.pixelColor(bodyPixel).alpha(), label.alpha());
    // At scale 1 the image must be as wide as the layout says, or the texts would be cut or leave
    // a gap.
    EXPECT_EQ(menuBarIcon(false, {"10%", "20%"}, "", label, 1).width(),
              static_cast<int>(menuBarIconLayout({"10%", "20%"}, "").size.width()));
}

// The opaque pixels' bounding box.
QRect inkOf(const QImage& image) {
    // Starts as a null rectangle; uniting it with the first painted pixel gives just that pixel.
    // An image without paint returns the null rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST(TrayIconImage, ASquareGlyphFillingTheHeightInThePanelsScheme) {
    for (const int pixels : {16, 22, 24}) {
        for (const bool isDark : {false, true}) {
            SCOPED_TRACE(::testing::Message() << pixels << " px, " << (isDark ? "dark" : "light"));
            const QColor label = menuBarLabelColor(isDark);
            const QImage image = trayIconImage(pixels, false, label);
            ASSERT_EQ(image.size(), QSize(pixels, pixels));
            // The glyph is the mouse alone at full height, centred: no squeezed wide image.
            const QRect ink = inkOf(image);
            EXPECT_GE(ink.height(), pixels - 2);
            // Equal margins on both sides: ink in columns 4 to 11 of a 16 pixel image gives 4 + 11
            // + 1 = 16.
            EXPECT_EQ(ink.left() + ink.right() + 1, pixels);
            EXPECT_GE(ink.width(), pixels / 2);

            // A body pixel below the wheel: light on a dark scheme, dark on a light one, at the
            // label's full strength (the edges are on whole pixels).
            const TrayGlyphGeometry geometry = TrayGlyphGeometry::of(pixels);
            const QColor body = image.pixelColor(
                geometry.body.center().x(), geometry.body.bottom() - geometry.body.width() / 2);
            EXPECT_EQ(body.alpha(), label.alpha());
            // Comparing with the flag checks both directions: a light body fails on a light scheme
            // just as a dark one fails on a dark scheme.
            EXPECT_EQ(body.lightnessF() > 0.9, isDark);
            EXPECT_EQ(body.lightnessF() < 0.1, !isDark);
            const int edge = geometry.body.left();
            const int middle = pixels / 2;
            EXPECT_EQ(image.pixelColor(edge, middle).alpha(), label.alpha());
            // The column next to the edge must be fully clear, so no half covered pixel blurs the
            // outline.
            EXPECT_EQ(image.pixelColor(edge - 1, middle).alpha(), 0);

            // The wheel: a hole of at least three pixels inside the outline, with a whole body
            // pixel beside it on each side even where the body curves; yellow while charging.
            EXPECT_GE(geometry.wheel.width(), 3);
            EXPECT_TRUE(geometry.body.contains(geometry.wheel));
            const int wheelRow = geometry.wheel.top();
            EXPECT_EQ(image.pixelColor(geometry.wheel.left() - 1, wheelRow).alpha(), label.alpha());
            // QRect::right() is the last column inside the rectangle, so adding 1 gives the first
            // body column beyond the hole.
            EXPECT_EQ(image.pixelColor(geometry.wheel.right() + 1, wheelRow).alpha(),
                      label.alpha());
            const QPoint wheel = geometry.wheel.center();
            EXPECT_EQ(image.pixelColor(wheel).alpha(), 0);
            EXPECT_EQ(trayIconImage(pixels, true, label).pixelColor(wheel), menuBarChargingColor());
        }
    }
}

TEST(TrayIconImage, OneIconHoldsEverySizeDrawnForItself) {
    const QIcon icon = trayIcon(false, menuBarLabelColor(true));
    const QList<QSize> sizes = icon.availableSizes();
    for (const int pixels : trayIconSizes) {
        EXPECT_TRUE(sizes.contains(QSize(pixels, pixels))) << pixels;
        // QImage equality takes the pixel format into account, so the pixmap's image is converted
        // first. Equal pixels then show that the size was drawn for itself and not scaled from
        // another.
        EXPECT_EQ(
            icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            trayIconImage(pixels, false, menuBarLabelColor(true)))
            << pixels;
    }
}

TEST(TrayToolTip, TheIconsTextsWithTheDevicesNames) {
    const auto line = [](const QString& name, const QString& text) { return name + ": " + text; };
    // Names are matched to texts by position, so they must stand in the order of the batteries.
    const std::vector<QString> two{"Viper", "Basilisk"};
    EXPECT_EQ(
        TrayToolTip::of(iconOf({battery(85, true), battery(40, false)}, true), two, line),
        (TrayToolTip{"Cobaltine", {"Viper: " + Icon::chargingMark + "85%", "Basilisk: 40%"}}));
    // One battery: its percent, without the title's leading space; the charging shows in the
    // wheel.
    EXPECT_EQ(
        TrayToolTip::of(iconOf({battery(55, true)}, true), std::vector<QString>{"Viper"}, line),
        (TrayToolTip{"Cobaltine", {"Viper: 55%"}}));
    // Percents hidden, or no battery: the name alone.
    EXPECT_EQ(TrayToolTip::of(iconOf({battery(85, true), battery(40, false)}, false), two, line),
              (TrayToolTip{"Cobaltine", {}}));
    EXPECT_EQ(TrayToolTip::of(iconOf({std::nullopt}, true), {}, line),
              (TrayToolTip{"Cobaltine", {}}));
    // The title comes first, then one line for each entry, without a line break at the end.
    EXPECT_EQ((TrayToolTip{"Cobaltine", {"a: 1%", "b: 2%"}}).text(), "Cobaltine\na: 1%\nb: 2%");
}

TEST(StatusIcon, DrawsOnlyWhenTheIconChanges) {
    // The lists record the calls, so their lengths count the redraws. They are declared before the
    // status icon because its callbacks hold references to them.
    std::vector<QIcon> images;
    std::vector<TrayToolTip> toolTips;
    StatusIcon status({.image = [&](const QIcon& image) { images.push_back(image); },
                       .toolTip = [&](const TrayToolTip& tip) { toolTips.push_back(tip); }});
    EXPECT_FALSE(status.drawn());
    const TrayToolTip tip{"Cobaltine", {"Viper: 50%"}};
    const Icon one = iconOf({battery(50, false)}, true);
    EXPECT_TRUE(status.update(one, tip));
    EXPECT_FALSE(status.update(one, tip));
    // The battery list differs but reduces to the same Icon, so nothing is drawn.
    EXPECT_FALSE(status.update(iconOf({battery(50, false), std::nullopt}, true), tip));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(toolTips, std::vector<TrayToolTip>{tip});
    // In the 22 pixel image this point lies on the middle column, low in the body and clear of the
    // wheel.
    EXPECT_EQ(images[0].pixmap(22).toImage().pixelColor(11, 18), menuBarLabelColor(false));

    // A tooltip of its own (another language, a renamed device) leaves the image alone.
    const TrayToolTip renamed{"Cobaltine", {"Viper V2: 50%"}};
    EXPECT_FALSE(status.update(one, renamed));
    EXPECT_EQ(images.size(), 1u);
    // The new tooltip was passed on although update() returned false: the result speaks of the
    // image alone.
    EXPECT_EQ(toolTips.back(), renamed);

    EXPECT_TRUE(status.update(iconOf({battery(50, false)}, true, true), renamed));  // now dark
    ASSERT_EQ(images.size(), 2u);
    // The tooltip is the same as before, so a new image does not send it again.
    EXPECT_EQ(toolTips.size(), 2u);
    EXPECT_EQ(images[1].pixmap(22).toImage().pixelColor(11, 18), menuBarLabelColor(true));
    EXPECT_EQ(status.drawn(), iconOf({battery(50, false)}, true, true));
}

}  // namespace
}  // namespace cobaltine
