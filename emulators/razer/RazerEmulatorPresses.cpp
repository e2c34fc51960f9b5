// What the emulated device does when the user presses one of its buttons or keys: it runs the
// action the button holds in effect (a mouse's in store 0, a keyboard's in its active profile).
// A DPI button moves the active stage (RazerEmulatorStages.cpp), a profile button switches the
// profile (RazerEmulatorProfiles.cpp); every other action changes nothing the device keeps.
#include <algorithm>

#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer {

namespace {

constexpr std::size_t actionAt = 3;  // a button value: store, id, 0x00, the action's block

}  // namespace

void RazerEmulator::press(std::uint8_t id) {
    std::lock_guard guard(lock_);
    if (!isPowered_) return;
    const auto profile = values_.find(keyOf(Setting::activeProfile, {}));
    const std::uint8_t store =
        model_.isKeyboard && profile != values_.end() ? profile->second[0] : std::uint8_t{0};
    const auto held =
        values_.find(keyOf(model_.isKeyboard ? Setting::keys : Setting::buttons, Bytes{store, id}));
    if (held == values_.end() || held->second.size() < actionAt + ButtonAction::blockLength) return;
    const ButtonAction action = ButtonAction::fromBlock(
        ByteView(held->second).subspan(actionAt, ButtonAction::blockLength));
    switch (action.kind()) {
        case ButtonAction::Case::dpiUp:
        case ButtonAction::Case::dpiDown:
        case ButtonAction::Case::dpiCycle:
            moveStage(action.kind());
            break;
        case ButtonAction::Case::profile:
            switchProfile(std::nullopt);
            break;
        case ButtonAction::Case::profileSelect:
            switchProfile(action.as<std::uint8_t>());
            break;
        default:
            break;
    }
}

}  // namespace cobaltine::razer
