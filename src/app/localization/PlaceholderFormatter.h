#pragma once
// Fills the placeholders of a translated text with its arguments. Numbers are written in the
// given locale without group separators; strings are inserted as they are. A placeholder that
// cannot be filled (an index beyond the arguments, an argument of another type) is shown as it
// stands in the text, as is a malformed "%" sequence; each such fault is reported to the caller,
// which logs it. Nothing here hands a text to a C formatter.
#include <QLocale>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/localization/TextArgument.h"

namespace cobaltine {

struct FormattedText {
    std::string text;
    std::vector<std::string> faults;
};

[[nodiscard]] FormattedText formatText(std::string_view format,
                                       std::span<const TextArgument> arguments,
                                       const QLocale& locale);

}  // namespace cobaltine
