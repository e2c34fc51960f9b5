// The text a key cap draws: its legend, or the action's title where no installed font has a glyph
// of the legend; the media symbols drawn as outlines of their own. Nothing shows as empty boxes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace cobaltine
