/*
 * Compares the computed geometry of small painted glyphs with what ends up on screen. Battery
 * glyphs are grabbed into images and sampled at chosen pixels, with one tolerant colour comparison
 * shared by those tests. The rune is checked as a path, point by point, and the connection glyph
 * through its getters and the accessibility interface.
 */
#include <QAccessible>
#include <QImage>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/kit/BatteryGlyph.h"
#include "app/kit/BluetoothRune.h"
#include "app/kit/ConnectionGlyph.h"
#include "app/kit/CurrentTheme.h"
#include "tests/app/kit/KeyTexts.h"

namespace cobaltine {
namespace {

// Allows a difference of 2 per channel, so 204 matches 202 but not 201. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

TEST(BatteryGlyph, FillWidthAndColourByFraction) {
    const Theme& theme = currentTheme();
    struct Case {
        double fraction;
        qreal width;
        bool low;
    };
    // The expected width is 66 times the fraction, held between 6 and 66: 0.19 gives 12.54, while
    // -1, 0 and NaN all give 6. The low state ends exactly at 0.2, which already counts as not
    // low.
    const std::vector<Case> cases{
        {-1, 6, true},           {0, 6, true},
        {0.19, 66 * 0.19, true}, {0.2, 66 * 0.2, false},
        {1.5, 66, false},        {std::numeric_limits<double>::quiet_NaN(), 6, true},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(BatteryGlyph::fillWidth(c.fraction), c.width) << c.fraction;
        EXPECT_EQ(BatteryGlyph::isLow(c.fraction), c.low) << c.fraction;
        // Drawn: the fill's colour just inside its end, the background just beyond it.
        BatteryGlyph glyph(c.fraction, false);
        const QImage image = glyph.grab().toImage();
        ASSERT_EQ(image.size(), QSize(78, 34));
        // The cast drops the fractional pixel, so the samples stand two pixels to either side of
        // the end to miss its blended edge. Row 17 is the middle of the 34 pixel height.
        const int end = static_cast<int>(BatteryGlyph::fillInset + c.width);
        const QColor fill = c.low ? theme.accent : theme.positive;
        EXPECT_TRUE(near(image.pixelColor(end - 2, 17), fill)) << c.fraction;
        // At the full 66 there is no empty part of the bar left to sample.
        if (c.width < 60) {
            EXPECT_FALSE(near(image.pixelColor(end + 2, 17), fill)) << c.fraction;
        }
    }
}

TEST(BatteryGlyph, BoltOnlyWhileChargingAndTheBarUnchanged) {
    const auto yellowPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += near(image.pixelColor(x, y), QColor(255, 204, 0));
        return count;
    };
    BatteryGlyph glyph(0.5, false);
    // Shown first, because an unshown widget reports itself invisible anyway and the check below
    // would prove nothing.
    glyph.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&glyph);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().invisible);  // hidden from assistive technology
    const QImage idle = glyph.grab().toImage();
    const QImage charging = BatteryGlyph(0.5, true).grab().toImage();
    EXPECT_EQ(yellowPixels(idle), 0);
    EXPECT_GT(yellowPixels(charging), 20);
    // Away from the centred bolt the two drawings are the same.
    for (int x : {6, 20, 60, 76})
        EXPECT_EQ(idle.pixel(x, 17), charging.pixel(x, 17)) << x;
}

TEST(BluetoothRune, SixPointsOpenPath) {
    const QPainterPath path = bluetoothRune(QRectF(10, 20, 6, 10));
    // In this 6 by 10 frame the middle column is x = 13, and the two side heights lie at 0.28 and
    // 0.72 of the height: 20 + 2.8 and 20 + 7.2.
    const std::vector<QPointF> expected{{10, 22.8}, {16, 27.2}, {13, 30},
                                        {13, 20},   {16, 22.8}, {10, 27.2}};
    // Closing the path would add a seventh element, the line back to the start.
    ASSERT_EQ(path.elementCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        EXPECT_EQ(e.type, i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement);
        EXPECT_NEAR(e.x, expected[static_cast<std::size_t>(i)].x(), 1e-9) << i;
        EXPECT_NEAR(e.y, expected[static_cast<std::size_t>(i)].y(), 1e-9) << i;
    }
    // The largest rectangle of the rune's proportions, centred.
    EXPECT_EQ(runeFrame(QRectF(0, 0, 30, 20)), QRectF(9, 0, 12, 20));
    // Here the width limits: 6 wide allows 10 high, leaving (40 - 10) / 2 = 15 above. In the case
    // before, the height limits: 12 wide, with (30 - 12) / 2 = 9 to the left.
    EXPECT_EQ(runeFrame(QRectF(0, 0, 6, 40)), QRectF(0, 15, 6, 10));
}

TEST(ConnectionGlyph, TooltipAndAccessibleTexts) {
    struct Case {
        Connection connection;
        const char* key;
        bool rune;
    };
    for (const Case& c : {Case{Connection::wired, "connection.wired", false},
                          Case{Connection::wireless, "connection.wireless", false},
                          Case{Connection::bluetooth, "connection.bluetooth", true}}) {
        ConnectionGlyph glyph(c.connection, keyItself);
        EXPECT_EQ(glyph.toolTip(), "<p>" + QString(c.key) + "</p>");
        EXPECT_EQ(glyph.accessibleName(), "label.connection");
        EXPECT_EQ(glyph.accessibleDescription(), c.key);
        // The symbol must be null exactly where the rune is expected instead.
        EXPECT_EQ(glyph.symbol() == nullptr, c.rune) << c.key;
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&glyph);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), "label.connection");
        EXPECT_EQ(element->text(QAccessible::Value), c.key);
        EXPECT_EQ(element->childCount(), 0);
    }
}

}  // namespace
}  // namespace cobaltine
