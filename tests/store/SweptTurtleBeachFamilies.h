#pragma once
// The families of the probe stop sweeps (ProbeSweep.h) with a Turtle Beach or ROCCAT mouse: one
// definition for the tests and the press sweep.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "emulators/turtle_beach/BurstAirEmulator.h"
#include "emulators/turtle_beach/Kone2Emulator.h"
#include "emulators/turtle_beach/KoneAirEmulator.h"
#include "emulators/turtle_beach/Swarm2Emulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/support/FakeClock.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/Swarm2Timer.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/BurstAir.h"
#include "turtle_beach_device/protocol/Kone2.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::testing {

namespace BurstAir = turtlebeach::BurstAir;
using turtlebeach::BurstAirEmulator;
using turtlebeach::BurstAirMouse;
namespace Kone2 = turtlebeach::Kone2;
using turtlebeach::Kone2Emulator;
using turtlebeach::Kone2Mouse;
using turtlebeach::KoneAirEmulator;
namespace Swarm2 = turtlebeach::Swarm2;
using turtlebeach::Swarm2Emulator;
using turtlebeach::Swarm2Link;
using turtlebeach::Swarm2Mouse;
using turtlebeach::Swarm2Timer;
using turtlebeach::TurtleBeachMouse;

// `connection`: how the mouse is joined (behind its receiver unless told).
inline SweptUnit burstAirUnit(
    std::shared_ptr<RequestGate> gate,
    BurstAirEmulator::Connection connection = BurstAirEmulator::Connection::receiver) {
    SweptUnit unit;
    auto emulator = std::make_shared<BurstAirEmulator>(connection);
    auto clock = std::make_shared<FakeClock>();
    auto exchange = std::make_shared<FeatureExchange>(
        std::make_shared<GatedFeatures>(emulator, std::move(gate), false), BurstAir::format());
    unit.peripheral = std::make_shared<BurstAirMouse>(
        exchange, emulator->productID(), "Turtle Beach Burst II Air",
        std::make_shared<OriginalFiles>(unit.originals->store()),
        [clock](Seconds span) { clock->advance(span); }, clock);
    // Every block of every profile: the active profile, each profile's sensor block (its stages
    // and running stage among them), its buttons, and the global blocks.
    unit.memory = [emulator] {
        SweptMemory memory;
        for (int number = 0; number < 0x10; ++number)
            for (int profile = 0; profile < BurstAirEmulator::profileCount; ++profile)
                for (int sub = 0; sub < 2; ++sub) {
                    Bytes bytes = emulator->block(static_cast<std::uint8_t>(number),
                                                  static_cast<std::uint8_t>(profile),
                                                  static_cast<std::uint8_t>(sub));
                    if (!bytes.empty())
                        memory[fmt::format("block {:02x}.{}.{}", number, profile, sub)] =
                            std::move(bytes);
                }
        return memory;
    };
    // Its DPI button: the active profile's running stage moves on.
    unit.hand.push_back([emulator] { emulator->pressDPIButton(); });
    return unit;
}

// `isProfilePicked`: its hand picks the next profile on the mouse, as the mouse's software does.
// `isCabled`: the mouse on its cable instead of behind its receiver.
inline SweptUnit swarm2Unit(std::shared_ptr<RequestGate> gate, bool isProfilePicked = false,
                            bool isCabled = false) {
    SweptUnit unit;
    auto emulator = Swarm2Emulator::make(isCabled ? Swarm2Emulator::Connection::cable
                                                  : Swarm2Emulator::Connection::receiver);
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    // Its idle session closes on real time, as a minute after the probes: never within a run.
    auto timer = std::make_shared<Swarm2Timer>();
    auto exchange = std::make_shared<FeatureExchange>(
        std::make_shared<GatedFeatures>(emulator, std::move(gate), false), Swarm2::format(),
        emulator->events(), FeatureExchange::Requirement{}, clock);
    unit.peripheral = std::make_shared<Swarm2Mouse>(
        exchange, !isCabled, emulator->productID(), "Turtle Beach Burst II Pro", "",
        std::make_shared<OriginalFiles>(unit.originals->store()),
        [clock](Seconds span) { clock->advance(span); }, clock,
        [timer](Seconds after, Swarm2Link::Job job) { timer->schedule(after, std::move(job)); });
    // Every profile's sensor block (its stages, running stage, rate and angle), button and layer
    // tables, the running profile, the profile count and power saving, idle time and debounce.
    unit.memory = [emulator, timer] {
        SweptMemory memory;
        for (int p = 0; p < Swarm2Emulator::profileLimit; ++p) {
            memory[fmt::format("sensor {}", p)] = emulator->sensorBlock(p);
            memory[fmt::format("buttons {}", p)] = emulator->table(p, false);
            memory[fmt::format("layer {}", p)] = emulator->table(p, true);
        }
        memory["profiles"] = {static_cast<std::uint8_t>(emulator->activeProfile()),
                              static_cast<std::uint8_t>(emulator->profileCount()),
                              static_cast<std::uint8_t>(emulator->saving())};
        memory["idle"] = {static_cast<std::uint8_t>(emulator->idleMinutes())};
        const auto [first, second] = emulator->debounce();
        memory["debounce"] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
        return memory;
    };
    if (isProfilePicked)
        unit.hand.push_back([emulator] {
            const int count = emulator->profileCount();
            emulator->setProfiles((emulator->activeProfile() + 1) % count, count,
                                  emulator->saving() ? 0x1 : 0x0);
        });
    return unit;
}

// `isDPIPressed`: its hand presses its DPI button too.
inline SweptUnit kone2Unit(std::shared_ptr<RequestGate> gate, bool isDPIPressed = false) {
    SweptUnit unit;
    auto emulator = std::make_shared<Kone2Emulator>();
    auto exchange = std::make_shared<FeatureExchange>(
        std::make_shared<GatedFeatures>(emulator, std::move(gate), false), Kone2::format());
    unit.peripheral = std::make_shared<Kone2Mouse>(
        exchange, Kone2Emulator::productID, "ROCCAT Kone II", "K2A0017342",
        std::make_shared<OriginalFiles>(unit.originals->store()), [](Seconds) {});
    // Every profile's settings and buttons blocks, the global block, the running profile and the
    // settings the mouse runs with (its running stage and DPI among them).
    unit.memory = [emulator] {
        SweptMemory memory;
        for (int p = 0; p < Kone2Emulator::profileCount; ++p) {
            memory[fmt::format("settings {}", p)] = emulator->settings(p);
            memory[fmt::format("buttons {}", p)] = emulator->buttons(p);
        }
        memory["global"] = emulator->global();
        memory["active"] = {static_cast<std::uint8_t>(emulator->activeProfile())};
        memory["running"] = emulator->effective();
        return memory;
    };
    // Its profile button: the mouse runs the next profile. Its DPI button only where asked (the
    // exhaustive press sweep, which tells those points): a press while a write of the active
    // profile's settings block is on its way (its select or the block) moves the stage the mouse
    // stores and runs, and the write then stores the stage read before the press. The mouse runs
    // the pressed stage until the profile is next activated, while its memory holds the stage as
    // before the press; no read shows the stage it runs, so neither a driver nor a press
    // overtaken by the held write can tell. The spread of press points happens to miss those
    // writes, so a pass with the button pressed there would prove nothing.
    unit.hand.push_back([emulator] { emulator->pressProfileButton(); });
    if (isDPIPressed) unit.hand.push_back([emulator] { emulator->pressDPIButton(); });
    return unit;
}

// `isWireless`: behind its receiver, else on its cable.
inline SweptUnit koneAirUnit(std::shared_ptr<RequestGate> gate, bool isWireless = true) {
    SweptUnit unit;
    KoneAirEmulator::Model model;
    model.isWireless = isWireless;
    auto emulator = std::make_shared<KoneAirEmulator>(model);
    auto clock = std::make_shared<FakeClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    unit.peripheral = std::make_shared<TurtleBeachMouse>(
        std::make_shared<GatedReports>(emulator, std::move(gate)), "ROCCAT Kone Pro Air",
        model.serialNumber, std::make_shared<OriginalFiles>(unit.originals->store()),
        [clock](Seconds span) { clock->advance(span); }, clock);
    // Every slot (its table entry and the five blocks of its profile record, the stages and
    // running stage among them), the selected and the active profile, and power saving.
    unit.memory = [emulator] {
        SweptMemory memory;
        for (int n = 1; n <= KoneAirEmulator::slotCount; ++n)
            memory[fmt::format("slot {}", n)] = emulator->slot(n);
        memory["selected"] = {static_cast<std::uint8_t>(emulator->selected())};
        memory["active"] = {static_cast<std::uint8_t>(emulator->active())};
        memory["saving"] = {static_cast<std::uint8_t>(emulator->isSaving())};
        return memory;
    };
    // Its DPI button: the active profile's stage moves on to its next stage that is on.
    unit.hand.push_back([emulator] { emulator->pressDPIButton(); });
    return unit;
}

inline const std::vector<SweptFamily>& turtleBeachFamilies() {
    static const std::vector<SweptFamily> families{
        {"a Turtle Beach Burst II Air behind its receiver",
         [](std::shared_ptr<RequestGate> gate) { return burstAirUnit(std::move(gate)); }},
        {"a Turtle Beach Burst II Pro behind its receiver",
         [](std::shared_ptr<RequestGate> gate) { return swarm2Unit(std::move(gate)); }},
        {"a ROCCAT Kone II",
         [](std::shared_ptr<RequestGate> gate) { return kone2Unit(std::move(gate)); }},
        {"a ROCCAT Kone Pro Air behind its receiver",
         [](std::shared_ptr<RequestGate> gate) { return koneAirUnit(std::move(gate)); }},
    };
    return families;
}

}  // namespace cobaltine::testing
