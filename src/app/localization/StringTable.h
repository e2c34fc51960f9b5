#pragma once
// One language's texts: a flat JSON object of dotted key to text, read from a file (a built-in
// resource such as ":/translations/de.json", or a fixture on disk in tests).
#include <QString>
#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace cobaltine {

class StringTable {
  public:
    // An empty table: every lookup misses.
    StringTable() = default;

    // Reads `<folder>/<code>.json`. Fails, saying why, when the file is missing or unreadable,
    // larger than 1 MiB, not a JSON object, or holds a value that is not a string.
    [[nodiscard]] static std::expected<StringTable, std::string> load(const QString& folder,
                                                                      std::string_view code);

    [[nodiscard]] static std::expected<StringTable, std::string> parse(std::string_view json);

    // The text of a key, or null when the table has none.
    [[nodiscard]] const std::string* find(std::string_view key) const;
    [[nodiscard]] const std::map<std::string, std::string, std::less<>>& texts() const {
        return texts_;
    }

  private:
    std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace cobaltine
