// The menu button's arrow beside its text, looked at pixel by pixel: the text a button draws is
// where it differs from the same button without text, the arrow where it differs from the same
// button without a menu.
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/kit/MenuButton.h"
#include "app/localization/LanguageCode.h"
#include "app/localization/StringTable.h"
#include "app/localization/TranslationTables.h"

namespace cobaltine {
namespace {

// The button drawn at `size`, with the text, with or without its menu.
QImage drawn(const QString& text, bool hasMenu, QSize size, QStyle& style) {
    MenuButton button;
    button.setStyle(&style);
    button.setText(text);
    if (hasMenu) button.setMenu(new QMenu(&button));
    button.setFixedSize(size);
    return button.grab().toImage();
}

// The leftmost and rightmost columns where the two images differ; none when they do not.
std::optional<std::pair<int, int>> differingColumns(const QImage& one, const QImage& other) {
    std::optional<std::pair<int, int>> columns;
    for (int x = 0; x < one.width(); ++x)
        for (int y = 0; y < one.height(); ++y)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                if (!columns) columns = std::pair(x, x);
                columns->second = x;
                break;
            }
    return columns;
}

// The labels of the menu buttons (the input editor's restore button, the keys page's group
// menu) in every language: drawn at the size the button asks for, its menu arrow keeps clear of
// the text, at least one column apart. A plain tool button drew the arrow over the last letter
// of "Wiederherstellen" and "Gruppe wählen".
TEST(MenuButton, ItsArrowKeepsClearOfItsTextInEveryLanguage) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_NE(fusion, nullptr);
    for (const auto& language : offeredLanguages) {
        const auto table = StringTable::load(TranslationTables::builtInFolder, language.code);
        ASSERT_TRUE(table.has_value()) << language.code;
        for (const char* key : {"buttons.restore", "keys.selectGroup"}) {
            const std::string* label = table->find(key);
            ASSERT_NE(label, nullptr) << language.code << " " << key;
            const QString text = QString::fromStdString(*label);
            SCOPED_TRACE(*label);

            MenuButton button;
            button.setStyle(fusion.get());
            button.setText(text);
            button.setMenu(new QMenu(&button));
            const QSize size = button.sizeHint();
            EXPECT_EQ(button.minimumSizeHint(), size);
            EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

            const QImage whole = drawn(text, true, size, *fusion);
            const auto textColumns = differingColumns(drawn(text, false, size, *fusion),
                                                      drawn(QString(), false, size, *fusion));
            const auto arrowColumns = differingColumns(whole, drawn(text, false, size, *fusion));
            ASSERT_TRUE(textColumns);
            ASSERT_TRUE(arrowColumns);
            EXPECT_GT(arrowColumns->first, textColumns->second + 1)
                << "text to column " << textColumns->second << ", arrow from column "
                << arrowColumns->first << ", button " << size.width() << " wide";
        }
    }
}

}  // namespace
}  // namespace cobaltine
