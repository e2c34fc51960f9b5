#pragma once
// KitLabel: the kit's text, in a kit font and a palette colour, fitted to its width in one of
// five ways. It is always plain text: outside text (device names, host names) is never read as
// markup, and the label inside is not reachable to switch that off. A text shown shortened has
// its whole text as tooltip.
#include <QWidget>
#include <functional>

#include "app/kit/Theme.h"

namespace cobaltine {

class KitLabel : public QWidget {
  public:
    enum class Fit {
        natural,    // one line at its natural width, never shortened
        elide,      // one line, shortened with an ellipsis when narrower than the text
        elideHead,  // the same, shortened at its head, so that its end stays in view
        shrink,     // one line; the font shrinks down to `smallestScale` of its size, and only a
                    // text still too wide at that size is shortened with an ellipsis
        wrap,       // as many lines as the width needs, never shortened
    };
    // The palette colour of the text; none keeps the platform's text colour.
    using Colour = std::function<QColor(const Theme&)>;

    // The smallest size a shrinking text takes, as a part of its font's size.
    static constexpr qreal smallestScale = 0.7;

    KitLabel(const QString& text, const QFont& font, Fit fit, Colour colour = {},
             QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setPlain(const QString& text);

    // The font the text is drawn in at the label's width: its own, or the size a shrinking text
    // came down to.
    [[nodiscard]] QFont shownFont() const;
    // Whether the whole text shows at the label's size: nothing shortened, no word or line cut
    // off.
    [[nodiscard]] bool isWhole() const;
    // The text as drawn on one line at the label's width (a wrapping text: the whole text).
    [[nodiscard]] QString shownText() const;
    // The tooltip: the whole text while it shows shortened, else none.
    [[nodiscard]] QString wholeTextTip() const;

    static QColor secondary(const Theme& theme) { return theme.secondary; }

  private:
    class Text;
    Text* text_;
};

}  // namespace cobaltine
