/*
 * Chooses the table that texts come from and turns a key with arguments into the text shown. The
 * stored code, or failing that the desktop's preference, picks the table at construction, and
 * `setCode` picks again later. A lookup tries that table, then the English one, and passes what it
 * finds to `formatText`. The shared instance must be installed before `shared` is called.
 */
#include "app/localization/Language.h"

#include <fmt/format.h>

#include "app/localization/PlaceholderFormatter.h"
#include "peripherals/Require.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& log() {
    static const Log instance("language");
    return instance;
}

// Returned by reference so that `shared` and `setShared` work on the same pointer. It does not own
// the instance: replacing it deletes nothing, and the installer must keep the object alive while
// it is shared.
Language*& sharedLanguage() {
    static Language* instance = nullptr;
    return instance;
}

Language::MissingKeyHandler& missingKeyHandler() {
    static Language::MissingKeyHandler handler;
    return handler;
}

std::optional<std::string> storedCode(const Defaults& defaults) {
    auto stored = defaults.string(Language::defaultsKey);
    if (!stored) return std::nullopt;
    auto code = offeredCode(*stored);
    if (!code)
        log().notice("\"{}\" holds \"{}\", which is no offered language; the desktop's is used",
                     Language::defaultsKey, *stored);
    return code;
}

}  // namespace

Language::Language(Defaults& defaults) : Language(defaults, Sources{}) {}

// The initialisers build on one another in the order of the member declarations: `tables_` reads
// `sources_`, and both observed values need `registrar_`. The table starts as null because
// choosing it needs `tables_` and `code_` ready.
Language::Language(Defaults& defaults, Sources sources)
    : defaults_(defaults),
      sources_(std::move(sources)),
      tables_(sources_.tablesFolder,
              [](const std::string& problem) { log().error("{}", problem); }),
      code_(registrar_, storedCode(defaults)),
      strings_(registrar_, nullptr) {
    strings_.set(tableFor(code_.get()));
}

Language& Language::shared() {
    COBALTINE_REQUIRE(sharedLanguage() != nullptr,
                      "a text was shown before the language was set up");
    return *sharedLanguage();
}

Language* Language::setShared(Language* language) {
    return std::exchange(sharedLanguage(), language);
}

Language::MissingKeyHandler Language::setMissingKeyHandler(MissingKeyHandler handler) {
    return std::exchange(missingKeyHandler(), std::move(handler));
}

std::shared_ptr<const StringTable> Language::tableFor(const std::optional<std::string>& code) {
    return tables_.table(code ? *code : preferredCode(sources_.uiLanguages));
}

void Language::setCode(std::optional<std::string> code) {
    code_.set(code);
    if (code)
        defaults_.setString(defaultsKey, *code);
    else
        defaults_.remove(defaultsKey);
    // With no code this is the table of the desktop's preferred language, not an empty one.
    strings_.set(tableFor(code));
}

std::string Language::shownCode() const {
    return code().value_or(preferredCode(sources_.uiLanguages));
}

QLocale Language::locale() const {
    const auto& chosen = code();
    return chosen ? QLocale(QString::fromStdString(*chosen)) : sources_.systemLocale;
}

bool Language::hasText(std::string_view key) const {
    return strings()->find(key) != nullptr || tables_.english()->find(key) != nullptr;
}

// Looks the key up, falls back to English, then fills in the arguments. A faulty text is still
// shown, with its faults logged.
QString Language::text(std::string_view key, std::span<const TextArgument> arguments) const {
    const std::string* format = strings()->find(key);
    QLocale numbers = locale();
    if (format == nullptr) {
        // A key this language lacks shows in English; only a key English lacks too shows as
        // itself.
        format = tables_.english()->find(key);
        if (format == nullptr) {
            // Called at each such lookup, without the once-only check of the log lines below. The
            // key is returned as it is, its arguments unused.
            if (auto& handler = missingKeyHandler()) handler(key);
            return QString::fromUtf8(key.data(), qsizetype(key.size()));
        }
        // The line names the shown language, so a key missing from both French and German is
        // logged once for each.
        const std::string line =
            fmt::format("no {} text for {}: shown in English", shownCode(), key);
        if (reported_.insert(line).second) log().error("{}", line);
    }
    auto formatted = formatText(*format, arguments, numbers);
    for (const auto& fault : formatted.faults) {
        // This line holds no language, so the same fault under the same key is logged once even if
        // two tables have it.
        std::string line = std::string(key) + ": " + fault;
        if (reported_.insert(line).second) log().error("text of {}", line);
    }
    return QString::fromStdString(formatted.text);
}

}  // namespace cobaltine
