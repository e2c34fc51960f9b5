/*
 * Extracts keyboard names from text of NAME=value lines. `read` accepts only a small regular file
 * and passes its whole text to `parse`, which also works without a file. Only a missing layout
 * makes `parse` fail.
 */
#include "app/inputs/KeymapNames.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace cobaltine {

namespace {

std::string_view trimmedKeymapText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Quotes go only as a matching pair, so a lone quote stays. Blanks inside the quotes are kept.
std::string unquotedKeymapValue(std::string_view value) {
    value = trimmedKeymapText(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// "us,de" gives "us". Without a comma `find` returns `npos`, and the whole text is kept.
std::string firstOfList(const std::string& list) {
    return list.substr(0, list.find(','));
}

}  // namespace

std::optional<KeymapNames> KeymapNames::parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmedKeymapText(text.substr(0, end));
        // A last line without a newline ends the loop by leaving the text empty.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // A later line of the same name replaces the earlier one. The split is at the first "=",
        // so a value may contain others.
        values[std::string(trimmedKeymapText(line.substr(0, equals)))] =
            unquotedKeymapValue(line.substr(equals + 1));
    }
    // `operator[]` adds an empty text for a name that was not given.
    KeymapNames names{values["XKBMODEL"], firstOfList(values["XKBLAYOUT"]),
                      firstOfList(values["XKBVARIANT"]), values["XKBOPTIONS"]};
    if (names.layout.empty()) return std::nullopt;
    return names;
}

std::optional<KeymapNames> KeymapNames::read(const std::filesystem::path& file) {
    // The file is a few lines; anything much larger is not one.
    constexpr std::uintmax_t largest = 64 * 1024;
    std::error_code error;
    // A failed `file_size` returns the largest value, so it is refused as well.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > largest || error)
        return std::nullopt;
    std::ifstream stream(file);
    if (!stream) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    return parse(text);
}

}  // namespace cobaltine
