#include "app/localization/AppLocalizer.h"

#include "app/localization/Language.h"

namespace cobaltine {

const Localizer& appLocalizer() {
    static const Localizer localizer{
        [](std::string_view key, std::span<const TextArgument> arguments) {
            return Language::shared().text(key, arguments).toStdString();
        },
        // Asked of the table itself, so trying a key made at run time reports no missing key.
        [](std::string_view key) { return Language::shared().strings()->find(key) != nullptr; }};
    return localizer;
}

}  // namespace cobaltine
