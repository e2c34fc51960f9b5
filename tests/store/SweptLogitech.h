#pragma once
// A Logitech mouse behind its receiver for the probe stop sweeps (ProbeSweep.h): its emulator's
// firmware and memory arranged before the mouse object opens it, every report gated.
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::testing {

inline SweptUnit sweptLogitech(
    std::shared_ptr<RequestGate> gate,
    const std::function<void(logitech::LogitechEmulator&, std::uint8_t index)>& arrange) {
    using logitech::LogitechEmulator;
    LogitechEmulator::Model mouse;
    mouse.features.push_back(LogitechEmulator::extendedReportRateID);
    SweptUnit unit;
    auto emulator = std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, mouse}});
    arrange(*emulator, 1);
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<logitech::LogitechMouse>(
        std::make_shared<GatedReports>(emulator, std::move(gate)),
        std::make_shared<OriginalFiles>(unit.originals->store()), clock);
    // Every sector, the settings in effect, the mode, the running profile and stage, the sensor's
    // host-mode DPI and the rate.
    unit.memory = [emulator] {
        const LogitechEmulator::Model model = *emulator->model(1);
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
    return unit;
}

}  // namespace cobaltine::testing
