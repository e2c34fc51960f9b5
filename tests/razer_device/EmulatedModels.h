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
