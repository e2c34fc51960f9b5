#pragma once
// A Razer Bluetooth LE device emulated on a fake clock, with the link a source would hand the
// driver and the mouse object built from it. Waits move the fake clock, so none takes real time.
#include <memory>

#include "emulators/razer/RazerBluetoothEmulator.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "tests/support/FakeClock.h"

namespace cobaltine::razer {

struct BluetoothMouseFixture {
    explicit BluetoothMouseFixture(RazerBluetoothEmulator::Model model = {})
        : clock(std::make_shared<FakeClock>()),
          device(std::make_shared<RazerBluetoothEmulator>(
              std::move(model), clock,
              [clock = clock](MonotonicClock::TimePoint until) { clock->advanceTo(until); })),
          mouse(RazerBluetoothMouse::make(RazerBluetoothEmulator::link(device), clock)) {}

    static RazerBluetoothEmulator::Model keyboard() {
        RazerBluetoothEmulator::Model model;
        model.name = "BlackWidow V3 Mini";
        model.productID = 0x0271;
        model.kind = PeripheralKind::keyboard;
        return model;
    }

    // The requests the device received since the last call.
    std::vector<RazerBluetoothEmulator::Request> takeRequests() {
        auto all = device->requests();
        std::vector<RazerBluetoothEmulator::Request> fresh(
            all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    // The commands of those requests.
    std::vector<BluetoothCommand> takeCommands() {
        std::vector<BluetoothCommand> out;
        for (const auto& request : takeRequests())
            out.push_back(request.command);
        return out;
    }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<RazerBluetoothEmulator> device;
    std::shared_ptr<RazerBluetoothMouse> mouse;
    std::size_t seen = 0;
};

}  // namespace cobaltine::razer
