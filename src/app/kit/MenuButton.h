#pragma once
// MenuButton: a button with a text or an icon that opens its menu at a press, showing the
// platform's menu arrow. Its width keeps room for the arrow beside the text or the icon, whatever
// the text: a plain tool button measures its text or icon alone, and the arrow, drawn in its
// trailing corner, then covers the last letter of a long text ("Wiederherstellen") or the
// outline of a round icon (the "⋯" circle).
#include <QToolButton>

namespace cobaltine {

class MenuButton : public QToolButton {
  public:
    explicit MenuButton(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  private:
    // The width the style gives the menu arrow.
    [[nodiscard]] int arrowWidth() const;
};

}  // namespace cobaltine
