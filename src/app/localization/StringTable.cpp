/*
 * Reads one language's texts from a JSON file into a map from key to text. `load` limits the size
 * and puts the path before every error, while `parse` checks the structure, so a table is either
 * complete or refused with a reason.
 */
#include "app/localization/StringTable.h"

#include <QFile>
#include <nlohmann/json.hpp>

namespace cobaltine {

namespace {

constexpr qint64 largestTable = 1 << 20;

}  // namespace

std::expected<StringTable, std::string> StringTable::load(const QString& folder,
                                                          std::string_view code) {
    QString path = folder + "/" + QString::fromUtf8(code.data(), qsizetype(code.size())) + ".json";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(path.toStdString() + ": " + file.errorString().toStdString());
    // Asking for one byte more than allowed shows that a file is too large without reading all of
    // it; a file of exactly 1048576 bytes still passes.
    QByteArray bytes = file.read(largestTable + 1);
    if (bytes.size() > largestTable)
        return std::unexpected(path.toStdString() + ": larger than 1 MiB");
    auto table = parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!table) return std::unexpected(path.toStdString() + ": " + table.error());
    return table;
}

std::expected<StringTable, std::string> StringTable::parse(std::string_view json) {
    auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error gives a discarded value. An empty file ends here too.
    if (document.is_discarded()) return std::unexpected("not valid JSON");
    if (!document.is_object()) return std::unexpected("not a JSON object");
    StringTable table;
    for (const auto& [key, value] : document.items()) {
        // One value of another type, such as a nested object or a number, refuses the whole table.
        if (!value.is_string())
            return std::unexpected("the value of \"" + key + "\" is not a string");
        table.texts_.emplace(key, value.get<std::string>());
    }
    return table;
}

// The pointer leads into the table itself, so it must not outlive it.
const std::string* StringTable::find(std::string_view key) const {
    auto found = texts_.find(key);
    return found == texts_.end() ? nullptr : &found->second;
}

}  // namespace cobaltine
