// Keyboard presets whose profiles hold the keys of the model's own drawing.
#include <algorithm>

#include "corsair_device/files/CorsairKeyboards.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair::CorsairPresets {

namespace {

constexpr std::uint16_t keyboardLayoutID = 0x0041;
constexpr std::uint32_t isoLayout = 2;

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

// Gives each of the `profiles` factory profiles' keys file the drawing's keys; with
// `unassigned`, the profiles name no assignments file and their action and assignments files
// are gone.
void drawKeys(BragiEmulator::Config& config, const KeyboardArrangement& drawing, bool unassigned,
              int profiles = factoryProfiles) {
    using namespace CorsairFactoryFiles;
    for (int index = 0; index < profiles; ++index) {
        const auto profile = static_cast<std::uint16_t>(firstProfileFile + index * filesPerProfile);
        config.files[static_cast<std::uint16_t>(profile + keysPart)] = drawnKeysFile(drawing);
        if (!unassigned) continue;
        config.files.erase(static_cast<std::uint16_t>(profile + actionPart));
        config.files.erase(static_cast<std::uint16_t>(profile + assignmentsPart));
        config.files[profile] = linking(config.files.at(profile), assignmentsOffset, 0);
    }
}

}  // namespace

BragiEmulator::Config k65Plus(bool isWired) {
    auto config = model(0x2B11, isWired);
    config.peripheral[keyboardLayoutID] = isoLayout;
    drawKeys(config, CorsairKeyboards::k65PlusUK(), true);
    return config;
}

BragiEmulator::Config clipperKeyboard(int profiles) {
    constexpr int clipper = 0x2B31;
    auto config = model(clipper, true);
    if (profiles != factoryProfiles)
        config.files = CorsairFactoryFiles::files(clipper, profiles, serialOf(clipper));
    drawKeys(config, CorsairKeyboards::clipperMini60ISO(), false, profiles);
    return config;
}

BragiEmulator::Config unassignedClipper() {
    auto config = model(0x2B31, true);
    drawKeys(config, CorsairKeyboards::clipperMini60ISO(), true);
    return config;
}

}  // namespace cobaltine::corsair::CorsairPresets
