#pragma once
// TranslationTables: the string tables of the offered languages, read from one folder (the
// built-in resources, or a fixture folder in tests) on first need and kept for the run, so the
// same code always gives the same table.
//
// A code that is not offered, or whose table is missing or unreadable, falls back to English; when
// English is missing too, an empty table is used and every lookup shows its key. Each such problem
// is reported once through `report`. Never an abort: the tables are data.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/localization/StringTable.h"

namespace cobaltine {

class TranslationTables {
  public:
    using Report = std::function<void(const std::string& problem)>;

    static inline const QString builtInFolder = QStringLiteral(":/translations");

    explicit TranslationTables(QString folder = builtInFolder, Report report = {});

    // The table to read for `code`, falling back as described above.
    [[nodiscard]] std::shared_ptr<const StringTable> table(std::string_view code);
    // The English table as it was read (empty when it is missing): the reference every other
    // table is checked against.
    [[nodiscard]] std::shared_ptr<const StringTable> english();

  private:
    // The table of exactly this code, or null when it cannot be read (reported once).
    [[nodiscard]] std::shared_ptr<const StringTable> own(std::string_view code);

    QString folder_;
    Report report_;
    std::map<std::string, std::shared_ptr<const StringTable>, std::less<>> tables_;
    std::shared_ptr<const StringTable> empty_ = std::make_shared<StringTable>();
};

}  // namespace cobaltine
