/*
 * Converts a lighting effect to JSON and back. fromJson() reads the required members through
 * required(), which hands each value to a reader such as readKind() or readColors(). The first
 * failure ends the reading, and its error picks up the array index and member name on the way out,
 * so it tells where the bad value sits.
 */
#include "peripherals/device/LightEffect.h"

#include <climits>

#include <fmt/format.h>

namespace cobaltine {
namespace {

using Json = nlohmann::ordered_json;

// The required member `key`, read by `read`, with the member's name on any error.
template <class T, class Read>
JsonDecoded<T> required(const Json& object, const char* key, Read read) {
    const auto member = json::member(object, key);
    // This error is passed on as it stands; only an error from the reader gets the key added here.
    if (!member) return std::unexpected(member.error());
    auto value = read(**member);
    if (!value) return std::unexpected(value.error().within(key));
    return value;
}

JsonDecoded<LightEffect::Kind> readKind(const Json& value) {
    const auto text = json::string(value);
    if (!text) return std::unexpected(text.error());
    if (const auto k = fromText<LightEffect::Kind>(*text)) return *k;
    return std::unexpected(JsonError{{}, fmt::format("unknown kind {}", value.dump())});
}

JsonDecoded<std::vector<RGB>> readColors(const Json& value) {
    if (!value.is_array()) return std::unexpected(JsonError{{}, "expected an array"});
    std::vector<RGB> result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto color = RGB::fromJson(value[i]);
        // A bad second colour is reported within [1], and required() then puts that within
        // "colors".
        if (!color) return std::unexpected(color.error().within(fmt::format("[{}]", i)));
        result.push_back(*color);
    }
    return result;
}

}  // namespace

EffectPalette LightEffect::palette() const {
    // The kind plays no part: an effect that is off and has no colours gives random too.
    if (colors.empty()) return EffectPalette::random;
    return EffectPalette::colors(static_cast<int>(colors.size()));
}

nlohmann::ordered_json LightEffect::toJson() const {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // output.
    Json json = Json::object();
    json["kind"] = std::string(toText(kind));
    Json list = Json::array();
    for (const RGB& color : colors)
        list.push_back(color.toJson());
    json["colors"] = std::move(list);
    if (speed) json["speed"] = *speed;
    json["isReversed"] = isReversed;
    json["isVertical"] = isVertical;
    return json;
}

JsonDecoded<LightEffect> LightEffect::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::unexpected(JsonError{{}, "expected an object"});
    LightEffect effect;

    const auto k = required<Kind>(json, "kind", readKind);
    if (!k) return std::unexpected(k.error());
    effect.kind = *k;

    // Not const, unlike the other results, so that the vector can be moved out below.
    auto list = required<std::vector<RGB>>(json, "colors", readColors);
    if (!list) return std::unexpected(list.error());
    effect.colors = std::move(*list);

    // A missing or null speed means none.
    if (const auto it = json.find("speed"); it != json.end() && !it->is_null()) {
        // The bounds are those of int, so a value within them survives the cast below unchanged.
        const auto value = json::integer(*it, INT_MIN, INT_MAX);
        if (!value) return std::unexpected(value.error().within("speed"));
        effect.speed = static_cast<int>(*value);
    }

    const auto reversed = required<bool>(json, "isReversed", json::boolean);
    if (!reversed) return std::unexpected(reversed.error());
    effect.isReversed = *reversed;

    const auto vertical = required<bool>(json, "isVertical", json::boolean);
    if (!vertical) return std::unexpected(vertical.error());
    effect.isVertical = *vertical;
    return effect;
}

}  // namespace cobaltine
