#pragma once
// KitLabel: the kit's text, always plain (outside text is never read as markup), in a kit font and
// a palette colour, and fitted to its width in one of three ways.
#include <QLabel>
#include <functional>

#include "app/kit/Theme.h"

namespace cobaltine {

class KitLabel : public QLabel {
  public:
    enum class Fit {
        natural,  // one line at its natural width, never shortened
        elide,    // one line, shortened with an ellipsis when narrower than the text
        wrap,     // as many lines as the width needs, never shortened
    };
    // The palette colour of the text; none keeps the platform's text colour.
    using Colour = std::function<QColor(const Theme&)>;

    KitLabel(const QString& text, const QFont& font, Fit fit, Colour colour = {},
             QWidget* parent = nullptr);

    void setPlain(const QString& text);
    void setColour(Colour colour);

    [[nodiscard]] QSize minimumSizeHint() const override;

    static QColor secondary(const Theme& theme) { return theme.secondary; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyColour();

    Fit fit_;
    Colour colour_;
};

}  // namespace cobaltine
