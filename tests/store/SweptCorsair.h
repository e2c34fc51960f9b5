#pragma once
// A Corsair mouse for the probe stop sweeps (ProbeSweep.h): its emulator in the configuration
// given, every report gated; its hand presses the mouse's own profile button, and its stage
// button where it keeps a stage for each profile.
#include <cstdint>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::testing {

// The property holding the first profile's stage.
inline constexpr std::uint16_t sweptFirstProfileStage = 0x004F;

inline SweptUnit sweptCorsair(corsair::BragiEmulator::Config config,
                              std::shared_ptr<RequestGate> gate) {
    SweptUnit unit;
    const int length = config.length;
    const bool isReceiver = !config.isWired;
    auto emulator = std::make_shared<corsair::BragiEmulator>(std::move(config));
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<corsair::CorsairPeripheral>(
        std::make_shared<GatedReports>(emulator, std::move(gate)), length, "M", isReceiver, true,
        std::make_shared<OriginalFiles>(unit.originals->store()), "AB12",
        [clock](Seconds span) { clock->advance(span); }, clock);
    // Every file, and every property of the receiver and the peripheral (the running profile,
    // its stage and the DPI among them).
    unit.memory = [emulator] {
        SweptMemory memory;
        for (const auto& [id, bytes] : emulator->files())
            memory[fmt::format("file {:04x}", id)] = bytes;
        for (const std::uint8_t address : {0, 1})
            for (std::uint16_t id = 0; id < 0x200; ++id)
                if (const auto value = emulator->property(address, id))
                    memory[fmt::format("property {}.{:04x}", address, id)] = {
                        static_cast<std::uint8_t>(*value >> 24),
                        static_cast<std::uint8_t>(*value >> 16),
                        static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value)};
        return memory;
    };
    unit.hand.push_back([emulator] { emulator->pressProfileButton(); });
    if (emulator->property(1, sweptFirstProfileStage))
        unit.hand.push_back([emulator] { emulator->pressStageButton(); });
    return unit;
}

}  // namespace cobaltine::testing
