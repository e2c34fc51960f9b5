/*
 * Builds the shown text piece by piece from what `parsePlaceholders` returns. Each placeholder
 * picks its argument by index, and `fill` writes it only if the argument holds the type the
 * placeholder asks for. A piece that fails adds a fault and its own source text, and the loop goes
 * on, so one bad placeholder does not cost the rest of the text.
 */
#include "app/localization/PlaceholderFormatter.h"

#include <fmt/format.h>

#include "app/localization/Placeholder.h"

namespace cobaltine {

namespace {

std::string_view typeName(Placeholder::Type type) {
    switch (type) {
        case Placeholder::Type::integer:
            return "an integer";
        case Placeholder::Type::string:
            return "a string";
        case Placeholder::Type::decimal:
            return "a decimal number";
    }
    return "";
}

// The text of one argument for one placeholder, or none when the types differ.
std::optional<std::string> fill(const Placeholder& placeholder, const TextArgument& argument,
                                const QLocale& locale) {
    // Types must match exactly, with no conversion: an integer given to "%.1f" gives none, and so
    // does a double given to "%d".
    switch (placeholder.type) {
        case Placeholder::Type::integer:
            if (const auto* value = std::get_if<long long>(&argument))
                return locale.toString(*value).toStdString();
            return std::nullopt;
        case Placeholder::Type::decimal:
            if (const auto* value = std::get_if<double>(&argument))
                return locale.toString(*value, 'f', placeholder.precision).toStdString();
            return std::nullopt;
        case Placeholder::Type::string:
            if (const auto* value = std::get_if<std::string>(&argument)) return *value;
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

FormattedText formatText(std::string_view format, std::span<const TextArgument> arguments,
                         const QLocale& locale) {
    QLocale numbers = locale;
    // Added to the options the locale already has, on a copy since the caller's is const. In
    // German 12345 is written "12345" instead of "12.345".
    numbers.setNumberOptions(numbers.numberOptions() | QLocale::OmitGroupSeparator);
    FormattedText result;
    for (const auto& piece : parsePlaceholders(format)) {
        // A malformed piece has no placeholder, so after its fault is noted it is added as literal
        // text just below.
        if (piece.fault) result.faults.push_back(*piece.fault);
        if (!piece.placeholder) {
            result.text += piece.literal;
            continue;
        }
        const Placeholder& placeholder = *piece.placeholder;
        // The index counts from zero and the message from one: "%3$s" with two arguments has index
        // 2 and reports argument 3 of 2. Arguments that no placeholder names raise no fault.
        if (placeholder.argument >= arguments.size()) {
            result.faults.push_back(fmt::format("\"{}\" refers to argument {} of {}", piece.literal,
                                                placeholder.argument + 1, arguments.size()));
            result.text += piece.literal;
            continue;
        }
        if (auto text = fill(placeholder, arguments[placeholder.argument], numbers)) {
            result.text += *text;
        } else {
            result.faults.push_back(fmt::format("\"{}\" expects {}, argument {} is not",
                                                piece.literal, typeName(placeholder.type),
                                                placeholder.argument + 1));
            result.text += piece.literal;
        }
    }
    return result;
}

}  // namespace cobaltine
