/*
 * Implements a remembered setting value, which is a number, a flag or a text, and its passage to
 * and from JSON and a device state. DeviceState::chosen reads the value of a key out of the state,
 * show puts one in after checking it against the limits held there, and unkept finds remembered
 * values that differ from what chosen gives. chosen and show switch over the same key kinds, so a
 * kind newly remembered one value at a time needs a case in both. They work on the state's fields
 * and send nothing to a device.
 */
#include "peripherals/policies/Chosen.h"

#include "peripherals/Collections.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "peripherals/device/DeviceState.h"

namespace cobaltine {

namespace {

// The JSON member names of the cases, in case order.
constexpr std::array<std::string_view, 3> caseNames{"number", "flag", "text"};

// The chosen number as an int, when it is a number that fits one.
std::optional<int> intValue(const Chosen& value) {
    const auto number = value.number();
    // Stored numbers are 64 bits wide. With a 32-bit int, 3000000000 gives none instead of a
    // wrapped value that might pass a later range check.
    if (!number || !std::in_range<int>(*number)) return std::nullopt;
    return static_cast<int>(*number);
}

// Map can be deduced as a const map, and the pointer returned is then to const; otherwise the
// caller can write through it. A missing key gives null and, unlike operator[], adds no entry.
template <class Key, class Map>
auto* entry(Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Sets an Adjustable's value when it has an entry and accepts the value.
template <class Setting>
bool showAdjustable(std::map<Setting, Adjustable>& settings, Setting setting,
                    std::optional<int> value) {
    Adjustable* adjustable = entry(settings, setting);
    // Tested from left to right, so accepts is called only with both a value and an entry. A
    // refusal leaves the old value in place.
    if (!value || !adjustable || !adjustable->accepts(*value)) return false;
    adjustable->value = *value;
    return true;
}

// Sets a flag that already has an entry.
template <class Setting>
bool showFlag(std::map<Setting, bool>& flags, Setting setting, std::optional<bool> value) {
    bool* flag = entry(flags, setting);
    // The caller passes value.flag(), which is none for a number or a text, so the number 1 does
    // not count as true.
    if (!value || !flag) return false;
    *flag = *value;
    return true;
}

// A setting without an entry gives none, which keeps it apart from one whose value is 0.
template <class Setting>
std::optional<Chosen> chosenNumber(const std::map<Setting, Adjustable>& settings, Setting setting) {
    const Adjustable* adjustable = entry(settings, setting);
    if (!adjustable) return std::nullopt;
    return Chosen::number(adjustable->value);
}

template <class Setting>
std::optional<Chosen> chosenFlag(const std::map<Setting, bool>& flags, Setting setting) {
    const bool* flag = entry(flags, setting);
    if (!flag) return std::nullopt;
    return Chosen::flag(*flag);
}

}  // namespace

// Positions 0, 1 and 2 of the variant are number, flag and text. caseNames follows the same order
// and toJson indexes it by position, so reordering one alone would store values under the wrong
// name.
std::optional<std::int64_t> Chosen::number() const {
    if (const auto* v = std::get_if<0>(&value_)) return *v;
    return std::nullopt;
}

std::optional<bool> Chosen::flag() const {
    if (const auto* v = std::get_if<1>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::string> Chosen::text() const {
    if (const auto* v = std::get_if<2>(&value_)) return *v;
    return std::nullopt;
}

// The number 800 becomes {"number":{"_0":800}}. fromJson expects the same two levels, so the
// member names cannot change without losing stored values.
nlohmann::ordered_json Chosen::toJson() const {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    std::visit([&](const auto& v) { payload["_0"] = v; }, value_);
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json[std::string(caseNames[value_.index()])] = std::move(payload);
    return json;
}

JsonDecoded<Chosen> Chosen::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::unexpected(JsonError{{}, "expected an object"});
    std::size_t found = 0;
    std::size_t index = 0;
    // Members with other names are ignored. An object with none of the three names and one with
    // two of them are both refused below; index has a meaning only when found is 1.
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        if (!json.contains(caseNames[i])) continue;
        ++found;
        index = i;
    }
    // The text of the decoder the stored values were first written with; kept as it was.
    if (found != 1)
        return std::unexpected(JsonError{{}, "Invalid number of keys found, expected one."});

    const std::string name{caseNames[index]};
    const auto payload = json::member(json.at(name), "_0");
    if (!payload) return std::unexpected(payload.error().within(name));
    const nlohmann::ordered_json& value = **payload;
    // Adds the names from the inside out, first the payload member and then the case, so the error
    // is placed at the value that could not be decoded.
    const auto inPayload = [&](const JsonError& error) {
        return std::unexpected(error.within("_0").within(name));
    };
    switch (index) {
        // The whole 64-bit range is accepted here. Whether the number fits an int and suits its
        // setting is decided later, in show.
        case 0: {
            const auto number = json::integer(value, std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max());
            if (!number) return inPayload(number.error());
            return Chosen::number(*number);
        }
        case 1: {
            const auto flag = json::boolean(value);
            if (!flag) return inPayload(flag.error());
            return Chosen::flag(*flag);
        }
        // index is 0, 1 or 2 at this point, so this is the text case, and as the default it makes
        // every path return.
        default: {
            auto text = json::string(value);
            if (!text) return inPayload(text.error());
            return Chosen::text(std::move(*text));
        }
    }
}

std::optional<Chosen> DeviceState::chosen(const Stored& key) const {
    using Case = Stored::Case;
    switch (key.kind()) {
        case Case::pointer: {
            if (!pointer) return std::nullopt;
            // The key's kind decides which setting type is asked for, and the result is
            // dereferenced without a test, so case label and type have to be changed together.
            const PointerSetting setting = *key.setting<PointerSetting>();
            // A DPI next to stages is the active stage's; it is chosen through the stages.
            if (setting == PointerSetting::dpi && pointer->dpi && !pointer->stages)
                return Chosen::number(*pointer->dpi);
            // The lift-off part can be present while its level is unknown, which gives none.
            if (setting == PointerSetting::liftOff && pointer->liftOff && pointer->liftOff->level)
                return Chosen::number(*pointer->liftOff->level);
            return std::nullopt;
        }
        case Case::power:
            if (!power) return std::nullopt;
            return chosenNumber(power->settings, *key.setting<PowerSetting>());
        case Case::powerSwitch:
            if (!power) return std::nullopt;
            return chosenFlag(power->switches, *key.setting<PowerSwitch>());
        // These flags use the same PowerSetting keys as the numbers in settings but live in their
        // own map, so one setting can have both, told apart by the key's kind.
        case Case::powerActive:
            if (!power) return std::nullopt;
            return chosenFlag(power->active, *key.setting<PowerSetting>());
        case Case::sensor:
            if (!sensor) return std::nullopt;
            return chosenNumber(sensor->settings, *key.setting<SensorSetting>());
        case Case::switches:
            if (!switches) return std::nullopt;
            return chosenNumber(switches->settings, *key.setting<SwitchSetting>());
        case Case::wheel:
            if (!wheel) return std::nullopt;
            return chosenFlag(wheel->toggles, *key.setting<WheelSetting>());
        case Case::audio:
            if (!audio) return std::nullopt;
            return chosenNumber(audio->settings, *key.setting<AudioSetting>());
        case Case::rate:
            if (!rate) return std::nullopt;
            return Chosen::number(rate->polling.hertz);
        case Case::activeProfile:
            if (!profiles) return std::nullopt;
            return Chosen::number(profiles->active);
        case Case::deviceName:
            if (!name) return std::nullopt;
            return Chosen::text(name->value);
        default:
            // Stage lists, lighting, assignments, analog keys and indicators are not remembered
            // one value at a time.
            return std::nullopt;
    }
}

// Either stores the value and returns true, or returns false with the state unchanged. A part of
// the state that is missing is not created, so the value is refused.
bool DeviceState::show(const Chosen& value, const Stored& key) {
    using Case = Stored::Case;
    switch (key.kind()) {
        case Case::pointer: {
            const auto number = intValue(value);
            if (!pointer || !number) return false;
            switch (*key.setting<PointerSetting>()) {
                case PointerSetting::dpi:
                    // Refuses a DPI next to stages, in line with chosen. No earlier DPI is needed,
                    // just a range that contains the number, so a value can be put in where none
                    // was known.
                    if (pointer->stages || !pointer->range || !pointer->range->contains(*number))
                        return false;
                    pointer->dpi = *number;
                    return true;
                case PointerSetting::liftOff: {
                    // The level is an index into heights: with three heights, 0 to 2 pass and 3 is
                    // refused. The negative test has to come before the cast, which would turn -1
                    // into a huge unsigned number.
                    if (!pointer->liftOff || *number < 0 ||
                        static_cast<std::size_t>(*number) >= pointer->liftOff->heights.size())
                        return false;
                    pointer->liftOff->level = *number;
                    return true;
                }
                default:
                    return false;
            }
        }
        case Case::power: {
            const auto number = intValue(value);
            const PowerSetting setting = *key.setting<PowerSetting>();
            // allows also keeps the idle time below the power-off time.
            if (!power || !number || !power->allows(setting, *number)) return false;
            // at throws for a missing entry, where operator[] would add one.
            power->settings.at(setting).value = *number;
            return true;
        }
        case Case::powerSwitch:
            return power && showFlag(power->switches, *key.setting<PowerSwitch>(), value.flag());
        case Case::powerActive:
            return power && showFlag(power->active, *key.setting<PowerSetting>(), value.flag());
        case Case::sensor:
            return sensor &&
                   showAdjustable(sensor->settings, *key.setting<SensorSetting>(), intValue(value));
        case Case::switches:
            return switches && showAdjustable(switches->settings, *key.setting<SwitchSetting>(),
                                              intValue(value));
        case Case::wheel:
            return wheel && showFlag(wheel->toggles, *key.setting<WheelSetting>(), value.flag());
        case Case::audio:
            return audio &&
                   showAdjustable(audio->settings, *key.setting<AudioSetting>(), intValue(value));
        case Case::rate: {
            const auto number = intValue(value);
            // The number must be one of the listed options: with 125, 500 and 1000 on offer, 750
            // is refused and not rounded.
            if (!rate || !number || !contains(rate->polling.options(), *number)) return false;
            rate->polling.hertz = *number;
            return true;
        }
        case Case::activeProfile: {
            const auto number = intValue(value);
            if (!profiles || !number || !contains(profiles->selectable, *number)) return false;
            profiles->active = *number;
            return true;
        }
        case Case::deviceName: {
            const auto text = value.text();
            // With no room for even one byte the name is refused before accepts is asked, so an
            // empty text does not get through either.
            if (!name || !text || name->maximumBytes < 1 || !name->accepts(*text)) return false;
            name->value = *text;
            return true;
        }
        // These are the kinds for which chosen gives none as well.
        default:
            return false;
    }
}

std::map<Stored, Chosen> DeviceState::unkept(
    const std::map<std::string, Chosen>& remembered) const {
    std::map<Stored, Chosen> result;
    // Walks the transient keys rather than the remembered values, so a remembered value whose key
    // is not transient is left out.
    for (const Stored& key : transient) {
        // Remembered values are filed by the key's name, while the result is filed by the key
        // itself.
        const auto it = remembered.find(key.name());
        if (it == remembered.end()) continue;
        // A setting the state does not show cannot be compared.
        const auto current = chosen(key);
        // A value that already matches the state is dropped, so an empty result means that no
        // difference was found.
        if (!current || *current == it->second) continue;
        // The remembered value goes into the result, not the current one: with 800 remembered and
        // 1600 in the state, it holds 800.
        result.emplace(key, it->second);
    }
    return result;
}

}  // namespace cobaltine
