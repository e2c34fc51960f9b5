#pragma once
// A localizer for tests: a key's text is the key itself followed by its arguments in brackets
// ("input.layerToggle[2]", "action.key[⌘A]"), and only the listed keys count as having a text.
#include <set>
#include <string>
#include <variant>

#include "app/inputs/Localizer.h"

namespace cobaltine {

inline Localizer keyTextLocalizer(std::set<std::string, std::less<>> known = {}) {
    return {
        [](std::string_view key, std::span<const TextArgument> arguments) {
            std::string text(key);
            if (arguments.empty()) return text;
            text += "[";
            for (std::size_t i = 0; i < arguments.size(); ++i) {
                if (i > 0) text += "|";
                std::visit(
                    [&text](const auto& value) {
                        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                            text += value;
                        else
                            text += std::to_string(value);
                    },
                    arguments[i]);
            }
            return text + "]";
        },
        [known = std::move(known)](std::string_view key) { return known.contains(key); }};
}

}  // namespace cobaltine
