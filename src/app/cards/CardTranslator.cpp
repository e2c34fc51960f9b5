#include "app/cards/CardTranslator.h"

namespace cobaltine {

QString keyText(const CardText& text) {
    QString shown = QString::fromStdString(text.text);
    if (text.kind == CardText::Kind::key && text.argument)
        shown += QStringLiteral("(%1)").arg(*text.argument);
    return shown;
}

}  // namespace cobaltine
