#pragma once
// The families the press sweep (scripts/sweep probes) adds to those of the store's sweep tests:
// each configuration an emulator can take that changes which requests a probe makes (one or two
// stored profiles, stages kept in each profile or live, on the cable or behind the receiver).
#include <memory>
#include <utility>
#include <vector>

#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/razer/RazerEmulator.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptLogitech.h"
#include "tests/store/SweptTurtleBeachFamilies.h"

namespace cobaltine::testing {

// The Corsair mouse of `storedStages()` behind its receiver.
inline corsair::BragiEmulator::Config storedStagesByReceiver() {
    auto config = corsair::CorsairPresets::storedStages();
    config.isWired = false;
    config.productID = corsair::CorsairPresets::receiverProduct;
    // The receiver's vendor and product (properties 0x11, 0x12); the mouse discharging (0x10).
    config.receiver[0x0011] = 0x1B1C;
    config.receiver[0x0012] = corsair::CorsairPresets::receiverProduct;
    config.peripheral[0x0010] = 2;
    return config;
}

// The Corsair mouse of `storedStages()` keeping only its first profile.
inline corsair::BragiEmulator::Config storedStagesOneProfile() {
    using namespace corsair::CorsairPresets;
    auto config = storedStages();
    config.files.erase(secondProfileFile);
    config.files.erase(secondPropertiesFile);
    config.files[profileListFile] = corsair::CorsairFactoryFiles::profileList({firstProfileFile});
    config.peripheral.erase(0x0050);
    return config;
}

inline const std::vector<SweptFamily>& configuredFamilies() {
    static const std::vector<SweptFamily> families{
        {"a Corsair mouse keeping its stages in its profiles",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptCorsair(corsair::CorsairPresets::storedStages(), std::move(gate));
         }},
        {"a Corsair mouse keeping its stages in its two profiles, behind its receiver",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptCorsair(storedStagesByReceiver(), std::move(gate));
         }},
        {"a Corsair mouse keeping its stages in its one profile",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptCorsair(storedStagesOneProfile(), std::move(gate));
         }},
        {"a Corsair mouse on its cable with live stages",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptCorsair(corsair::CorsairPresets::liveStages(), std::move(gate));
         }},
        {"a Razer Naga V3 Pro on its cable holding two profiles, the second running 900 DPI off "
         "its 400 stage",
         [](std::shared_ptr<RequestGate> gate) {
             return twoProfileNagaUnit(std::move(gate), 900);
         }},
        {"a Razer Naga V3 Pro on its cable holding two profiles, the second running 900 DPI off "
         "its 800 stage",
         secondOffStageNagaUnit},
        {"a Razer Naga V3 Pro behind its receiver holding two profiles",
         [](std::shared_ptr<RequestGate> gate) {
             return twoProfileNagaUnit(std::move(gate), std::nullopt,
                                       razer::RazerEmulator::Model::nagaV3ProReceiver());
         }},
        {"a Logitech mouse with a profile cycle button", profileCyclingLogitech},
        {"a Logitech mouse on its cable",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptLogitech(
                 std::move(gate), [](logitech::LogitechEmulator&, std::uint8_t) {}, true);
         }},
        {"a Turtle Beach Burst II Pro behind its receiver, its profile picked",
         [](std::shared_ptr<RequestGate> gate) { return swarm2Unit(std::move(gate), true); }},
        {"a Turtle Beach Burst II Pro on its cable, its profile picked",
         [](std::shared_ptr<RequestGate> gate) { return swarm2Unit(std::move(gate), true, true); }},
        {"a Turtle Beach Burst II Air on its cable",
         [](std::shared_ptr<RequestGate> gate) {
             return burstAirUnit(std::move(gate), turtlebeach::BurstAirEmulator::Connection::cable);
         }},
        {"a ROCCAT Kone Pro Air on its cable",
         [](std::shared_ptr<RequestGate> gate) { return koneAirUnit(std::move(gate), false); }},
    };
    return families;
}

}  // namespace cobaltine::testing
