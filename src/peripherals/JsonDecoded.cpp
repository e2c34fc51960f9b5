/*
 * Reads typed values out of parsed JSON and reports failures as values. The readers for plain
 * values leave the error's path empty, since they do not know where the value sits; a caller adds
 * each enclosing place with within() as the error travels outwards, and message() joins path and
 * problem at the end.
 */
#include "peripherals/JsonDecoded.h"

#include <fmt/format.h>

namespace cobaltine {

std::string JsonError::message() const {
    return path.empty() ? problem : fmt::format("{}: {}", path, problem);
}

JsonError JsonError::within(std::string_view context) const {
    if (path.empty()) return {std::string(context), problem};
    if (context.empty()) return *this;
    // An index attaches without a dot: "[1].red" within "colors" gives "colors[1].red", while
    // "red" within "[1]" gives "[1].red".
    const bool indexed = path.front() == '[';
    return {fmt::format("{}{}{}", context, indexed ? "" : ".", path), problem};
}

namespace json {
namespace {

std::unexpected<JsonError> wrong(std::string problem) {
    return std::unexpected(JsonError{{}, std::move(problem)});
}

}  // namespace

JsonDecoded<const nlohmann::ordered_json*> member(const nlohmann::ordered_json& object,
                                                  std::string_view key) {
    if (!object.is_object()) return wrong("expected an object");
    const auto it = object.find(key);
    if (it == object.end()) return std::unexpected(JsonError{std::string(key), "missing"});
    // Points into the caller's object, so it is valid only while that object lives and keeps this
    // member.
    return &*it;
}

JsonDecoded<long long> integer(const nlohmann::ordered_json& value, long long lower,
                               long long upper) {
    // Tested first because is_number_integer() is also true for unsigned numbers, and one above
    // the long long range would turn negative in the other branch.
    if (value.is_number_unsigned()) {
        const auto v = value.get<unsigned long long>();
        // A negative upper bound would become huge when cast to unsigned, so it is ruled out
        // before the comparison.
        if (upper >= 0 && v <= static_cast<unsigned long long>(upper) &&
            static_cast<long long>(v) >= lower)
            return static_cast<long long>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        if (v >= lower && v <= upper) return v;
    } else {
        return wrong("expected an integer");
    }
    return wrong(fmt::format("{} is outside {}...{}", value.dump(), lower, upper));
}

JsonDecoded<bool> boolean(const nlohmann::ordered_json& value) {
    if (!value.is_boolean()) return wrong("expected a boolean");
    return value.get<bool>();
}

JsonDecoded<std::string> string(const nlohmann::ordered_json& value) {
    if (!value.is_string()) return wrong("expected a string");
    return value.get<std::string>();
}

}  // namespace json
}  // namespace cobaltine
