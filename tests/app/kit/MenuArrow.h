#pragma once
// The menu arrow of a tool button beside its face (its text or its icon), looked at pixel by
// pixel: the face a button draws is where it differs from the same button without a face, the
// arrow where it differs from the same button without a menu.
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QStyle>

#include <gtest/gtest.h>

#include "app/kit/MenuButton.h"
#include "tests/app/kit/DifferingColumns.h"

namespace cobaltine::testing {

struct ToolButtonFace {
    QString text = {};
    QIcon icon = {};
    bool autoRaise = false;
};

// A button with the face, or without (`hasFace` false), with or without its menu, drawn at
// `size`.
inline QImage drawnToolButton(const ToolButtonFace& face, bool hasFace, bool hasMenu, QSize size,
                              QStyle& style) {
    MenuButton button;
    button.setStyle(&style);
    button.setAutoRaise(face.autoRaise);
    if (hasFace) {
        button.setText(face.text);
        button.setIcon(face.icon);
    }
    if (hasMenu) button.setMenu(new QMenu(&button));
    button.setFixedSize(size);
    return button.grab().toImage();
}

// A button of `size` with the face draws its menu arrow clear of the face, at least one column
// apart.
inline void expectArrowClearOfFace(const ToolButtonFace& face, QSize size, QStyle& style) {
    const QImage whole = drawnToolButton(face, true, true, size, style);
    const QImage withoutMenu = drawnToolButton(face, true, false, size, style);
    const auto faceColumns =
        differingColumns(withoutMenu, drawnToolButton(face, false, false, size, style));
    const auto arrowColumns = differingColumns(whole, withoutMenu);
    ASSERT_TRUE(faceColumns);
    ASSERT_TRUE(arrowColumns);
    EXPECT_GT(arrowColumns->first, faceColumns->second + 1)
        << "face to column " << faceColumns->second << ", arrow from column "
        << arrowColumns->first << ", button " << size.width() << " wide";
}

}  // namespace cobaltine::testing
