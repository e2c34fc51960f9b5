// The store's probes of a first start against the emulated Razer, Corsair, VIA and Logitech
// devices, stopped at every request they send (ProbeSweep.h).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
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

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// A stage or profile action: what a press of it picks is the user's.
bool picksOnDevice(const razer::ButtonAction& action) {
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

SweptUnit razerUnit(const razer::RazerEmulator::Model& model, std::shared_ptr<RequestGate> gate,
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
// 1600 stage (the probe's stages write moves that DPI) and profile 2 at its first stage. Its profile button pressed during the inputs probe, while the
// probe's second read was under way, used to leave the assignments locked as a side effect: the
// read named profile 1 and showed profile 2's assignments.
SweptUnit twoProfileNagaUnit(std::shared_ptr<RequestGate> gate) {
    auto model = razer::RazerEmulator::Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    model.dpi = 1200;
    model.verticalDPI = 1200;
    SweptUnit unit = razerUnit(model, std::move(gate), [](razer::RazerEmulator& emulator) {
        auto stages = emulator.stored(razer::RazerEmulator::Setting::dpiStages, {2});
        if (!stages || stages->size() < 4) return;
        (*stages)[1] = (*stages)[3];
        stages->resize(0x26, 0);
        const auto write = razer::WriteCommand::write(0x04, 0x06, 0x26, *stages, true);
        if (emulator.send(write.request(0x1F, 2).bytes())) (void)emulator.receive();
    });
    return unit;
}

SweptUnit logitechUnit(bool readsStage, std::shared_ptr<RequestGate> gate) {
    return sweptLogitech(std::move(gate),
                         [readsStage](logitech::LogitechEmulator& mouse, std::uint8_t index) {
                             auto model = *mouse.model(index);
                             model.readsStage = readsStage;
                             mouse.setModel(index, std::move(model));
                         });
}

SweptUnit viaUnit(std::shared_ptr<RequestGate> gate) {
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

const std::vector<SweptFamily>& sweptFamilies() {
    static const std::vector<SweptFamily> families{
        {"a Razer Naga V3 Pro on its cable holding two profiles", twoProfileNagaUnit},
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

// The families whose hand presses at every request: the Naga holding two profiles and the one
// holding its only profile, each running a DPI off its stages, whose probes write the stages
// (which move the DPI) and activate the running profile. The second one's probes are stopped as
// the first one's are: its sweep is of the presses alone.
bool isPressedEveryRequest(std::size_t family) {
    return family == 0 || family == 7;
}
bool isStopSwept(std::size_t family) {
    return family != 7;
}

class DeviceStoreProbeStops
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

}  // namespace

// A probe stopped at any request ends as it would unstopped: it reads the state once more and
// puts back what its write changed, whatever the answer of the write (a zone refused as an
// unknown command after the one before it was written included); and no probe writes what its
// driver cannot read back (the sensor's DPI and the running stage of a Logitech mouse that does
// not tell its stage, the running DPI of a Razer mouse whose firmware does not answer its read).
// The Logitech mouse used to be left at 800 DPI on its sensor (from 1600) and on its default
// stage, with no notice; the Razer mouse at its 1600 DPI stage (from 1200). The Razer mice's own
// DPI and profile buttons (the Naga's among them, holding two profiles), and the Corsair mouse's
// profile button, are pressed at a spread of the requests (ProbeSweep.h, the hand): what the
// press picks stays, and no setting is locked that the probes leave free without it. A profile
// picked on the Corsair mouse or the Naga while a probe's second read was under way, once that
// read had its running profile, left a read naming the first profile with the other's
// assignments: the probe recorded that as its side effect and locked the setting (the Corsair
// active stage, the Naga's assignments). The Logitech mice's DPI cycle button is pressed too: a
// probe's reload of the profile used to restart it at its default stage and then select the stage
// read before the press, undoing the user's pick (left at stage 0, picked 1, no notice). The two
// Razer Nagas running a DPI off their stages are pressed at every request: the put-back wrote the
// DPI read before the probe under a stage picked meanwhile, the profile picked after the stages
// write kept the DPI that write moved in the first profile, the only profile activated again
// loaded it, and a pick during the activation's reads was recorded unprobed or switched back.
TEST_P(DeviceStoreProbeStops, AFirstStartsProbesLeaveTheDeviceAsItWasWhateverStopsThem) {
    const std::size_t family = std::get<0>(GetParam());
    sweepProbeStops(sweptFamilies()[family], std::get<1>(GetParam()),
                    isPressedEveryRequest(family), isStopSwept(family));
}

INSTANTIATE_TEST_SUITE_P(EachFamily, DeviceStoreProbeStops,
                         ::testing::Combine(::testing::Range<std::size_t>(0,
                                                                          sweptFamilies().size()),
                                            ::testing::Range<std::size_t>(0, sweepParts)));
