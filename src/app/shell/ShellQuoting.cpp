#include "app/shell/ShellQuoting.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace cobaltine {

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// The $'...' form: control characters as C escapes (octal where C has no letter for them), the
// backslash and the quote after a backslash, everything else as it is.
std::string ansiQuoted(std::string_view word) {
    static constexpr std::pair<char, char> lettered[] = {
        {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'},   {'\n', 'n'},  {'\v', 'v'},
        {'\f', 'f'}, {'\r', 'r'}, {'\x1b', 'E'}, {'\\', '\\'}, {'\'', '\''}};
    std::string quoted = "$'";
    for (const char c : word) {
        const auto* escape = std::find_if(std::begin(lettered), std::end(lettered),
                                          [c](const auto& entry) { return entry.first == c; });
        if (escape != std::end(lettered))
            quoted += {'\\', escape->second};
        else if (isControl(static_cast<unsigned char>(c)))
            quoted += fmt::format("\\{:03o}", static_cast<unsigned char>(c));
        else
            quoted += c;
    }
    return quoted + "'";
}

// Whether the character at `index` means something to the shell there: a blank, a quote, an
// operator, a glob or expansion character, a brace or comma of brace expansion, a tilde where it
// expands, a hash where it begins a comment.
bool isSpecial(std::string_view word, std::size_t index) {
    static constexpr std::string_view everywhere = " \t\n'\"\\|&;()<>!{}*[?]^$`,";
    const char c = word[index];
    if (everywhere.find(c) != std::string_view::npos) return true;
    if (c == '~') return index == 0 || word[index - 1] == '=' || word[index - 1] == ':';
    if (c == '#') return index == 0;
    return false;
}

}  // namespace

std::string shellQuoted(std::string_view word) {
    if (word.empty()) return "''";
    for (const char c : word)
        if (isControl(static_cast<unsigned char>(c))) return ansiQuoted(word);
    std::string quoted;
    for (std::size_t index = 0; index < word.size(); ++index) {
        if (isSpecial(word, index)) quoted += '\\';
        quoted += word[index];
    }
    return quoted;
}

}  // namespace cobaltine
