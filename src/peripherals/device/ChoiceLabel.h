#pragma once
// ChoiceLabel: the name of one value of a headset setting: a named level, or the name of a
// prompt language.
#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "peripherals/device/NamedLevel.h"

namespace cobaltine {

struct ChoiceLabel {
    std::variant<NamedLevel, std::string> label;  // level, or language

    [[nodiscard]] static ChoiceLabel level(NamedLevel level) { return {level}; }
    [[nodiscard]] static ChoiceLabel language(std::string name) { return {std::move(name)}; }

    friend bool operator==(const ChoiceLabel&, const ChoiceLabel&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ChoiceLabel> {
    // The case position, then the level's text or the language's name.
    std::size_t operator()(const cobaltine::ChoiceLabel& choice) const noexcept {
        const std::string_view text = choice.label.index() == 0
                                          ? cobaltine::toText(std::get<0>(choice.label))
                                          : std::string_view(std::get<1>(choice.label));
        return choice.label.index() * 31 + std::hash<std::string_view>{}(text);
    }
};
