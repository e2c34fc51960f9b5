// The Kone II's five fixed profiles. An activation is checked against report 0x05 afterwards: a
// mouse that stays on the old profile gives the activation's own error, and one that lands on a
// third profile is put back, since the user asked for neither.
#include "peripherals/input/InputAction.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2Button.h"

namespace cobaltine::turtlebeach {

const std::vector<int>& Kone2Mouse::slots() {
    static const std::vector<int> numbers{1, 2, 3, 4, 5};
    return numbers;
}

Result<std::optional<ProfileState>> Kone2Mouse::profileState() {
    const auto index = active();
    if (!index) return fail(index.error());
    return std::optional(ProfileState{
        .active = *index + 1,
        .stored = slots(),
        .slots = slots(),
        .selectable = slots(),
        .creatable = {},
        .deletable = {},
        .confirmsActivation = true,
        .standard = std::nullopt,
        .isLimitKnown = true,
    });
}

bool Kone2Mouse::primaryIsLeftClick(const Bytes& buttons) {
    const std::vector<InputEntry> entries = Kone2::Buttons::entries(buttons, false);
    return !entries.empty() && entries.front().action == InputAction::mouse(MouseButton::left);
}

Status Kone2Mouse::activateProfile(int number) {
    if (std::ranges::find(slots(), number) == slots().end())
        return fail(PeripheralError::invalidValue);
    const auto old = active();
    if (!old) return fail(old.error());
    const int target = number - 1;
    if (target == *old) return ok();

    // A profile whose primary button is not a left click would leave the user without one.
    const auto buttons = contents(Kone2::Block::buttons, target);
    if (!buttons) return fail(buttons.error());
    if (!Kone2::isSound(*buttons, Kone2::Block::buttons, target))
        return fail(PeripheralError::invalidResponse);
    if (!primaryIsLeftClick(*buttons)) return fail(PeripheralError::notSupported);

    emptyPass();
    const Status activated = link_->activate(target);
    // The index the mouse reports now; none when the report does not carry one.
    auto reported = [this]() -> Result<std::optional<int>> {
        const auto bytes = link_->read(Kone2::Report::profile);
        if (!bytes) return fail(bytes.error());
        return Kone2::active(*bytes);
    };
    const auto now = reported();
    if (!now) return fail(now.error());
    if (!*now) return fail(PeripheralError::invalidResponse);
    if (**now == target) return ok();
    const Status unchanged = activated ? fail(PeripheralError::unverified) : activated;
    if (**now == *old) return unchanged;

    // A third profile: put the old one back.
    if (putBack(*old)) return unchanged;
    return fail(PeripheralError::damaged);
}

}  // namespace cobaltine::turtlebeach
