#pragma once
// Whether a path names an application the software remapper may start: an absolute path whose
// extension is exactly "desktop", of a readable regular file that parses as a desktop entry of
// type Application.
#include <string_view>

namespace cobaltine {

[[nodiscard]] bool isApplicationEntry(std::string_view path);

}  // namespace cobaltine
