#include "app/kit/PlainText.h"

#include <QTextDocument>

namespace cobaltine {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    // convertFromPlainText escapes every markup character and wraps the result in a paragraph,
    // which QToolTip recognises as rich text and so shows with the entities decoded.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

}  // namespace cobaltine
