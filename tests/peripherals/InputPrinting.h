/*
 * Turns input model values into text for failed assertions. GoogleTest calls a PrintTo overload
 * when it finds one in the value's own namespace, which is why these stand in cobaltine and not in
 * the testing namespace. Actions are worded in one place, describe(), which the entry and refusal
 * printers call directly and the plan printer reaches through its entries.
 */
#pragma once
// Readable GoogleTest output for the input model's values (found by argument-dependent lookup).
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputPlan.h"
#include "peripherals/input/InputRefusal.h"
#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine {

inline std::string describe(const InputAction& action) {
    const std::string_view kind = toText(action.kind());
    return std::visit(
        [&](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            // The parameter is a variant, and the branch is chosen at compile time for each type
            // it can hold. An action without a parameter is just its kind.
            if constexpr (std::is_same_v<P, std::monostate>) {
                return std::string(kind);
            } else if constexpr (std::is_same_v<P, InputAction::Keystroke>) {
                return fmt::format("{}(modifiers: {:#x}, usage: {:#x})", kind, p.modifiers,
                                   p.usage);
            } else if constexpr (std::is_same_v<P, InputAction::Vendor>) {
                // The doubled colon applies the hex format to each byte of the data, not to the
                // list as a whole.
                return fmt::format("{}(label: \"{}\", data: {::#x})", kind, p.label, p.data);
            } else if constexpr (std::is_enum_v<P>) {
                return fmt::format("{}({})", kind, toText(p));
            } else {
                // Other types go straight to fmt, so a new parameter type must be formattable or
                // get its own branch above.
                return fmt::format("{}({})", kind, p);
            }
        },
        action.parameter());
}

inline void PrintTo(const InputAction& action, std::ostream* os) {
    *os << describe(action);
}

inline void PrintTo(const InputEntry& entry, std::ostream* os) {
    *os << entry.slot << " -> " << describe(entry.action);
}

inline void PrintTo(const InputPlan& plan, std::ostream* os) {
    *os << "plan [";
    for (const InputEntry& entry : plan.writes) {
        PrintTo(entry, os);
        *os << "; ";
    }
    *os << "] skippedLocked " << plan.skippedLocked;
}

inline void PrintTo(const InputRefusal& refusal, std::ostream* os) {
    // Indexed by the numeric value of the refusal's kind, so the names must stay in the order of
    // that enum and grow with it.
    static constexpr const char* names[] = {"unknownSlot", "duplicate", "action", "required"};
    *os << "refused " << names[std::to_underlying(refusal.kind())];
    if (refusal.requirement()) *os << "(" << describe(*refusal.requirement()) << ")";
}

inline void PrintTo(const KeyboardArrangement::Key& key, std::ostream* os) {
    *os << fmt::format("key {:#x} at ({}, {}) size {} x {} inset {}", key.slot, key.x, key.y,
                       key.width, key.height, key.lowerInset);
}

}  // namespace cobaltine
