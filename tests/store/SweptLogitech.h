#pragma once
// A Logitech mouse behind its receiver for the probe stop sweeps (ProbeSweep.h): its emulator's
// firmware and memory arranged before the mouse object opens it, every report gated; its hand
// presses the mouse's own buttons that pick its stage or its profile.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::testing {

// Where a profile's button bindings lie in its sector, four bytes each; a binding of kind 0x90
// runs the function its second byte names.
inline constexpr std::size_t firstBinding = 48;
inline constexpr std::size_t bindingsEnd = 160;
// The functions that pick what the mouse runs: DPI up, down and cycle, profile next, previous
// and cycle.
inline const std::set<std::uint8_t> picksOnMouse{0x03, 0x04, 0x05, 0x08, 0x09, 0x0A};

// `isCabled`: the mouse on its own cable, answering at the receiver's index itself.
inline SweptUnit sweptLogitech(
    std::shared_ptr<RequestGate> gate,
    const std::function<void(logitech::LogitechEmulator&, std::uint8_t index)>& arrange,
    bool isCabled = false) {
    using logitech::LogitechEmulator;
    // A mouse on its cable answers at index 0xFF, where a receiver answers for itself.
    const std::uint8_t index = isCabled ? 0xFF : 1;
    LogitechEmulator::Model mouse;
    mouse.features.push_back(LogitechEmulator::extendedReportRateID);
    if (isCabled) {
        mouse.transports = 0x0C;
        mouse.models = {0xC54D, 0xC09B, 0};
    }
    SweptUnit unit;
    auto emulator = std::make_shared<LogitechEmulator>(
        isCabled ? LogitechEmulator::Mode::direct : LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{index, mouse}});
    arrange(*emulator, index);
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<logitech::LogitechMouse>(
        std::make_shared<GatedReports>(emulator, std::move(gate)),
        std::make_shared<OriginalFiles>(unit.originals->store()), clock);
    // Every sector, the settings in effect, the mode, the running profile and stage, the sensor's
    // host-mode DPI and the rate.
    unit.memory = [emulator, index] {
        const LogitechEmulator::Model model = *emulator->model(index);
        SweptMemory memory;
        for (const auto& [address, bytes] : model.memory)
            memory[fmt::format("sector {:04x}", address)] = bytes;
        memory["in effect"] = model.inEffect;
        memory["onboard"] = {static_cast<std::uint8_t>(model.isOnboard)};
        memory["profile"] = {model.activeProfile[0], model.activeProfile[1]};
        memory["stage"] = {model.activeStage};
        memory["sensor"] = {static_cast<std::uint8_t>(model.sensorX >> 8),
                            static_cast<std::uint8_t>(model.sensorX & 0xFF),
                            static_cast<std::uint8_t>(model.sensorY >> 8),
                            static_cast<std::uint8_t>(model.sensorY & 0xFF)};
        memory["rate"] = {model.rateIndex, model.interval};
        return memory;
    };
    // Every button whose binding in the settings in effect moves the stage (DPI up, down or
    // cycle) or the profile (next, previous or cycle).
    const Bytes inEffect = emulator->model(index)->inEffect;
    for (std::size_t button = 0; firstBinding + 4 * button + 3 < bindingsEnd &&
                                 firstBinding + 4 * button + 1 < inEffect.size();
         ++button) {
        const std::size_t at = firstBinding + 4 * button;
        if (inEffect[at] == 0x90 && picksOnMouse.contains(inEffect[at + 1]))
            unit.hand.push_back([emulator, index, button] { emulator->press(index, button); });
    }
    return unit;
}

// The button (from 0) this Logitech mouse's profiles bind to a profile cycle, beside the standard
// profile's DPI cycle on button 5.
inline constexpr std::size_t logitechProfileButton = 6;

// A Logitech mouse behind its receiver whose profiles 1 and 2 (400 DPI running, and 1600 DPI as
// it starts) each cycle the profiles on their seventh button: its hand presses the DPI cycle and
// the profile cycle.
inline SweptUnit profileCyclingLogitech(std::shared_ptr<RequestGate> gate) {
    return sweptLogitech(std::move(gate),
                         [](logitech::LogitechEmulator& mouse, std::uint8_t index) {
                             auto model = *mouse.model(index);
                             for (const std::uint16_t sector : {0x0001, 0x0002}) {
                                 Bytes& bytes = model.memory.at(sector);
                                 const std::size_t at = firstBinding + 4 * logitechProfileButton;
                                 bytes[at] = 0x90;
                                 bytes[at + 1] = 0x0A;
                                 bytes[at + 2] = 0x00;
                                 bytes[at + 3] = 0x00;
                                 logitech::LogitechEmulator::seal(bytes);
                             }
                             mouse.setModel(index, std::move(model));
                         });
}

}  // namespace cobaltine::testing
