#pragma once
// SidebarRow: what the rows of the main window's sidebar share: a plain button whose content is
// padded 8 by 6 and lies on a rounded rectangle of radius 8, filled when the row is marked (the
// selected device, the current section) and clear otherwise. The whole padded rectangle takes
// clicks. The mark follows the caller, never the click; assistive technology reads a marked row
// as checked.
#include <QAbstractButton>

namespace cobaltine {

class SidebarRow : public QAbstractButton {
  public:
    // Marks or unmarks the row; a row already so is left untouched.
    void setMarked(bool marked);
    [[nodiscard]] bool isMarked() const { return isChecked(); }

    // The content's own size with the padding; narrower, the texts are shortened.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr qreal horizontalPadding = 8;
    static constexpr qreal verticalPadding = 6;
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal fontSize = 13;

  protected:
    // `label` is the row's accessible name.
    SidebarRow(const QString& label, QWidget* parent);

    // 13 points, semibold when marked.
    [[nodiscard]] QFont labelFont() const;
    // The area inside the padding.
    [[nodiscard]] QRectF content() const;
    // The rounded rectangle, filled with `fill` when marked.
    void paintBackground(QPainter& painter, const QColor& fill) const;
    // The content's natural size (without the padding).
    [[nodiscard]] virtual QSizeF contentSize() const = 0;

    void nextCheckState() override {}
};

}  // namespace cobaltine
