// The menu button's arrow beside its text or its icon, looked at pixel by pixel (MenuArrow.h).
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include <gtest/gtest.h>

#include "app/kit/MenuButton.h"
#include "app/kit/SystemSymbol.h"
#include "app/localization/LanguageCode.h"
#include "app/localization/StringTable.h"
#include "app/localization/TranslationTables.h"
#include "tests/app/kit/MenuArrow.h"

namespace cobaltine {
namespace {

// The size a menu button with the face asks for, which it keeps.
QSize askedSize(const testing::ToolButtonFace& face, QStyle& style) {
    MenuButton button;
    button.setStyle(&style);
    button.setAutoRaise(face.autoRaise);
    button.setText(face.text);
    button.setIcon(face.icon);
    button.setMenu(new QMenu(&button));
    EXPECT_EQ(button.minimumSizeHint(), button.sizeHint());
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    return button.sizeHint();
}

// The labels of the menu buttons (the input editor's restore button, the keys page's group
// menu) in every language, and the device pages' "⋯" circle: drawn at the size the button asks
// for, its menu arrow keeps clear of the text or the circle, at least one column apart. A plain
// tool button drew the arrow over the last letter of "Wiederherstellen" and "Gruppe wählen", and
// over the circle's outline.
TEST(MenuButton, ItsArrowKeepsClearOfItsTextInEveryLanguageAndOfItsIcon) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_NE(fusion, nullptr);
    for (const auto& language : offeredLanguages) {
        const auto table = StringTable::load(TranslationTables::builtInFolder, language.code);
        ASSERT_TRUE(table.has_value()) << language.code;
        for (const char* key : {"buttons.restore", "keys.selectGroup"}) {
            const std::string* label = table->find(key);
            ASSERT_NE(label, nullptr) << language.code << " " << key;
            SCOPED_TRACE(*label);
            const testing::ToolButtonFace face{.text = QString::fromStdString(*label)};
            testing::expectArrowClearOfFace(face, askedSize(face, *fusion), *fusion);
        }
    }
    const testing::ToolButtonFace circle{.icon = symbolIcon("ellipsis.circle"), .autoRaise = true};
    testing::expectArrowClearOfFace(circle, askedSize(circle, *fusion), *fusion);
}

}  // namespace
}  // namespace cobaltine
