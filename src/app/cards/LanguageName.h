#pragma once
// The name of a language, as a headset names its voice-prompt languages by code ("de"), written
// in the interface language and capitalized per word ("Deutsch" for "de" in German, "Alemán" in
// Spanish). A code the locale has no name for stands for itself.
#include <QStringList>
#include <optional>
#include <string>

namespace cobaltine {

// The locale language names are written in: the language the user chose, else the desktop's
// first preferred language, else Spanish.
[[nodiscard]] std::string interfaceLocale(const std::optional<std::string>& chosen,
                                          const QStringList& preferred);

[[nodiscard]] std::string languageName(const std::string& code, const std::string& locale);

}  // namespace cobaltine
