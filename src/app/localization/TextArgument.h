#pragma once
// One argument of a localized text: an integer, a decimal number or a string. Strings are UTF-8
// and are only ever inserted, never read as a format.
#include <string>
#include <variant>

namespace cobaltine {

using TextArgument = std::variant<long long, double, std::string>;

}  // namespace cobaltine
