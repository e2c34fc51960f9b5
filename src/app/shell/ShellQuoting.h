#pragma once
// shellQuoted: one word written so that a POSIX shell reads it back as that word, as bash's
// `printf %q` writes it: unchanged when no character is special to the shell, each special
// character after a backslash otherwise (`my\ bin/it\'s`), '' for the empty word, and the $'...'
// form with escapes when the word holds a control character, which no backslash can carry.
#include <string>
#include <string_view>

namespace cobaltine {

[[nodiscard]] std::string shellQuoted(std::string_view word);

}  // namespace cobaltine
