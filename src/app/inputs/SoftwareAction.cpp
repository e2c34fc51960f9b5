/*
 * Converts button actions to and from their stored JSON and checks them for use. Writing goes from
 * `encodeAll()` through `toJson()`; reading goes through `fromJson()`, either strictly in
 * `decodeAll()` or member by member in `decodeMembers()`. Decoding checks only the shape of the
 * JSON, so a decoded action may still hold a refused key or path until `validated()` has passed
 * it.
 */
#include "app/inputs/SoftwareAction.h"

#include <array>
#include <charconv>

#include "app/inputs/AcceptedKeys.h"
#include "app/inputs/DesktopEntry.h"

namespace cobaltine {

namespace {

// The order must match the alternatives of `SoftwareAction::Value`, because `toJson()` picks the
// name by the variant's index: index 3 is `Application` and "application". A new case needs its
// name at the same position.
constexpr std::array<std::string_view, 6> softwareCaseNames{
    "missionControl", "showDesktop", "applicationWindows", "application", "shortcut", "macro"};

// An unaccepted key code refuses the stroke, while extra flag bits and the label are merely
// cleaned.
std::optional<KeyStroke> cleanedStroke(const KeyStroke& stroke) {
    if (!isAcceptedKeyCode(stroke.keyCode)) return std::nullopt;
    return KeyStroke{stroke.keyCode, stroke.flags & KeyStroke::modifierMask,
                     KeyStroke::cleanedLabel(stroke.label)};
}

std::expected<SoftwareAction, std::string> decodedCase(std::string_view name,
                                                       const nlohmann::json& inner) {
    // Cases without content need an object as well: {"showDesktop": {}} reads, {"showDesktop":
    // null} does not.
    if (!inner.is_object())
        return std::unexpected("the value of \"" + std::string(name) + "\" is not an object");
    if (name == "missionControl") return SoftwareAction{SoftwareAction::MissionControl{}};
    if (name == "showDesktop") return SoftwareAction{SoftwareAction::ShowDesktop{}};
    if (name == "applicationWindows") return SoftwareAction{SoftwareAction::ApplicationWindows{}};
    if (name == "application") {
        const auto path = inner.find("path");
        if (path == inner.end() || !path->is_string())
            return std::unexpected("\"path\" is missing or not a string");
        return SoftwareAction{SoftwareAction::Application{path->get<std::string>()}};
    }
    if (name == "shortcut") {
        auto stroke = KeyStroke::fromJson(inner);
        if (!stroke) return std::unexpected(stroke.error());
        return SoftwareAction{
            SoftwareAction::Shortcut{stroke->keyCode, stroke->flags, std::move(stroke->label)}};
    }
    // Only "macro" is left at this point, since `fromJson()` passes no name outside
    // `softwareCaseNames`. A new case has to be handled above, or it would be read as a macro.
    const auto list = inner.find("_0");
    if (list == inner.end() || !list->is_array())
        return std::unexpected("\"_0\" is missing or not an array");
    SoftwareAction::Macro macro;
    for (const auto& element : *list) {
        auto stroke = KeyStroke::fromJson(element);
        // One unreadable stroke fails the whole macro, as dropping it would change what the macro
        // types.
        if (!stroke) return std::unexpected(stroke.error());
        macro.strokes.push_back(std::move(*stroke));
    }
    return SoftwareAction{std::move(macro)};
}

std::optional<int> buttonNumber(std::string_view text) {
    // A decimal integer, with an optional sign, nothing else.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // `from_chars` stops at the first character it cannot use, so the end must be compared too:
    // "5x" is refused, "+5" gives 5 and "-3" gives -3. A number too large for an int is reported
    // as an error and refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<SoftwareAction> SoftwareAction::validated() const {
    return std::visit(
        [](const auto& action) -> std::optional<SoftwareAction> {
            using Case = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Case, Application>) {
                if (!isApplicationEntry(action.path)) return std::nullopt;
                return SoftwareAction{action};
            } else if constexpr (std::is_same_v<Case, Shortcut>) {
                const auto stroke = cleanedStroke({action.keyCode, action.flags, action.label});
                if (!stroke) return std::nullopt;
                return SoftwareAction{Shortcut{stroke->keyCode, stroke->flags, stroke->label}};
            } else if constexpr (std::is_same_v<Case, Macro>) {
                // 64 strokes pass, 65 do not, and neither does an empty macro.
                if (action.strokes.empty() || action.strokes.size() > longestMacro)
                    return std::nullopt;
                // The strokes are gathered in a new macro because the visited action is const; one
                // refused key gives up the whole result.
                Macro cleaned;
                for (const auto& stroke : action.strokes) {
                    auto kept = cleanedStroke(stroke);
                    if (!kept) return std::nullopt;
                    cleaned.strokes.push_back(std::move(*kept));
                }
                return SoftwareAction{std::move(cleaned)};
            } else {
                return SoftwareAction{action};
            }
        },
        value);
}

nlohmann::ordered_json SoftwareAction::toJson() const {
    const std::string_view name = softwareCaseNames[value.index()];
    // Stays an empty object for the three cases without content. A shortcut replaces it with the
    // stroke's own object, so its fields sit directly under "shortcut", where `decodedCase()`
    // looks for them.
    nlohmann::ordered_json inner = nlohmann::ordered_json::object();
    if (const auto* application = std::get_if<Application>(&value))
        inner["path"] = application->path;
    else if (const auto* shortcut = std::get_if<Shortcut>(&value))
        inner = KeyStroke{shortcut->keyCode, shortcut->flags, shortcut->label}.toJson();
    else if (const auto* macro = std::get_if<Macro>(&value)) {
        nlohmann::ordered_json strokes = nlohmann::ordered_json::array();
        for (const auto& stroke : macro->strokes)
            strokes.push_back(stroke.toJson());
        inner["_0"] = std::move(strokes);
    }
    nlohmann::ordered_json outer = nlohmann::ordered_json::object();
    outer[std::string(name)] = std::move(inner);
    return outer;
}

std::expected<SoftwareAction, std::string> SoftwareAction::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::unexpected("an action is not an object");
    const nlohmann::json* inner = nullptr;
    std::string_view found;
    int cases = 0;
    for (std::string_view name : softwareCaseNames)
        if (const auto member = json.find(name); member != json.end()) {
            ++cases;
            inner = &*member;
            found = name;
        }
    // Past this check `inner` is set. {"showDesktop": {}, "note": 1} counts one case and reads; an
    // empty object counts none and two case names count two, so both are refused.
    if (cases != 1) return std::unexpected("Invalid number of keys found, expected one.");
    return decodedCase(found, *inner);
}

std::string SoftwareAction::encodeAll(const std::map<int, SoftwareAction>& actions) {
    // The ordered object keeps the map's numeric order, button 2 before button 10; a plain
    // `nlohmann::json` would sort the names as text and put "10" first.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [button, action] : actions)
        object[std::to_string(button)] = action.toJson();
    return object.dump();
}

std::expected<std::map<int, SoftwareAction>, std::string> SoftwareAction::decodeAll(
    std::string_view text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which the next line tests.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return std::unexpected("the actions are not JSON");
    if (!json.is_object()) return std::unexpected("the actions are not a JSON object");
    std::map<int, SoftwareAction> actions;
    for (const auto& [name, member] : json.items()) {
        const auto button = buttonNumber(name);
        if (!button) return std::unexpected("\"" + name + "\" is not a button number");
        auto action = fromJson(member);
        if (!action) return std::unexpected("button " + name + ": " + action.error());
        // Two spellings of one number, such as "07" and "7", name the same button. Members come
        // sorted by name, so "7" comes later and wins.
        actions.insert_or_assign(*button, std::move(*action));
    }
    return actions;
}

SoftwareAction::Members SoftwareAction::decodeMembers(const nlohmann::json& object) {
    Members members;
    if (!object.is_object()) return members;
    for (const auto& [name, member] : object.items()) {
        const auto button = buttonNumber(name);
        auto action = fromJson(member);
        // A member counts as read only if both its name and its action do. With "4" and "x"
        // holding good actions and "5" a bad one, button 4 is decoded while "x" and "5" are kept
        // with their original names and values.
        if (button && action)
            members.actions.insert_or_assign(*button, std::move(*action));
        else
            members.unreadable[name] = member;
    }
    return members;
}

}  // namespace cobaltine
