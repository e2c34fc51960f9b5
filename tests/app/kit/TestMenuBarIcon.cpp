#include <QFontMetricsF>
#include <cmath>

#include <gtest/gtest.h>

#include "app/kit/Icon.h"
#include "app/kit/MenuBarIcon.h"
#include "app/kit/StatusIcon.h"
#include "app/kit/TabularDigits.h"

namespace cobaltine {
namespace {

using Batteries = std::vector<std::optional<BatteryStatus>>;

QString percent(int value) {
    return QString::number(value) + "%";
}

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
    EXPECT_EQ(iconOf({battery(50, true)}, false), iconOf({battery(20, true)}, false));
    EXPECT_NE(iconOf({battery(50, false)}, true), iconOf({battery(50, false)}, true, true));
}

TEST(MenuBarIcon, SizesAndTextOrigins) {
    const QFontMetricsF metrics(menuBarLevelFont());
    const auto width = [&](const QString& text) { return tabularWidth(metrics, text); };

    EXPECT_EQ(menuBarIconLayout({}, "").size, QSizeF(18, 18));

    const std::vector<QString> two{Icon::chargingMark + "85%", "40%"};
    const qreal column = std::ceil(std::max(width(two[0]), width(two[1])));
    const MenuBarIconLayout pair = menuBarIconLayout(two, "");
    EXPECT_EQ(pair.size, QSizeF(18 + 4 + column, 18));
    ASSERT_EQ(pair.texts.size(), 2u);
    const qreal right = 18 + 4 + column;
    EXPECT_DOUBLE_EQ(pair.texts[0].origin.x(), right - width(two[0]));
    EXPECT_DOUBLE_EQ(pair.texts[0].origin.y(), 8);
    EXPECT_DOUBLE_EQ(pair.texts[1].origin.x(), right - width(two[1]));
    EXPECT_DOUBLE_EQ(pair.texts[1].origin.y(), -1);

    const std::vector<QString> three{"100%", "5%", "42%"};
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
    EXPECT_DOUBLE_EQ(titled.title->origin.x(), 18);
    EXPECT_EQ(titled.size.width(),
              18 + std::ceil(tabularWidth(QFontMetricsF(menuBarTitleFont()), " 50%")));
}

TEST(MenuBarIcon, GlyphWithTheWheelCutOutOrYellowWhileCharging) {
    const QColor label = menuBarLabelColor(false);
    const QImage plain = menuBarIcon(false, {}, "", label, 2);
    const QImage charging = menuBarIcon(true, {}, "", label, 2);
    ASSERT_EQ(plain.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(plain.devicePixelRatio(), 2);
    const QPointF wheel = menuBarWheel().center() * 2;
    const QPoint wheelPixel = wheel.toPoint();
    EXPECT_EQ(plain.pixelColor(wheelPixel).alpha(), 0);
    EXPECT_EQ(charging.pixelColor(wheelPixel), QColor(255, 204, 0));
    const QPoint bodyPixel(18, 30);  // low in the body, below the wheel
    EXPECT_EQ(plain.pixelColor(bodyPixel).alpha(), label.alpha());
    EXPECT_EQ(menuBarIcon(false, {"10%", "20%"}, "", label, 1).width(),
              static_cast<int>(menuBarIconLayout({"10%", "20%"}, "").size.width()));
}

TEST(StatusIcon, DrawsOnlyWhenTheIconChanges) {
    std::vector<std::pair<QSize, QString>> shown;
    StatusIcon status(
        [&](const QImage& image, const QString& tip) { shown.emplace_back(image.size(), tip); });
    EXPECT_FALSE(status.drawn());
    const Icon one = iconOf({battery(50, false)}, true);
    EXPECT_TRUE(status.update(one));
    EXPECT_FALSE(status.update(one));
    EXPECT_FALSE(status.update(iconOf({battery(50, false), std::nullopt}, true)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "50%");
    EXPECT_TRUE(status.update(iconOf({battery(50, false)}, true, true)));  // now dark
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(status.drawn(), iconOf({battery(50, false)}, true, true));
}

}  // namespace
}  // namespace cobaltine
