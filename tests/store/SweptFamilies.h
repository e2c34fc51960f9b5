#pragma once
// The families of the probe stop sweeps (ProbeSweep.h) with a Razer mouse on its cable, a Corsair
// mouse, a VIA keyboard and Logitech mice: one definition for the tests and the press sweep.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "emulators/razer/RazerEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/files/OriginalFiles.h"
#include "razer_device/Channel.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptLogitech.h"
#include "tests/support/FakeClock.h"
#include "tests/via_device/ViaBench.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::testing {

// A stage or profile action: what a press of it picks is the user's.
inline bool picksOnDevice(const razer::ButtonAction& action) {
    using Case = razer::ButtonAction::Case;
    switch (action.kind()) {
        case Case::dpiUp:
        case Case::dpiDown:
        case Case::dpiCycle:
        case Case::profile:
        case Case::profileSelect:
            return true;
        default:
            return false;
    }
}

inline SweptUnit razerUnit(const razer::RazerEmulator::Model& model,
                           std::shared_ptr<RequestGate> gate,
                           const std::function<void(razer::RazerEmulator&)>& arrange = {}) {
    SweptUnit unit;
    auto emulator = std::make_shared<razer::RazerEmulator>(model);
    if (arrange) arrange(*emulator);
    unit.peripheral = std::make_shared<razer::Channel>(
        std::make_shared<GatedControl>(emulator, std::move(gate)), model.productID, model.name,
        std::make_shared<OriginalFiles>(unit.originals->store()), [](Seconds) {});
    // Every value a read returns: the settings in effect and those of each stored profile, the
    // active profile and stage among them. A reply's arguments are padded with zeros, so trailing
    // zeros of a value (kept as the write that set it sent them) tell nothing.
    unit.memory = [emulator] {
        SweptMemory memory;
        for (const auto& [key, value] : emulator->contents()) {
            Bytes shown = value;
            while (!shown.empty() && shown.back() == 0)
                shown.pop_back();
            memory[sweptHex(key)] = shown;
        }
        return memory;
    };
    // Every button whose action picks the stage or the profile.
    for (const auto& [id, action] : model.buttons)
        if (picksOnDevice(action))
            unit.hand.push_back([emulator, id = id] { emulator->press(id); });
    return unit;
}

// A Naga V3 Pro on its cable holding profiles 1 and 2, profile 1 active running 1200 DPI off its
// 1600 stage (the probe's stages write moves that DPI) and profile 2 at its first stage. Its
// profile button pressed during the inputs probe, while the probe's second read was under way, used
// to leave the assignments locked as a side effect: the read named profile 1 and showed profile 2's
// assignments. `secondDPI`: profile 2 runs that DPI (off its stage) instead. `model`: the Naga
// behind its receiver instead. `secondStage`: profile 2 is at that stage (from 0) instead of its
// first.
inline SweptUnit twoProfileNagaUnit(
    std::shared_ptr<RequestGate> gate, std::optional<std::uint16_t> secondDPI = std::nullopt,
    razer::RazerEmulator::Model model = razer::RazerEmulator::Model::nagaV3ProWired(),
    std::size_t secondStage = 0) {
    model.storedProfiles = {1, 2};
    model.dpi = 1200;
    model.verticalDPI = 1200;
    SweptUnit unit = razerUnit(model, std::move(gate), [secondDPI, secondStage](
                                                           razer::RazerEmulator& emulator) {
        // The store, the active stage's id, the count, then 7 bytes a stage: its id first.
        constexpr std::size_t firstStage = 3;
        constexpr std::size_t stageLength = 7;
        auto stages = emulator.stored(razer::RazerEmulator::Setting::dpiStages, {2});
        const std::size_t stage = firstStage + stageLength * secondStage;
        if (!stages || stages->size() <= stage) return;
        (*stages)[1] = (*stages)[stage];
        stages->resize(0x26, 0);
        const auto write = razer::WriteCommand::write(0x04, 0x06, 0x26, *stages, true);
        if (emulator.send(write.request(0x1F, 2).bytes())) (void)emulator.receive();
        if (!secondDPI) return;
        const auto high = static_cast<std::uint8_t>(*secondDPI >> 8);
        const auto low = static_cast<std::uint8_t>(*secondDPI & 0xFF);
        const auto dpi =
            razer::WriteCommand::write(0x04, 0x05, 0x07, {0x00, high, low, high, low, 0, 0}, true);
        if (emulator.send(dpi.request(0x1F, 2).bytes())) (void)emulator.receive();
    });
    return unit;
}

// The Naga holding two profiles, profile 2 at its 800 stage running 900 DPI off it as profile 1
// runs 1200 off its 1600 one.
inline SweptUnit secondOffStageNagaUnit(std::shared_ptr<RequestGate> gate) {
    return twoProfileNagaUnit(std::move(gate), 900, razer::RazerEmulator::Model::nagaV3ProWired(),
                              1);
}

inline SweptUnit logitechUnit(bool readsStage, std::shared_ptr<RequestGate> gate) {
    return sweptLogitech(std::move(gate),
                         [readsStage](logitech::LogitechEmulator& mouse, std::uint8_t index) {
                             auto model = *mouse.model(index);
                             model.readsStage = readsStage;
                             mouse.setModel(index, std::move(model));
                         });
}

inline SweptUnit viaUnit(std::shared_ptr<RequestGate> gate) {
    SweptUnit unit;
    const ViaBench bench(via::ViaEmulator::Model::b1ProReceiver());
    auto emulator = bench.emulator;
    unit.peripheral = std::make_shared<via::ViaKeyboard>(
        std::make_shared<GatedReports>(emulator, std::move(gate)), viaCandidate(emulator->model()),
        std::make_shared<OriginalFiles>(unit.originals->store()), bench.clock);
    unit.memory = [emulator] {
        const auto [press, release] = emulator->debounce();
        return SweptMemory{{"keymap", emulator->keymap()},
                           {"sleep", emulator->sleepRecord()},
                           {"debounce", {press, release}}};
    };
    return unit;
}

inline const std::vector<SweptFamily>& sweptFamilies() {
    static const std::vector<SweptFamily> families{
        {"a Razer Naga V3 Pro on its cable holding two profiles",
         [](std::shared_ptr<RequestGate> gate) { return twoProfileNagaUnit(std::move(gate)); }},
        {"a lit Razer mouse whose wheel zone answers its writes as an unknown command",
         [](std::shared_ptr<RequestGate> gate) {
             auto model = razer::RazerEmulator::Model::litMouse();
             model.lights[1].takesWrites = false;
             return razerUnit(model, std::move(gate));
         }},
        // The stages' rewrite would make the mouse run its active stage's DPI, which no reading
        // shows: neither the stages nor the profile is written.
        {"a Razer Naga V3 Pro on its cable running 1200 DPI off its 1600 stage, whose firmware "
         "answers the DPI read as an unknown command",
         [](std::shared_ptr<RequestGate> gate) {
             auto model = razer::RazerEmulator::Model::nagaV3ProWired();
             model.dpi = 1200;
             model.verticalDPI = 1200;
             model.commands.erase({0x04, 0x85});
             return razerUnit(model, std::move(gate));
         }},
        {"a Corsair mouse behind its receiver",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptCorsair(corsair::CorsairPresets::receiver(), std::move(gate));
         }},
        {"a Keychron keyboard through its receiver", viaUnit},
        {"a Logitech mouse behind its receiver",
         [](std::shared_ptr<RequestGate> gate) { return logitechUnit(true, std::move(gate)); }},
        {"a Logitech mouse whose firmware refuses the read of its running stage",
         [](std::shared_ptr<RequestGate> gate) { return logitechUnit(false, std::move(gate)); }},
        {"a Razer Naga V3 Pro on its cable running 1200 DPI off its 1600 stage",
         [](std::shared_ptr<RequestGate> gate) {
             auto model = razer::RazerEmulator::Model::nagaV3ProWired();
             model.dpi = 1200;
             model.verticalDPI = 1200;
             return razerUnit(model, std::move(gate));
         }},
    };
    return families;
}

}  // namespace cobaltine::testing
