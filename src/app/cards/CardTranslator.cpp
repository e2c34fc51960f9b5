/*
 * Turns a card text into a string in two ways, through the translation lookup or as the bare key;
 * plain text passes through both unchanged.
 */
#include "app/cards/CardTranslator.h"

#include "app/localization/Tr.h"

namespace cobaltine {

QString translatedText(const CardText& text) {
    if (text.kind == CardText::Kind::plain) return QString::fromStdString(text.text);
    if (text.argument) return tr(text.text, *text.argument);
    return tr(text.text);
}

QString keyText(const CardText& text) {
    QString shown = QString::fromStdString(text.text);
    if (text.kind == CardText::Kind::key && text.argument)
        shown += QStringLiteral("(%1)").arg(*text.argument);
    return shown;
}

}  // namespace cobaltine
