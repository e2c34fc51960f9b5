/*
 * Translates lighting effects between values, device parameter bytes and JSON. The byte layout is
 * effect number, mode or direction, speed, colour count, then three bytes per colour; parameters()
 * writes it and fromParameters() reads it, so the two must change together. JSON stores the same
 * bytes as an array, and fromJson() falls back to an older keyed object. The with... methods
 * return changed copies and leave the original as it was.
 */
#include "razer_protocol/LightingEffect.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace cobaltine::razer {

namespace {

using Kind = LightingEffect::Kind;

constexpr std::size_t colorLength = 3;

void appendColors(Bytes& out, const std::vector<RGB>& colors) {
    for (const RGB& c : colors) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
    }
}

// The caller must ensure that offset + 2 lies within the bytes; nothing is checked here.
RGB colorAt(const Bytes& bytes, std::size_t offset) {
    return RGB{bytes[offset], bytes[offset + 1], bytes[offset + 2]};
}

// Decides for speed(), step() and withSpeed() whether the stored speed means anything. A new kind
// with a speed must be added here and in speeds().
bool hasSpeed(Kind kind) {
    return kind == Kind::wave || kind == Kind::reactive || kind == Kind::starlight;
}

std::unexpected<JsonError> corrupted(std::string path, std::string problem) {
    return std::unexpected(JsonError{std::move(path), std::move(problem)});
}

// A member that is absent or null counts as absent.
const nlohmann::ordered_json* present(const nlohmann::ordered_json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The older keyed form: {"<kind>": {"_0": colour, "speed": byte, "reversed": bool}}, each member
// optional.
JsonDecoded<LightingEffect> fromKeyedForm(const nlohmann::ordered_json& json) {
    // Only these kinds are accepted as keys; reactive and starlight are skipped like unknown
    // names.
    constexpr std::array<Kind, 5> keyedKinds{Kind::off, Kind::fixed, Kind::breathing,
                                             Kind::spectrum, Kind::wave};
    if (!json.is_object()) return corrupted("", "expected parameter bytes or an object");
    // The first recognised key decides the result and later ones are not looked at. Unknown keys
    // are passed over, so an object with none that fits, an empty one included, ends in the error
    // below.
    for (const auto& [key, value] : json.items()) {
        const auto kind = fromText<Kind>(key);
        if (!kind || std::ranges::find(keyedKinds, *kind) == keyedKinds.end()) continue;
        if (!value.is_object()) return corrupted(key, "expected an object");

        RGB color = LightingEffect::defaultColor;
        if (const auto* member = present(value, "_0")) {
            const auto decoded = RGB::fromJson(*member);
            if (!decoded) return std::unexpected(decoded.error().within("_0").within(key));
            color = *decoded;
        }
        bool reversed = false;
        if (const auto* member = present(value, "reversed")) {
            const auto decoded = json::boolean(*member);
            if (!decoded) return std::unexpected(decoded.error().within("reversed").within(key));
            reversed = *decoded;
        }
        // This comes before the kind is used, so {"fixed": {"speed": 40}} yields a wave at speed
        // 40 and its colour is dropped.
        if (const auto* member = present(value, "speed")) {
            // A speed always meant a wave, whatever the key.
            const auto decoded = json::integer(*member, 0, 255);
            if (!decoded) return std::unexpected(decoded.error().within("speed").within(key));
            return LightingEffect::wave(static_cast<std::uint8_t>(*decoded), reversed);
        }
        return LightingEffect::of(*kind, EffectColors::one(color));
    }
    return corrupted("", "");
}

}  // namespace

LightingEffect::Options LightingEffect::Options::mouse() {
    return {{Kind::off, Kind::fixed, Kind::breathing, Kind::spectrum, Kind::wave}, false};
}

LightingEffect::Options LightingEffect::Options::keyboard() {
    return {{Kind::off, Kind::fixed, Kind::breathing, Kind::spectrum, Kind::wave, Kind::reactive,
             Kind::starlight},
            true};
}

LightingEffect LightingEffect::of(Kind kind, EffectColors colors) {
    // An empty list falls back to the default colour for kinds that need exactly one. With two
    // colours, fixed and reactive take the first, while breathing and starlight take the whole
    // set.
    const auto list = colors.list();
    const RGB first = list.empty() ? defaultColor : list.front();
    switch (kind) {
        case Kind::off:
            return off();
        case Kind::fixed:
            return fixed(first);
        case Kind::breathing:
            return breathing(colors);
        case Kind::spectrum:
            return spectrum();
        case Kind::wave:
            return wave(waveSpeed, false);
        case Kind::reactive:
            return reactive(first, reactiveSpeed);
        case Kind::starlight:
            return starlight(colors, starlightSpeed);
    }
    // Reached only if the kind holds a value outside the enumeration.
    return off();
}

std::optional<LightingEffect> LightingEffect::fromParameters(ByteView parameters) {
    Bytes b(parameters.begin(), parameters.end());
    // Padding makes the fixed indices below valid for short input: the single byte 0x03 is a
    // complete spectrum effect. The padded length must reach index 9, the last byte of a second
    // colour.
    if (b.size() < longestParameters) b.resize(longestParameters, 0x00);

    std::optional<EffectColors> colors;
    std::optional<RGB> single;
    const std::size_t count = b[3];
    // A count above 2 leaves both colour values empty. That rejects the effects that need colours,
    // but off, spectrum and wave still decode, as they ignore the count. Colours start at offsets
    // 4 and 7.
    if (count <= 2) {
        std::vector<RGB> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(colorAt(b, 4 + colorLength * i));
        colors = EffectColors::make(list);
        // Set for exactly one colour, so a fixed or reactive effect with none or two is refused
        // rather than cut down.
        if (count == 1) single = list.front();
    }
    const std::uint8_t speed = b[2];
    switch (b[0]) {
        case 0x00:
            return off();
        case 0x01:
            if (!single) return std::nullopt;
            return fixed(*single);
        case 0x02:
            if (!colors) return std::nullopt;
            return breathing(*colors);
        case 0x03:
            return spectrum();
        case 0x04:
            // Only 0x02 means reversed; any other direction byte reads as forward.
            return wave(speed, b[1] == 0x02);
        case 0x05:
            if (!single) return std::nullopt;
            return reactive(*single, speed);
        case 0x07:
            if (!colors) return std::nullopt;
            return starlight(*colors, speed);
        default:
            return std::nullopt;
    }
}

// Off, spectrum and wave return early, without a colour count or colours. The others write a
// four-byte head and then the colours, so fixed red (255, 0, 0) becomes 01 00 00 01 FF 00 00.
// Fixed and reactive write a count of 1 outright and rely on colors_ holding one colour.
Bytes LightingEffect::parameters() const {
    Bytes out;
    const auto list = colors_.list();
    switch (kind_) {
        case Kind::off:
            return {0x00};
        case Kind::fixed:
            out = {0x01, 0x00, 0x00, 0x01};
            break;
        case Kind::breathing: {
            const auto n = static_cast<std::uint8_t>(list.size());
            // The mode byte of breathing follows its colours: 1 or 2, 0 for random.
            out = {0x02, n, 0x00, n};
            break;
        }
        case Kind::spectrum:
            return {0x03};
        case Kind::wave:
            return {0x04, static_cast<std::uint8_t>(reversed_ ? 0x02 : 0x01), speed_};
        case Kind::reactive:
            out = {0x05, 0x00, speed_, 0x01};
            break;
        case Kind::starlight:
            out = {0x07, 0x00, speed_, static_cast<std::uint8_t>(list.size())};
            break;
    }
    appendColors(out, list);
    return out;
}

// Kinds that show no chosen colour give none, which differs from a present but empty colour set.
std::optional<EffectColors> LightingEffect::colors() const {
    switch (kind_) {
        case Kind::fixed:
        case Kind::reactive:
        case Kind::breathing:
        case Kind::starlight:
            return colors_;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint8_t> LightingEffect::speed() const {
    if (!hasSpeed(kind_)) return std::nullopt;
    return speed_;
}

std::span<const std::uint8_t> LightingEffect::speeds(Kind kind) {
    switch (kind) {
        case Kind::wave:
            return waveSpeeds;
        case Kind::reactive:
            return reactiveSpeeds;
        case Kind::starlight:
            return starlightSpeeds;
        default:
            return {};
    }
}

// Finds the position of the listed speed nearest to the current one, for speeds that need not be
// in the list. With entries 10 and 20, a speed of 15 is 5 away from both and gives position 0. An
// empty list gives none.
std::optional<int> LightingEffect::step() const {
    if (!hasSpeed(kind_)) return std::nullopt;
    const auto list = speeds();
    std::optional<int> best;
    int bestDistance = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int distance = std::abs(int{list[i]} - int{speed_});
        // Strictly closer only, so the earlier entry wins a tie (and an exact match is 0).
        if (!best || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Applies to waves alone, and a speed of 0 does not count as unlisted.
bool LightingEffect::hasUnlistedSpeed() const {
    return kind_ == Kind::wave && speed_ != 0 &&
           std::ranges::find(waveSpeeds, speed_) == waveSpeeds.end();
}

// The speed is taken as given, without a check against speeds(). Kinds without a speed come back
// unchanged.
LightingEffect LightingEffect::withSpeed(std::uint8_t speed) const {
    if (!hasSpeed(kind_)) return *this;
    LightingEffect copy = *this;
    copy.speed_ = speed;
    return copy;
}

LightingEffect LightingEffect::withColors(EffectColors colors) const {
    switch (kind_) {
        case Kind::breathing:
            return breathing(colors);
        case Kind::starlight:
            return starlight(colors, speed_);
        case Kind::fixed:
        case Kind::reactive: {
            const auto list = colors.list();
            // A single-colour effect cannot show an empty colour set, so it keeps the colour it
            // has.
            if (list.empty()) return *this;
            return kind_ == Kind::fixed ? fixed(list.front()) : reactive(list.front(), speed_);
        }
        default:
            return *this;
    }
}

// Writes the exact parameter bytes, so an unlisted wave speed is preserved as well.
nlohmann::ordered_json LightingEffect::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (std::uint8_t b : parameters())
        json.push_back(b);
    return json;
}

JsonDecoded<LightingEffect> LightingEffect::fromJson(const nlohmann::ordered_json& json) {
    // An array with an element outside 0 to 255, or with bytes that form no effect, falls through
    // to the keyed form, which reports an error because an array is no object. An empty array is
    // padded with zeros and reads as off.
    if (json.is_array()) {
        Bytes bytes;
        bool allBytes = true;
        for (const auto& value : json) {
            const auto b = json::integer(value, 0, 255);
            if (!b) {
                allBytes = false;
                break;
            }
            bytes.push_back(static_cast<std::uint8_t>(*b));
        }
        if (allBytes)
            if (auto effect = fromParameters(bytes)) return *effect;
    }
    return fromKeyedForm(json);
}

}  // namespace cobaltine::razer
