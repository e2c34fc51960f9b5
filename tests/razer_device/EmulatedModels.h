#pragma once
// Emulated Razer models the channel tests start from, beside the factory ones.
#include <initializer_list>
#include <string>

#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer::testing {

// A Naga with two stored profiles, profile 1 active.
inline RazerEmulator::Model twoProfiles() {
    RazerEmulator::Model model = RazerEmulator::Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    return model;
}

// The model with profiles 1 and 2 stored, the given one active.
inline RazerEmulator::Model withActiveProfile(RazerEmulator::Model model, std::uint8_t profile) {
    model.storedProfiles = {1, 2};
    model.activeProfile = profile;
    return model;
}

// The keyboard with its first macro key switching profiles (the factory action of every
// profile), and profiles 1 and 2 stored, the given one active and the other at 1000 Hz.
inline RazerEmulator::Model withProfileKey(RazerEmulator::Model model, std::uint8_t active) {
    model = withActiveProfile(std::move(model), active);
    model.profileHertz = {{active == 1 ? 2 : 1, 1000}};
    for (auto& [id, action] : model.buttons)
        if (id == 0xD6) action = ButtonAction::profile();
    return model;
}

// Another unit of the model, with memory of its own: the actions of buttons 4 and 5 swapped, the
// high-frequency rate at 1000 Hz, analog keys actuating at 3 mm with rapid trigger on at 0.7 mm.
inline RazerEmulator::Model anotherUnit(RazerEmulator::Model model) {
    const auto action = [&model](std::uint8_t id) {
        for (const auto& [button, assigned] : model.buttons)
            if (button == id) return assigned;
        return ButtonAction::disabled();
    };
    const ButtonAction fourth = action(4);
    const ButtonAction fifth = action(5);
    for (auto& [id, assigned] : model.buttons)
        if (id == 4 || id == 5) assigned = id == 4 ? fifth : fourth;
    model.pollingHertz = 1000;
    model.actuationTenths = 30;
    model.isRapidTriggerOn = true;
    model.rapidTriggerTenths = 7;
    return model;
}

// The model without the given commands, which it then answers as unknown.
inline RazerEmulator::Model without(RazerEmulator::Model model,
                                    std::initializer_list<RazerEmulator::CommandID> commands) {
    for (const auto& command : commands)
        model.commands.erase(command);
    return model;
}

// The start of the names of the emulated Naga's files in the originals folder.
inline const std::string nagaFilePrefix = "razer-1532-PM2313H12345678-";

}  // namespace cobaltine::razer::testing
