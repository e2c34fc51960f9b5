/*
 * Hands out one lookup object, built on first use, whose functions ask the shared `Language` at
 * each call, so switching languages needs no rebuild.
 */
#include "app/localization/AppLocalizer.h"

#include "app/localization/Language.h"

namespace cobaltine {

const Localizer& appLocalizer() {
    static const Localizer localizer{
        [](std::string_view key, std::span<const TextArgument> arguments) {
            return Language::shared().text(key, arguments).toStdString();
        },
        [](std::string_view key) { return Language::shared().hasText(key); }};
    return localizer;
}

}  // namespace cobaltine
