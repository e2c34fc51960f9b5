#pragma once
// TabularLabel: a value text on one line at its natural width, in the font it is given, whose
// decimal digits all take the same width, so a changing number keeps its place ("100", "111").
// It is drawn as plain text: a value read from a device is never interpreted as markup.
#include <QFont>
#include <QString>
#include <QWidget>

namespace cobaltine {

class TabularLabel : public QWidget {
  public:
    TabularLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return text_; }
    void setText(const QString& text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace cobaltine
