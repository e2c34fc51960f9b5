#pragma once
// InputCatalog: the fixed list of assignable actions the program knows by itself, sorted into ten
// groups for the assignment editor. Drivers use its lists to say which actions their firmware
// can encode; the editor asks a layout for the catalogue as it applies to one input set
// (InputLayout::catalog).
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "peripherals/EnumNames.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/input/InputAction.h"

namespace cobaltine::InputCatalog {

enum class Group { mouse, scroll, dpi, profiles, keyboard, media, system, layers, audio, other };

// One line of the editor's catalogue: an action, or a parametrized kind without action (the
// user supplies the key, layer or DPI), and whether the layout can use it.
struct Entry {
    Group group;
    InputAction::Kind kind;
    std::optional<InputAction> action;
    bool isEnabled = false;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// One group's actions and the parametrized kinds listed after them.
struct Row {
    Group group;
    std::vector<InputAction> actions;
    std::vector<InputAction::Kind> kinds;
};

// The DPI stage numbers a held-stage action can name.
inline constexpr ClosedRange heldStages{1, 5};

// One media action per named consumer usage, in the order of its cases (9).
[[nodiscard]] const std::vector<InputAction>& media();
// Power down, sleep, wake up.
[[nodiscard]] const std::vector<InputAction>& system();
// The ten rows, one per group, in group order.
[[nodiscard]] const std::vector<Row>& fixed();
// The actions of every row, row after row (65; no parametrized kinds, no profile actions).
[[nodiscard]] std::vector<InputAction> all();

// Any profile action, any parametrized action, and every action of `all`.
[[nodiscard]] bool contains(const InputAction& action);
// profile(p) for each of `profiles`, then `all`, keeping those the predicate accepts: what a
// driver's firmware format can hold.
[[nodiscard]] std::vector<InputAction> encodable(
    const std::vector<int>& profiles, const std::function<bool(const InputAction&)>& predicate);

}  // namespace cobaltine::InputCatalog

namespace cobaltine {

template <>
struct EnumNames<InputCatalog::Group> {
    using G = InputCatalog::Group;
    static constexpr std::array cases{
        NamedCase{G::mouse, "mouse"},       NamedCase{G::scroll, "scroll"},
        NamedCase{G::dpi, "dpi"},           NamedCase{G::profiles, "profiles"},
        NamedCase{G::keyboard, "keyboard"}, NamedCase{G::media, "media"},
        NamedCase{G::system, "system"},     NamedCase{G::layers, "layers"},
        NamedCase{G::audio, "audio"},       NamedCase{G::other, "other"},
    };
};

}  // namespace cobaltine
