/*
 * Gives each setting key its text name, its place in the order and its hash. A name is the case's
 * text followed by the payload's text, if there is a payload. all builds the full key list once
 * and fromName searches it, so a key left out of that list could not be found by name.
 */
#include "peripherals/device/Stored.h"

#include <array>

namespace cobaltine {
namespace {

// Prefixes of the payload cases, fixed texts of the others, indexed by Case.
constexpr std::array<std::string_view, Stored::caseCount> caseTexts{
    "pointer.",      "power.",     "powerSwitch.", "powerActive.",
    "sensor.",       "switches.",  "wheel.",       "rate",
    "brightness",    "effect",     "lightIdle",    "inputs",
    "activeProfile", "actuation",  "rapidTrigger", "continuousRapidTrigger",
    "snapTap",       "indicators", "audio.",       "deviceName",
};

// A monostate payload adds nothing, so the name of rate is just its case text, while a power key
// gets its setting's text after the dot.
std::string_view payloadText(const Stored::Payload& payload) {
    return std::visit(
        [](auto value) -> std::string_view {
            if constexpr (std::is_same_v<decltype(value), std::monostate>) {
                return {};
            } else {
                return toText(value);
            }
        },
        payload);
}

template <class P>
void appendAll(std::vector<Stored>& keys, Stored (*make)(P)) {
    for (P p : allCases<P>())
        keys.push_back(make(p));
}

}  // namespace

std::string Stored::name() const {
    std::string text{caseTexts[position()]};
    text += payloadText(payload_);
    return text;
}

// Zero means either no payload or the first value of the payload's enum; the case tells the two
// apart.
std::size_t Stored::payloadPosition() const {
    return std::visit(
        [](auto value) -> std::size_t {
            if constexpr (std::is_same_v<decltype(value), std::monostate>) {
                return 0;
            } else {
                return caseIndex(value);
            }
        },
        payload_);
}

const std::vector<Stored>& Stored::all() {
    // Built on the first call and shared afterwards; the language makes this initialisation
    // thread-safe.
    static const std::vector<Stored> keys = [] {
        std::vector<Stored> k;
        appendAll<PointerSetting>(k, &Stored::pointer);
        appendAll<PowerSetting>(k, &Stored::power);
        appendAll<PowerSwitch>(k, &Stored::powerSwitch);
        appendAll<PowerSetting>(k, &Stored::powerActive);
        appendAll<SensorSetting>(k, &Stored::sensor);
        appendAll<SwitchSetting>(k, &Stored::switches);
        appendAll<WheelSetting>(k, &Stored::wheel);
        for (const Stored& s :
             {rate, brightness, effect, lightIdle, inputs, activeProfile, actuation, rapidTrigger,
              continuousRapidTrigger, snapTap, indicators})
            k.push_back(s);
        // audio comes after indicators in Case, so its keys are added here to keep the list in
        // declaration order.
        appendAll<AudioSetting>(k, &Stored::audio);
        k.push_back(deviceName);
        return k;
    }();
    return keys;
}

std::optional<Stored> Stored::fromName(std::string_view text) {
    // Only a whole name matches: a prefix such as "power." alone finds nothing.
    for (const Stored& key : all())
        if (key.name() == text) return key;
    return std::nullopt;
}

}  // namespace cobaltine

std::size_t std::hash<cobaltine::Stored>::operator()(const cobaltine::Stored& key) const noexcept {
    // Case position first, then the payload's position, as the key's identity is defined.
    std::size_t h = key.position();
    // For example, powerSwitch is case 2, so saving gives 2 * 31 + 0 = 62 and motionSaving gives
    // 63.
    h = h * 31 + key.payloadPosition();
    return std::hash<std::size_t>{}(h);
}
