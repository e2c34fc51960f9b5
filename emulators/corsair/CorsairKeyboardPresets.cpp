// Keyboard presets whose profiles hold the keys of the model's own drawing.
#include <algorithm>

#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/CorsairKeyboards.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair::CorsairPresets {

namespace {

constexpr std::uint16_t keyboardLayoutID = 0x0041;
constexpr std::uint32_t isoLayout = 2;
// Profile file offsets of the assignments and keys file ids.
constexpr std::size_t keyboardAssignmentsOffset = 6;
constexpr std::size_t keyboardKeysOffset = 14;

// A keys file with one slot per key index up to the drawing's highest; the drawn keys present
// and keeping their own function, every other slot empty.
Bytes drawnKeysFile(const KeyboardArrangement& drawing) {
    const auto slots = drawing.slots();
    const int highest = slots.empty() ? 0 : *std::max_element(slots.begin(), slots.end());
    Bytes keys(2 + static_cast<std::size_t>(highest) + 1, 0);
    for (const int slot : slots)
        keys[2 + static_cast<std::size_t>(slot)] = 0x01;
    return keys;
}

// Gives every factory profile's keys file the drawing's keys; with `unassigned`, the profiles
// name no assignments file and their action and assignments files are gone.
void drawKeys(BragiEmulator::Config& config, const KeyboardArrangement& drawing, bool unassigned) {
    for (int index = 0; index < factoryProfiles; ++index) {
        const auto profile = static_cast<std::uint16_t>(
            CorsairFactoryFiles::firstProfileFile + index * CorsairFactoryFiles::filesPerProfile);
        Bytes& file = config.files.at(profile);
        const auto keys = BragiProfile::part(keyboardKeysOffset, file);
        if (keys) config.files[*keys] = drawnKeysFile(drawing);
        if (!unassigned) continue;
        if (const auto assignments = BragiProfile::part(keyboardAssignmentsOffset, file)) {
            for (const std::uint16_t action : BragiProfile::actions(config.files.at(*assignments)))
                config.files.erase(action);
            config.files.erase(*assignments);
        }
        file = BragiProfile::linking(0, keyboardAssignmentsOffset, file);
    }
}

}  // namespace

BragiEmulator::Config k65Plus(bool isWired) {
    auto config = model(0x2B11, isWired);
    config.peripheral[keyboardLayoutID] = isoLayout;
    drawKeys(config, CorsairKeyboards::k65PlusUK(), true);
    return config;
}

BragiEmulator::Config clipperKeyboard() {
    auto config = model(0x2B31, true);
    drawKeys(config, CorsairKeyboards::clipperMini60ISO(), false);
    return config;
}

}  // namespace cobaltine::corsair::CorsairPresets
