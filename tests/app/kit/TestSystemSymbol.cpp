/*
 * Checks the symbol table against the bundled outlines and the pixels drawn from them. The first
 * test walks through the whole table, and the others take one known and one unknown name through
 * the drawing functions.
 */
#include <QFile>
#include <QImage>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/kit/SystemSymbol.h"

namespace cobaltine {
namespace {

int paintedPixels(const QImage& image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += image.pixelColor(x, y).alpha() > 0;
    return painted;
}

TEST(SystemSymbol, EverySymbolHasOurOwnOutline) {
    std::set<std::string_view> names;
    for (const SystemSymbol& symbol : SystemSymbol::all()) {
        // insert() reports false for a name already in the set, so a duplicate entry fails here.
        EXPECT_TRUE(names.insert(symbol.name).second) << symbol.name;
        // The name is read up to its terminating null, so each fallback must end where its string
        // does.
        const QString file =
            QStringLiteral(":/icons/") + QString::fromUtf8(symbol.fallback.data()) + ".svg";
        EXPECT_TRUE(QFile::exists(file)) << symbol.name;
        // Drawn from our own outline when the theme has no icon (as under the test platform).
        EXPECT_GT(paintedPixels(symbolPixmap(symbol.name, 16, Qt::black, 1).toImage()), 8)
            << symbol.name;
    }
}

TEST(SystemSymbol, DrawnInTheGivenColourOnly) {
    const QColor colour(200, 30, 20);
    const QImage image = symbolPixmap("bolt.fill", 16, colour, 2).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Partly transparent edge pixels are skipped, because their stored colour can be
            // rounded.
            if (pixel.alpha() < 255) continue;
            ++painted;
            EXPECT_EQ(pixel.rgb(), colour.rgb());
        }
    // Without this, an empty image would pass, as the loop would have compared nothing.
    EXPECT_GT(painted, 0);
}

TEST(SystemSymbol, UnknownNameGivesNothing) {
    EXPECT_FALSE(SystemSymbol::named("no.such.symbol"));
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
    EXPECT_TRUE(symbolPixmap("no.such.symbol", 16, Qt::black, 1).isNull());
}

}  // namespace
}  // namespace cobaltine
