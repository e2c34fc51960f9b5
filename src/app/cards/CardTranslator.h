#pragma once
// CardTranslator: how card widgets turn a `CardText` into what they show. The application passes
// its translation lookup; tests pass `keyTranslator`, which shows the key itself (with its
// argument), so a test can read which text a widget chose.
#include <QString>
#include <functional>

#include "app/cards/CardText.h"

namespace cobaltine {

using CardTranslator = std::function<QString(const CardText&)>;

// The text in the interface language (`tr`); plain text unchanged.
[[nodiscard]] QString translatedText(const CardText& text);
// "unit.hertz(500)" for a key with an argument, the key alone without; plain text unchanged.
[[nodiscard]] QString keyText(const CardText& text);
[[nodiscard]] inline CardTranslator keyTranslator() {
    return keyText;
}

}  // namespace cobaltine
