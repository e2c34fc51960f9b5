/*
 * Turns a map of light effects by zone into a JSON object and back. Encoding names each member
 * after its zone number, and decoding accepts just that spelling, so no two names can stand for
 * the same zone. Decoding stops at the first bad member and returns its error instead of a partial
 * map.
 */
#include "store/LightEntry.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine::LightEntry {
namespace {

// The zone id a member name writes: decimal digits with an optional minus, no leading zeros,
// within int; the form `encode` writes and nothing else.
std::optional<int> zoneOf(std::string_view name) {
    const std::string_view digits = name.starts_with('-') ? name.substr(1) : name;
    // Rejects "", "-", "007" and "-0", while "0" and "-5" pass.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || name == "-0")
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int zone = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), zone);
    // A number beyond int, such as 2147483648, ends here as out of range.
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return zone;
}

}  // namespace

nlohmann::json encode(const std::map<int, LightEffect>& effects) {
    nlohmann::json entry = nlohmann::json::object();
    for (const auto& [zone, effect] : effects)
        entry[std::to_string(zone)] = nlohmann::json::parse(effect.toJson().dump());
    return entry;
}

JsonDecoded<std::map<int, LightEffect>> decode(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::unexpected(JsonError{"", "not an object"});
    std::map<int, LightEffect> effects;
    for (const auto& [name, coded] : entry.items()) {
        const auto zone = zoneOf(name);
        if (!zone) return std::unexpected(JsonError{name, "not a zone id"});
        // The round trip through text rebuilds the member as the ordered JSON type handed to the
        // effect's reader.
        auto effect = LightEffect::fromJson(nlohmann::ordered_json::parse(coded.dump()));
        if (!effect) return std::unexpected(effect.error().within(name));
        effects.insert_or_assign(*zone, std::move(*effect));
    }
    return effects;
}

}  // namespace cobaltine::LightEntry
