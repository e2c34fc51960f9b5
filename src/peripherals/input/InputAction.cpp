/*
 * Decides from an action's kind alone whether the user chooses its parameter, and hashes an action
 * by mixing its kind with whatever its parameter variant holds.
 */
#include "peripherals/input/InputAction.h"

#include <algorithm>
#include <type_traits>

namespace cobaltine {

bool InputAction::isParametrized() const {
    return std::find(parametrizedKinds.begin(), parametrizedKinds.end(), kind_) !=
           parametrizedKinds.end();
}

}  // namespace cobaltine

namespace {

// The shifted copies of the seed make the result depend on order, so modifiers 1 with usage 2 mix
// differently from modifiers 2 with usage 1.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t std::hash<cobaltine::InputAction>::operator()(
    const cobaltine::InputAction& action) const noexcept {
    using cobaltine::InputAction;
    // The case's number first, then its parameters, so equal actions hash alike.
    std::size_t seed = std::to_underlying(action.kind());
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            // A kind without a parameter adds nothing, so its number is the whole hash:
            // transparent gives 1.
            if constexpr (std::is_same_v<P, std::monostate>) {
            } else if constexpr (std::is_same_v<P, InputAction::Keystroke>) {
                combine(seed, p.modifiers);
                combine(seed, p.usage);
            } else if constexpr (std::is_same_v<P, InputAction::Vendor>) {
                combine(seed, std::hash<std::string>{}(p.label));
                // The length goes in before the bytes, so data of different lengths also differs
                // in this step.
                combine(seed, p.data.size());
                for (std::uint8_t byte : p.data)
                    combine(seed, byte);
            } else if constexpr (std::is_enum_v<P>) {
                combine(seed, static_cast<std::size_t>(std::to_underlying(p)));
            } else {
                combine(seed, static_cast<std::size_t>(p));
            }
        },
        action.parameter());
    return seed;
}
