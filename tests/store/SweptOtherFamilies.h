#pragma once
// The families of the probe stop sweeps (ProbeSweep.h) with a LampArray keyboard, a Bose headset,
// a Razer mouse over Bluetooth LE and Logitech mice whose memory or buttons are arranged: one
// definition for the tests and the press sweep.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "bose_device/BoseHeadphones.h"
#include "device_hid/BluetoothSource.h"
#include "device_hid/RFCOMMChannel.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SdpElements.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/bose/BoseHeadsetEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "peripherals/lamparray/LampArray.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_device/RazerCatalog.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/GatedTransports.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/RazerBluetoothPeripheral.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptLogitech.h"

namespace cobaltine::testing {

inline Bytes lampBytes(const std::vector<LampArrayEmulator::Lamp>& lamps) {
    Bytes bytes;
    for (const LampArrayEmulator::Lamp& lamp : lamps)
        bytes.insert(bytes.end(),
                     {lamp.color.red, lamp.color.green, lamp.color.blue, lamp.intensity});
    return bytes;
}

// A LampArray keyboard whose effect the catalogue probes; its feature reads are gated as much as
// its writes.
inline SweptUnit lampArrayUnit(std::shared_ptr<RequestGate> gate, bool isAutonomous) {
    SweptUnit unit;
    auto emulator = std::make_shared<LampArrayEmulator>();
    emulator->setAutonomous(isAutonomous);
    auto made = LampArray::make(std::make_shared<GatedFeatures>(emulator, std::move(gate)),
                                LampArray::Reports::fixed, "Lamps", true, ProductID{0x1209, 0x0001},
                                Connection::wired, true);
    if (made) unit.peripheral = *made;
    // Who runs the lamps, what they show and the updates not yet marked complete.
    unit.memory = [emulator] {
        return SweptMemory{{"autonomous", {static_cast<std::uint8_t>(emulator->isAutonomous())}},
                           {"lamps", lampBytes(emulator->lamps())},
                           {"pending", lampBytes(emulator->pending())}};
    };
    return unit;
}

inline Bytes boseText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A QuietComfort 35 II paired over classic Bluetooth, its serial channel a real stream to the
// emulator on the simulated platform's thread, each request gated as it is written.
inline SweptUnit boseUnit(std::shared_ptr<RequestGate> gate,
                          BoseHeadsetEmulator::State state = {}) {
    constexpr const char* address = "04:52:C7:00:33:44";
    constexpr std::uint8_t channelNumber = 8;
    state.hosts = {{.address = {0x3C, 0x22, 0xFB, 0x10, 0x20, 0x30}, .status = 3, .name = "Desk"},
                   {.address = {0x88, 0x66, 0x5A, 0x01, 0x02, 0x03}, .status = 0, .name = "Phone"}};
    auto headset = std::make_shared<BoseHeadsetEmulator>(state);
    using namespace SdpElements;
    SimulatedClassicPlatform::Device device;
    device.paired = {.address = address,
                     .name = "Bose QC35 II",
                     .classMajor = 4,
                     .classMinor = 6,
                     .isConnected = true};
    device.records = attributeLists({serviceRecord({uuid16(0x1101)}, "SPP", channelNumber),
                                     pnpRecord(1, 0x009E, 0x4020, 0x100)});
    device.peers[channelNumber] = headset;
    auto platform =
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic"));
    platform->add(std::move(device));
    auto channel = RFCOMMChannel::make(platform, address, channelNumber);

    ClassicDevice paired;
    paired.name = "Bose QC35 II";
    paired.classMajor = ClassicDevice::audioVideo;
    paired.classMinor = 6;
    paired.deviceID =
        ClassicDeviceID{.source = 1, .vendor = 0x009E, .product = 0x4020, .version = 0x100};
    paired.services = {ClassicService({"1101"}, "SPP", channelNumber)};
    SweptUnit unit;
    unit.holds = {platform, channel};
    unit.peripheral = std::make_shared<bose::BoseHeadphones>(
        ClassicLink{paired.identity(), paired, paired.services[0],
                    std::make_shared<GatedStream>(channel, std::move(gate))});
    // Every value the headset keeps: its settings, its name, its paired hosts and what it tells
    // of itself.
    unit.memory = [headset] {
        const BoseHeadsetEmulator::State s = headset->state();
        SweptMemory memory{
            {"version", boseText(s.version)},
            {"product",
             {static_cast<std::uint8_t>(s.product >> 8), static_cast<std::uint8_t>(s.product)}},
            {"firmware", boseText(s.firmware)},
            {"battery", {s.battery}},
            {"name", boseText(s.name)},
            {"prompts", {s.prompts}},
            {"languages", s.languages},
            {"auto off", {s.autoOff}},
            {"noise", {s.noise, s.noiseMask}},
            {"button", {s.buttonAction}},
            {"button id", s.buttonID},
            {"button codes", s.buttonCodes},
            {"sidetone", {s.sidetoneLead, s.sidetone, s.sidetoneMask}},
        };
        for (std::size_t i = 0; i < s.hosts.size(); ++i) {
            Bytes host = s.hosts[i].address;
            host.push_back(s.hosts[i].status);
            host.insert(host.end(), s.hosts[i].name.begin(), s.hosts[i].name.end());
            memory[fmt::format("host {}", i)] = host;
        }
        return memory;
    };
    return unit;
}

// The Naga V3 Pro joined over Bluetooth LE as the demo has it: its HID node and its peripheral
// among the system's, joined and surveyed by the Bluetooth LE source, the device object made by
// the Razer profile over the source's GATT exchange, each write of which is gated. `hasHand`: its
// hand presses the mouse's DPI up and DPI down buttons.
inline SweptUnit bluetoothRazerUnit(
    std::shared_ptr<RequestGate> gate,
    const std::function<void(razer::RazerBluetoothEmulator&)>& arrange,
    razer::RazerBluetoothEmulator::Model model = {}, bool hasHand = false) {
    auto emulator = std::make_shared<razer::RazerBluetoothEmulator>(std::move(model));
    arrange(*emulator);
    const SimulatedPeripheral peripheral =
        razerPeripheral(emulator, "naga", 0xC8'2E'47'1A'2B'3C, 72);
    auto central =
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth"));
    central->add(peripheral);
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, emulator->model().kind));

    BluetoothProfile profile = razer::bluetoothProfile();
    profile.make = [gate](const BluetoothLink& link) {
        return razer::bluetoothProfile().make(gatedLink(link, gate));
    };
    auto source = std::make_shared<BluetoothSource>(std::vector<BluetoothProfile>{profile},
                                                    std::nullopt, central, backend);
    auto offered = std::make_shared<std::pair<std::mutex, std::vector<DeviceCandidate>>>();
    source->start([offered](std::vector<DeviceCandidate> candidates) {
        const std::lock_guard guard(offered->first);
        offered->second = std::move(candidates);
    });
    SweptUnit unit;
    unit.holds = {source, central, backend};
    // Announced once joined and surveyed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!unit.peripheral && std::chrono::steady_clock::now() < until) {
        std::optional<DeviceCandidate> candidate;
        {
            const std::lock_guard guard(offered->first);
            if (!offered->second.empty()) candidate = offered->second.front();
        }
        if (candidate)
            if (auto opened = source->peripheral(*candidate))
                unit.peripheral = std::dynamic_pointer_cast<razer::RazerBluetoothMouse>(*opened);
        if (!unit.peripheral) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every value the mouse keeps: the stages and the DPI it runs, the idle time, the zones'
    // brightness and effects, and the rest it answers.
    unit.memory = [emulator] {
        const razer::RazerBluetoothEmulator::State s = emulator->state();
        SweptMemory memory{{"stages", s.stages},
                           {"dpi", s.dpi},
                           {"idle",
                            {static_cast<std::uint8_t>(s.idleSeconds >> 8),
                             static_cast<std::uint8_t>(s.idleSeconds)}},
                           {"zones", s.zones},
                           {"charging", {s.charging}},
                           {"buttons", s.buttonSlots}};
        for (const auto& [zone, lit] : s.lighting) {
            memory[fmt::format("zone {} brightness", zone)] = {lit.brightness};
            memory[fmt::format("zone {} effect", zone)] = lit.effect;
        }
        return memory;
    };
    if (hasHand) {
        unit.hand.push_back([emulator] { emulator->pressDPIButton(true); });
        unit.hand.push_back([emulator] { emulator->pressDPIButton(false); });
    }
    return unit;
}

// The mouse runs 1200 DPI, its active stage 800.
inline void runsOffItsStage(razer::RazerBluetoothEmulator& mouse) {
    auto state = mouse.state();
    state.dpi = {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01};
    mouse.setState(state);
}

// `isEveryButtonPressed`: the Razer mouse over Bluetooth LE has its hand too.
inline std::vector<SweptFamily> otherSweptFamiliesMade(bool isEveryButtonPressed) {
    return {
        {"a LampArray keyboard running its own lighting",
         [](std::shared_ptr<RequestGate> gate) { return lampArrayUnit(std::move(gate), true); }},
        // Another host holds the lamps: the rewrite reads that and writes nothing.
        {"a LampArray keyboard whose lamps another host drives",
         [](std::shared_ptr<RequestGate> gate) { return lampArrayUnit(std::move(gate), false); }},
        {"a Bose QuietComfort 35 II over its serial channel",
         [](std::shared_ptr<RequestGate> gate) { return boseUnit(std::move(gate)); }},
        // The headset refuses the button's write back (its action is not among the offered
        // ones), and the driver does not write a switch-off time the headset offers no other way.
        {"a Bose QuietComfort 35 II whose button runs an action it does not offer, switching off "
         "after 30 minutes",
         [](std::shared_ptr<RequestGate> gate) {
             BoseHeadsetEmulator::State state;
             state.buttonAction = 4;
             state.buttonCodes = {0x04};
             state.autoOff = 30;
             return boseUnit(std::move(gate), state);
         }},
        {"a Razer Naga V3 Pro joined over Bluetooth LE",
         [isEveryButtonPressed](std::shared_ptr<RequestGate> gate) {
             return bluetoothRazerUnit(
                 std::move(gate), [](razer::RazerBluetoothEmulator&) {}, {}, isEveryButtonPressed);
         }},
        // The stages' rewrite makes the mouse run at its active stage's DPI.
        {"a Razer Naga V3 Pro over Bluetooth LE running 1200 DPI, its active stage 800",
         [isEveryButtonPressed](std::shared_ptr<RequestGate> gate) {
             return bluetoothRazerUnit(std::move(gate), runsOffItsStage, {}, isEveryButtonPressed);
         }},
        // The DPI it runs is not read: the stages are not written.
        {"a Razer Naga V3 Pro over Bluetooth LE running 1200 DPI, its active stage 800, whose "
         "firmware refuses the DPI read",
         [isEveryButtonPressed](std::shared_ptr<RequestGate> gate) {
             razer::RazerBluetoothEmulator::Model model;
             model.readsDPI = false;
             return bluetoothRazerUnit(std::move(gate), runsOffItsStage, std::move(model),
                                       isEveryButtonPressed);
         }},
        // A zone's rewrite refused after the zone before it was written.
        {"a Razer Naga V3 Pro over Bluetooth LE whose logo zone answers its writes as an unknown "
         "command",
         [isEveryButtonPressed](std::shared_ptr<RequestGate> gate) {
             return bluetoothRazerUnit(
                 std::move(gate),
                 [](razer::RazerBluetoothEmulator& mouse) {
                     using razer::BluetoothCommand;
                     const razer::RazerBluetoothEmulator::Rejection unknown{
                         .status = razer::RazerBluetoothEmulator::unknownCommand};
                     mouse.setFaults(
                         {.rejected = {
                              {BluetoothCommand::setBrightness(0, razer::LightingZone::logo).key,
                               unknown},
                              {BluetoothCommand::setEffect(razer::LightingEffect::spectrum(),
                                                           razer::LightingZone::logo)
                                   .key,
                               unknown},
                          }});
                 },
                 {}, isEveryButtonPressed);
         }},
        // Another program wrote the running profile's sector (its active stage at 1200 DPI) and
        // never loaded it: activating the profile again would load it over what the sensor runs.
        // Its DPI cycle button pressed during a probe that refused with nothing sent used to be
        // taken for that probe's doing: the active profile was locked as a side effect.
        {"a Logitech mouse running other stages than its profile's sector holds",
         [](std::shared_ptr<RequestGate> gate) {
             return sweptLogitech(std::move(gate),
                                  [](logitech::LogitechEmulator& mouse, std::uint8_t index) {
                                      const auto model = *mouse.model(index);
                                      Bytes written = model.memory.at(0x0001);
                                      const std::size_t at = 4 + 5 * std::size_t{model.activeStage};
                                      for (const std::size_t byte : {at, at + 2}) {
                                          written[byte] = 1200 & 0xFF;
                                          written[byte + 1] = 1200 >> 8;
                                      }
                                      logitech::LogitechEmulator::seal(written);
                                      mouse.writeUnloaded(index, 0x0001, std::move(written));
                                  });
         }},
    };
}

inline const std::vector<SweptFamily>& otherSweptFamilies(bool isEveryButtonPressed = false) {
    static const std::vector<SweptFamily> plain = otherSweptFamiliesMade(false);
    static const std::vector<SweptFamily> pressed = otherSweptFamiliesMade(true);
    return isEveryButtonPressed ? pressed : plain;
}

}  // namespace cobaltine::testing
