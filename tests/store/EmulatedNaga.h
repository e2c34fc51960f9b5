#pragma once
// EmulatedNaga: an emulated Razer Naga V3 Pro on its cable, plugged into the simulated HID backend
// and opened as the catalogue opens it, for the roads that run from the store to the emulator.
#include <cstdint>
#include <memory>
#include <optional>

#include "device_hid/USBTransport.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerHidDescription.h"
#include "peripherals/files/OriginalFiles.h"
#include "razer_device/Channel.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/PointerCommands.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine::testing {

// A Naga V3 Pro on its cable holding profiles 1 and 2 of at most 5, profile 1 active at 1600 DPI
// and profile 2 at 2400 DPI, plugged into the simulated backend and opened as the catalogue opens
// it, with its originals kept in a folder of the test. The channel's waits return at once.
struct EmulatedNaga {
    TemporaryFolder folder;
    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<razer::RazerEmulator> emulator;
    std::shared_ptr<razer::Channel> channel;

    EmulatedNaga() {
        razer::RazerEmulator::Model model = razer::RazerEmulator::Model::nagaV3ProWired();
        model.storedProfiles = {1, 2};
        emulator = std::make_shared<razer::RazerEmulator>(model);
        const auto dpi = razer::commands::setDPI(2400, 2400).request(0x1F, 2);
        if (!emulator->send(dpi.bytes()) || !emulator->receive()) return;
        const HidNode node = backend->plug(razer::RazerHidDescription::device(emulator));
        auto transport = USBTransport::make(*backend, node, 90);
        if (!transport) return;
        channel = std::make_shared<razer::Channel>(
            std::shared_ptr<ControlTransport>(std::move(*transport)), model.productID, model.name,
            std::make_shared<OriginalFiles>(folder.store()), [](Seconds) {});
    }

    // The action the emulator holds for a button in a store (0: in effect, else a profile).
    [[nodiscard]] std::optional<razer::ButtonAction> held(std::uint8_t store,
                                                          std::uint8_t id) const {
        const auto bytes =
            emulator->stored(razer::RazerEmulator::Setting::buttons, Bytes{store, id});
        if (!bytes || bytes->size() < 3 + razer::ButtonAction::blockLength) return std::nullopt;
        return razer::ButtonAction::fromBlock(
            ByteView(*bytes).subspan(3, razer::ButtonAction::blockLength));
    }
};

}  // namespace cobaltine::testing
