#pragma once
// JsonDecoded<T>: a value read from JSON, or an error saying which member was wrong and why.
// Decoding is strict: a missing member, a value of the wrong type (no float for an integer, no
// number for a boolean) or a number out of range fails the whole value, and nothing throws.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cobaltine {

struct JsonError {
    std::string path;     // where, for example "colors[1].red"; empty for the value itself
    std::string problem;  // what, for example "256 is outside 0...255"

    // "colors[1].red: 256 is outside 0...255"
    [[nodiscard]] std::string message() const;
    // The same error for a value found at `context` inside an enclosing one.
    [[nodiscard]] JsonError within(std::string_view context) const;

    friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonDecoded = std::expected<T, JsonError>;

namespace json {

// The member `key` of an object; an error when the value is no object or lacks the member.
[[nodiscard]] JsonDecoded<const nlohmann::ordered_json*> member(
    const nlohmann::ordered_json& object, std::string_view key);
// A JSON integer (not a float, not a boolean) from `lower` to `upper`.
[[nodiscard]] JsonDecoded<long long> integer(const nlohmann::ordered_json& value, long long lower,
                                             long long upper);
[[nodiscard]] JsonDecoded<bool> boolean(const nlohmann::ordered_json& value);
[[nodiscard]] JsonDecoded<std::string> string(const nlohmann::ordered_json& value);

}  // namespace json
}  // namespace cobaltine
