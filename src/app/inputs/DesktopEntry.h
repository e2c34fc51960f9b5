#pragma once
// Whether a path names an application the software remapper may start: an absolute path whose
// extension is exactly "desktop", of a readable regular file that parses as a desktop entry of
// type Application.
#include <string>
#include <string_view>

namespace cobaltine {

[[nodiscard]] bool isApplicationEntry(std::string_view path);
// The name an application is shown by: its entry's Name in the user's language, else the file's
// name without its extension.
[[nodiscard]] std::string applicationName(std::string_view path);

}  // namespace cobaltine
