/*
 * Maps a raw input to the action it stands for, and compares that action with the ones assigned to
 * a device's slots. Inputs that actionOf cannot translate yield no ObservedInput, so matches works
 * on a valid action.
 */
#include "device_hid/ObservedInput.h"

namespace cobaltine {

namespace {

std::optional<InputAction> actionOf(const RawInput& input) {
    switch (input.page) {
        case RawInput::buttonPage:
            switch (input.usage) {
                case 2:
                    return InputAction::mouse(MouseButton::right);
                case 3:
                    return InputAction::mouse(MouseButton::middle);
                case 4:
                    return InputAction::mouse(MouseButton::back);
                case 5:
                    return InputAction::mouse(MouseButton::forward);
                default:
                    return std::nullopt;
            }
        case RawInput::keyboardPage:
            // Past this check the usage is at most 0x73, so the narrowing to eight bits loses
            // nothing.
            if (input.usage < 0x04 || input.usage > 0x73) return std::nullopt;
            return InputAction::key(0, static_cast<std::uint8_t>(input.usage));
        case RawInput::consumerPage:
            // AC Pan lies inside the media range tested below, so it must be picked out first or
            // it would become a media key.
            if (input.usage == RawInput::acPan)
                return InputAction::scroll(input.isNegative ? ScrollDirection::left
                                                            : ScrollDirection::right);
            if (input.usage < 1 || input.usage > 0xFFFF) return std::nullopt;
            return InputAction::media(static_cast<std::uint16_t>(input.usage));
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<ObservedInput> ObservedInput::make(const RawInput& input) {
    auto action = actionOf(input);
    if (!action) return std::nullopt;
    return ObservedInput{std::move(*action)};
}

bool ObservedInput::matches(const InputAction& given) const {
    if (given.kind() == InputAction::Kind::key) {
        const auto key = given.parameter<InputAction::Keystroke>();
        // Rebuilds the given key with modifiers 0, the form make produces: a slot holding usage
        // 0x04 with modifiers still matches a plain 0x04 press.
        return key && action == InputAction::key(0, key->usage);
    }
    return action == given;
}

}  // namespace cobaltine
