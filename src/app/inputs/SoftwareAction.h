#pragma once
// SoftwareAction: what a mouse button starts on this computer instead of its own click, when
// software remapping is on. The actions of all buttons are stored in the user defaults under
// "software.actions" as one JSON object from button number to action.
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/inputs/KeyStroke.h"

namespace cobaltine {

struct SoftwareAction {
    struct MissionControl {
        friend bool operator==(const MissionControl&, const MissionControl&) = default;
    };
    struct ShowDesktop {
        friend bool operator==(const ShowDesktop&, const ShowDesktop&) = default;
    };
    struct ApplicationWindows {
        friend bool operator==(const ApplicationWindows&, const ApplicationWindows&) = default;
    };
    // An application, by the absolute path of its desktop entry.
    struct Application {
        std::string path;
        friend bool operator==(const Application&, const Application&) = default;
    };
    struct Shortcut {
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0;
        std::string label;
        friend bool operator==(const Shortcut&, const Shortcut&) = default;
    };
    struct Macro {
        std::vector<KeyStroke> strokes;
        friend bool operator==(const Macro&, const Macro&) = default;
    };
    using Value =
        std::variant<MissionControl, ShowDesktop, ApplicationWindows, Application, Shortcut, Macro>;

    // The most strokes a macro holds.
    static constexpr std::size_t longestMacro = 64;

    Value value;

    // The action as the remapper keeps it, or none when it is not acceptable: an application
    // must be the absolute path of a desktop entry of an application; a shortcut's key, and every
    // key of a macro of 1 to 64 strokes, must be an accepted key code (`acceptedKeyCodes`). Flags
    // keep only the modifier bits and labels are cleaned (`KeyStroke::cleanedLabel`).
    [[nodiscard]] std::optional<SoftwareAction> validated() const;

    // One member named after the case, holding an object: {"showDesktop": {}},
    // {"application": {"path": …}}, {"shortcut": {"keyCode": …, "flags": …, "label": …}},
    // {"macro": {"_0": [stroke, …]}}.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Members that name no case are ignored; exactly one case member must remain.
    [[nodiscard]] static std::expected<SoftwareAction, std::string> fromJson(
        const nlohmann::json& json);

    // The stored form of all buttons' actions: an object whose member names are the button
    // numbers in decimal, written compactly.
    [[nodiscard]] static std::string encodeAll(const std::map<int, SoftwareAction>& actions);
    // Reads that form; any unreadable action or member name makes the whole of it unreadable.
    [[nodiscard]] static std::expected<std::map<int, SoftwareAction>, std::string> decodeAll(
        std::string_view text);

    // The stored form read member by member: the actions of the members that read, and the
    // members that do not (a name that is no button number, an action that does not decode),
    // kept as they stand so that storing the actions again loses none of them.
    struct Members {
        std::map<int, SoftwareAction> actions;
        nlohmann::json unreadable = nlohmann::json::object();
    };
    // Anything but an object gives no members.
    [[nodiscard]] static Members decodeMembers(const nlohmann::json& object);

    friend bool operator==(const SoftwareAction&, const SoftwareAction&) = default;
};

inline void PrintTo(const SoftwareAction& action, std::ostream* out) {
    *out << action.toJson().dump();
}

}  // namespace cobaltine
