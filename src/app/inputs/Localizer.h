#pragma once
// Localizer: the translation lookup as the Qt-free input code sees it: the text of a dotted key
// with its arguments in the user's language, and whether the tables hold a key at all (so a label
// made at run time can be tried without showing a missing key). The application passes
// `appLocalizer()`; tests pass one that shows the key with its arguments.
#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/localization/TextArgument.h"

namespace cobaltine {

namespace localizer_detail {
template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;
inline TextArgument argument(Integer auto value) {
    return static_cast<long long>(value);
}
inline TextArgument argument(std::string_view value) {
    return std::string(value);
}
}  // namespace localizer_detail

struct Localizer {
    std::function<std::string(std::string_view key, std::span<const TextArgument> arguments)> text;
    std::function<bool(std::string_view key)> hasText;

    // The text of `key` with integers and strings as its arguments.
    template <class... Arguments>
    [[nodiscard]] std::string operator()(std::string_view key,
                                         const Arguments&... arguments) const {
        const TextArgument list[sizeof...(Arguments) + 1]{localizer_detail::argument(arguments)...,
                                                          0LL};
        return text(key, std::span<const TextArgument>(list, sizeof...(Arguments)));
    }
};

}  // namespace cobaltine
