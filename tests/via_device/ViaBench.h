#pragma once
// ViaBench: a VIA keyboard emulator and the clock its silent requests wait out, for the driver
// tests: a receive the emulator has no answer for moves the fake clock by the whole wait.
#include <memory>
#include <string>

#include "emulators/via/ViaEmulator.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/ReadingNotes.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::testing {

struct ViaBench {
    explicit ViaBench(via::ViaEmulator::Model model = via::ViaEmulator::Model::b1ProWired())
        : emulator(std::make_shared<via::ViaEmulator>(std::move(model))) {
        emulator->setElapse([clock = clock](Seconds span) { clock->advance(span); });
    }

    // The seconds the clock moved since the bench was made.
    [[nodiscard]] double waited() const {
        return std::chrono::duration<double>(clock->now() - start).count();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<via::ViaEmulator> emulator;
    MonotonicClock::TimePoint start = clock->now();
};

// The candidate a source lists for the emulator.
inline DeviceCandidate viaCandidate(const via::ViaEmulator::Model& model) {
    return DeviceCandidate{.id = 1,
                           .source = "keychron",
                           .location = 0x0015'1000,
                           .slot = std::nullopt,
                           .vendorID = model.vendorID,
                           .productID = model.productID,
                           .name = model.name,
                           .manufacturer = "Keychron",
                           .serialNumber = model.serialNumber};
}

// Whether a reading note carries the label.
inline bool hasNote(const ReadingNotes& readings, const std::string& label) {
    for (const std::string& line : readings.lines())
        if (line.find(" -> " + label) != std::string::npos) return true;
    return false;
}

}  // namespace cobaltine::testing
