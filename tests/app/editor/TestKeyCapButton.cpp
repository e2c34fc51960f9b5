// The text a key cap draws: its legend, or the action's title where no installed font has a glyph
// of the legend; the media symbols drawn as outlines of their own. Nothing shows as empty boxes.
// A legend cut to fit tells its whole text; a round control's legends stay inside its circle.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/editor/ClusterControl.h"
#include "app/editor/KeyCapButton.h"
#include "app/editor/MediaSymbol.h"

namespace cobaltine {
namespace {

TEST(KeyCapButton, ALegendNoFontCanDrawShowsTheActionsTitle) {
    struct Case {
        std::string legend;
        std::string tooltip;
        QString shown;
    };
    // U+10FFFD is a private-use character that no font draws.
    const Case cases[] = {
        {"A", "Key A", "A"},
        {"\U0010FFFD", "Mute", "Mute"},
        {"x\U0010FFFD", "Play/Pause", "Play/Pause"},
        // Without a title there is nothing better to show.
        {"\U0010FFFD", "", QString::fromUtf8("\U0010FFFD")},
    };
    for (const auto& c : cases) {
        KeyCapButton cap(1, [](int, bool) {});
        KeysPageModel::Cap shown;
        shown.frame = {0, 0, 40, 40};
        shown.legend = c.legend;
        shown.tooltip = c.tooltip;
        cap.setCap(shown, 40);
        EXPECT_EQ(cap.shownLegend(), c.shown) << c.tooltip;
    }
}

// A legend too wide for its cap even at its smallest size is drawn shortened; its whole text is
// then the accessible name and leads the tooltip. A legend that fits keeps the action's title as
// tooltip and the legend as name.
TEST(KeyCapButton, ALegendCutAtItsSmallestSizeTellsItsWholeText) {
    struct Case {
        std::string legend;
        std::string title;
        double width;
        bool isCut;
        QString toolTip;
        QString name;
    };
    const Case cases[] = {
        {"A", "Key A", 40, false, "Key A", "A"},
        {"Fn", "Fn", 40, false, "Fn", "Fn"},
        // The title drawn for a lock glyph no font has, on a one-unit key: the title is the text.
        {"\U0010FFFD", "Lock Screen (Mac)", 26, true, "Lock Screen (Mac)", "Lock Screen (Mac)"},
        // A long legend of its own: the legend, then the title.
        {"Bildschirm sperren", "Key F13", 26, true, "Bildschirm sperren\nKey F13",
         "Bildschirm sperren"},
        {"Bildschirm sperren", "", 26, true, "Bildschirm sperren", "Bildschirm sperren"},
        // The same legend on a key wide enough for it.
        {"Bildschirm sperren", "Key F13", 400, false, "Key F13", "Bildschirm sperren"},
    };
    for (const auto& c : cases) {
        KeyCapButton cap(1, [](int, bool) {});
        KeysPageModel::Cap shown;
        shown.frame = {0, 0, c.width, 26};
        shown.legend = c.legend;
        shown.tooltip = c.title;
        cap.setCap(shown, c.width);
        EXPECT_EQ(cap.isLegendCut(), c.isCut) << c.legend << " " << c.width;
        EXPECT_EQ(cap.drawnLegend().endsWith(QChar(0x2026)), c.isCut) << c.legend;
        EXPECT_EQ(cap.toolTip(), c.toolTip) << c.legend << " " << c.width;
        EXPECT_EQ(cap.accessibleName(), c.name) << c.legend << " " << c.width;
    }
}

// Each media symbol has an outline that covers part of its area; any other legend has none.
TEST(MediaSymbol, EveryMediaSymbolIsDrawnAndNothingElse) {
    const char* const symbols[] = {"\u23EE",     "\u23EF",     "\u23ED",
                                   "\U0001F507", "\U0001F509", "\U0001F50A"};
    for (const char* symbol : symbols) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        EXPECT_TRUE(MediaSymbol::draw(painter, QString::fromUtf8(symbol), QRectF(0, 0, 40, 40), 16,
                                      Qt::black));
        painter.end();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++inked;
        EXPECT_GT(inked, 20) << symbol;
        EXPECT_TRUE(MediaSymbol::isKnown(QString::fromUtf8(symbol)));
    }
    QImage image(40, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    EXPECT_FALSE(MediaSymbol::draw(painter, "A", QRectF(0, 0, 40, 40), 16, Qt::black));
    EXPECT_FALSE(MediaSymbol::isKnown("A"));
}

// A round control's legends stay inside its circle: each strip's legend box, corner by corner,
// whatever the legend's length and however many strips share the circle.
TEST(ClusterControl, EveryLegendStaysInsideItsCircle) {
    struct Case {
        double unit;
        double side;
        std::vector<std::string> legends;
    };
    const Case cases[] = {
        // The media control of a tenkeyless drawing: three strips in 0.8 of a unit.
        {29, 0.8 * 29, {"\u25C9", "Play", "+"}},
        {29, 0.8 * 29, {"Previous", "Play/Pause", "Next"}},
        {29, 0.98 * 29, {"\u2212", "\u25C9", "+"}},
        {40, 0.8 * 40, {"Lautst\u00e4rke"}},
        {29, 0.8 * 29, {"M"}},
    };
    for (const auto& c : cases) {
        ClusterControl control([](int, bool) {});
        KeysPageModel::Cluster cluster{.frame = {0, 0, c.unit, c.unit}, .side = c.side};
        int slot = 1;
        for (const auto& legend : c.legends)
            cluster.slots.push_back({.slot = slot++, .legend = legend, .tooltip = "title"});
        control.setCluster(cluster);
        const QRectF circle = control.circle();
        const QPointF centre = circle.center();
        for (std::size_t i = 0; i < c.legends.size(); ++i) {
            const QRectF box = control.legendBox(i);
            EXPECT_GT(box.width(), 0) << c.legends[i];
            for (const QPointF corner :
                 {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                const QPointF offset = corner - centre;
                EXPECT_LE(std::hypot(offset.x(), offset.y()), circle.width() / 2 + 0.01)
                    << c.legends[i] << " in " << c.side;
            }
            // A legend shortened to stay inside tells its whole text.
            const auto* strip = control.buttons()[i];
            const QString whole = QString::fromStdString(c.legends[i]);
            if (control.drawnLegend(i) != whole) {
                EXPECT_EQ(strip->accessibleName(), whole);
                EXPECT_EQ(strip->toolTip(), whole + "\ntitle");
            } else {
                EXPECT_EQ(strip->toolTip(), "title");
            }
        }
    }
}

}  // namespace
}  // namespace cobaltine
