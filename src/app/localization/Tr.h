#pragma once
// tr: the text of a dotted key ("menu.quit") in the current interface language, with its
// arguments: integers, decimal numbers and strings (UTF-8 or QString). Reads the shared
// Language under observation, so a view rendering through it renders again when the language
// changes.
//
//   label->setText(tr("battery.low.body", device.name, percent));
//
// Inside a QObject subclass an unqualified `tr` is QObject::tr, which knows none of these keys:
// write `cobaltine::tr` there.
#include <QString>
#include <array>
#include <concepts>
#include <string>
#include <string_view>

#include "app/localization/Language.h"
#include "app/localization/TextArgument.h"

namespace cobaltine {

namespace detail {

template <class T>
concept Count = std::integral<T> && !std::same_as<T, bool>;

TextArgument textArgument(Count auto value) {
    return static_cast<long long>(value);
}
TextArgument textArgument(std::floating_point auto value) {
    return static_cast<double>(value);
}
inline TextArgument textArgument(std::string_view value) {
    return std::string(value);
}
inline TextArgument textArgument(const char* value) {
    return std::string(value);
}
inline TextArgument textArgument(const QString& value) {
    return value.toStdString();
}

}  // namespace detail

template <class... Arguments>
[[nodiscard]] QString tr(std::string_view key, const Arguments&... arguments) {
    const std::array<TextArgument, sizeof...(Arguments)> list{detail::textArgument(arguments)...};
    return Language::shared().text(key, list);
}

}  // namespace cobaltine
