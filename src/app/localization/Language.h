#pragma once
// Language: the interface language, one shared instance on the main thread. `code` is the
// language the user chose (none: follow the desktop), kept in the user defaults under
// "language"; `strings` is the table the texts are read from, always the one of `code`. Both are
// observed: a view that read them while rendering renders again when the language changes, so a
// new choice shows at once everywhere.
//
// A stored code counts only when it is exactly one of the offered codes; anything else is
// ignored (and left stored until the next choice).
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "app/localization/LanguageCode.h"
#include "app/localization/StringTable.h"
#include "app/localization/TextArgument.h"
#include "app/localization/TranslationTables.h"
#include "store/Defaults.h"
#include "store/Observation.h"

namespace cobaltine {

class Language {
  public:
    static constexpr std::string_view defaultsKey = "language";
    // The offered languages, (code, name in that language), in the order the settings list them.
    static constexpr const auto& names = offeredLanguages;

    // Where the tables and the desktop's preferences come from; tests give fixtures.
    struct Sources {
        QString tablesFolder = TranslationTables::builtInFolder;
        QStringList uiLanguages = QLocale::system().uiLanguages();
        QLocale systemLocale = QLocale::system();
    };

    // Over the built-in tables and the desktop's languages and locale.
    explicit Language(Defaults& defaults);
    Language(Defaults& defaults, Sources sources);
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // The instance `tr` reads. The application installs its own at start, before any text is
    // shown; showing a text before that stops the program.
    [[nodiscard]] static Language& shared();
    // Installs `language` as the shared instance (null removes it); gives the previous one.
    static Language* setShared(Language* language);

    [[nodiscard]] const std::optional<std::string>& code() const { return code_.get(); }
    // The language texts are shown in: the chosen one, else the desktop's preferred offered one.
    [[nodiscard]] std::string shownCode() const;
    // Stores the choice (observers hear of it only when it differs), writes or removes
    // "language" in the defaults and switches `strings` to the table of the new code.
    void setCode(std::optional<std::string> code);
    [[nodiscard]] const std::shared_ptr<const StringTable>& strings() const {
        return strings_.get();
    }

    // The locale numbers are written in: the chosen language's, else the system's.
    [[nodiscard]] QLocale locale() const;

    // The text of a key with its arguments filled in. A key missing from the table shows its
    // English text, logged once; a key English lacks too shows as itself. Faults of a table's
    // text are logged once each.
    [[nodiscard]] QString text(std::string_view key, std::span<const TextArgument> arguments) const;

    // Whether `text` has a text for the key (in this language or in English), so a key made at
    // run time can be tried without being reported as missing.
    [[nodiscard]] bool hasText(std::string_view key) const;

    // Called with every key missing from the English table; tests make it fail the test.
    using MissingKeyHandler = std::function<void(std::string_view key)>;
    static MissingKeyHandler setMissingKeyHandler(MissingKeyHandler handler);

  private:
    [[nodiscard]] std::shared_ptr<const StringTable> tableFor(
        const std::optional<std::string>& code);

    Defaults& defaults_;
    Sources sources_;
    mutable TranslationTables tables_;  // reads each table once, on first need
    ObservationRegistrar registrar_;
    Observed<std::optional<std::string>> code_;
    Observed<std::shared_ptr<const StringTable>> strings_;
    mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace cobaltine
