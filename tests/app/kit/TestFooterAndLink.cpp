/*
 * Checks the footer's capsule button, the Lanternly link, the address it opens and the drawn logo.
 * Pointer input is made by hand: clicks go through mouseClick and hovering through hover, both
 * sent straight to the widget, so their effect can be read on the next line. What a widget paints
 * is judged by grabbing it into an image, and the logo by asking its path which points it fills.
 */
#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/kit/CurrentTheme.h"
#include "app/kit/FooterButton.h"
#include "app/kit/LanternlyLink.h"
#include "app/kit/LanternlyLogo.h"
#include "app/kit/MouseClick.h"

namespace cobaltine {
namespace {

// Sends the enter or leave event directly, so the result does not depend on where the real pointer
// is.
void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

TEST(FooterButton, KeepsItsFullTitleAndRunsItsAction) {
    int pressed = 0;
    const QString title = "A footer title much longer than the usual ones";
    FooterButton button(title, "slider.horizontal.3", [&] { ++pressed; });
    const QFontMetricsF metrics(button.font());
    // The hint must have room for the whole title, the symbol and 6 pixels on either side.
    // Together with the equal minimum and the fixed policy below, this keeps a layout from
    // squeezing the title.
    EXPECT_GE(button.sizeHint().width(),
              metrics.horizontalAdvance(title) + FooterButton::symbolSize + 2 * 6);
    EXPECT_EQ(button.minimumSizeHint(), button.sizeHint());
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    button.resize(button.sizeHint());
    mouseClick(&button);
    EXPECT_EQ(pressed, 1);
    // The corners lie outside the capsule: a click there does nothing.
    mouseClick(&button, QPoint(0, 0));
    EXPECT_EQ(pressed, 1);
}

TEST(FooterButton, HoverCapsuleOnlyWhileThePointerIsOver) {
    FooterButton button("Settings", "gearshape", {});
    button.resize(button.sizeHint());
    const auto edgePixel = [&] {
        // A point of the padding, left of the symbol, where only the capsule can paint.
        return button.grab().toImage().pixelColor(button.height() / 2, 1);
    };
    // Taken before any hover as the reference. The pixel must differ from it while hovered and
    // match it again after the leave, and each call of edgePixel grabs the button afresh.
    const QColor background = edgePixel();
    hover(button, true);
    EXPECT_TRUE(button.isHovering());
    EXPECT_NE(edgePixel(), background);
    hover(button, false);
    EXPECT_FALSE(button.isHovering());
    EXPECT_EQ(edgePixel(), background);
}

TEST(LanternlyLink, LogoOnlySizeTextsAndTheAddressOpened) {
    std::vector<QUrl> opened;
    // This callback stands in for opening the address, so the test records the URL and no browser
    // starts.
    LanternlyLink link(false, [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(link.sizeHint(), QSize(24, 20));
    EXPECT_EQ(link.accessibleName(), "Lanternly");
    EXPECT_EQ(link.toolTip(), "<p>" + SystemSettings::lanternlyHost + "</p>");
    link.resize(link.sizeHint());
    mouseClick(&link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "https://" + SystemSettings::lanternlyHost);

    LanternlyLink named(true);
    EXPECT_EQ(named.accessibleName(), "Lanternly");
    EXPECT_GT(named.sizeHint().width(), 24 + 6);
}

TEST(LanternlyLink, DarkensWhileHovered) {
    LanternlyLink link(false);
    const QColor normal = link.colour();
    EXPECT_EQ(normal, currentTheme().lanternly);
    hover(link, true);
    // Each channel is checked through red: 0.15 is taken off and the result stops at 0, so 0.50
    // becomes 0.35 and 0.10 becomes 0. The tolerance is there because QColor stores channels as
    // 16-bit integers.
    EXPECT_NEAR(link.colour().redF(), std::max(0.0, normal.redF() - 0.15), 1e-4);
    hover(link, false);
    EXPECT_EQ(link.colour(), normal);
}

TEST(SystemSettings, OnlyABareHostMakesTheAddress) {
    struct Case {
        QString host;
        bool formed;
    };
    // Besides the empty host, each refused case adds one part that a bare host lacks: a path, a
    // user name or a port.
    for (const Case& c :
         {Case{"lanternly.com", true}, Case{"", false}, Case{"evil.example/path", false},
          Case{"user@evil.example", false}, Case{"evil.example:8080", false}}) {
        const auto url = SystemSettings::lanternlyUrl(c.host);
        EXPECT_EQ(url.has_value(), c.formed) << c.host.toStdString();
        if (url) {
            EXPECT_EQ(url->toString(), "https://" + c.host);
        }
    }
}

TEST(LanternlyLogo, ScaledToTheRectangleWithHolesUnderEvenOdd) {
    const QPainterPath design = lanternlyLogo(QRectF(0, 0, 32, 32));
    EXPECT_TRUE(QRectF(0, 0, 32, 32).contains(design.boundingRect()));
    // Only the width doubles here, so the path must stretch along x alone and not keep its
    // proportions.
    const QPainterPath doubled = lanternlyLogo(QRectF(0, 0, 64, 32));
    EXPECT_NEAR(doubled.boundingRect().width(), 2 * design.boundingRect().width(), 1e-9);
    EXPECT_NEAR(doubled.boundingRect().height(), design.boundingRect().height(), 1e-9);
    EXPECT_EQ(design.fillRule(), Qt::OddEvenFill);
    // The glass is filled, its window is a hole, the flame in the window is filled again.
    EXPECT_TRUE(design.contains(QPointF(9.5, 20)));
    // Under the odd-even rule a point inside two nested outlines is empty and one inside three is
    // filled again, which is how the window and the flame come out.
    EXPECT_FALSE(design.contains(QPointF(12.5, 19.2)));
    EXPECT_TRUE(design.contains(QPointF(16, 20)));
    EXPECT_FALSE(design.contains(QPointF(16, 4.5)));  // the ring's hole
}

}  // namespace
}  // namespace cobaltine
