#pragma once
// KitLabel: the kit's text, in a kit font and a palette colour, fitted to its width in one of
// three ways. It is always plain text: outside text (device names, host names) is never read as
// markup, and the label inside is not reachable to switch that off.
#include <QWidget>
#include <functional>

#include "app/kit/Theme.h"

namespace cobaltine {

class KitLabel : public QWidget {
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

    [[nodiscard]] QString text() const;
    void setPlain(const QString& text);

    static QColor secondary(const Theme& theme) { return theme.secondary; }

  private:
    class Text;
    Text* text_;
};

}  // namespace cobaltine
