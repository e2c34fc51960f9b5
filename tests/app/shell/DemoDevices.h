#pragma once
// The devices of a demo set as the store shows them: each one's identity, battery and whole state
// read through its driver from the emulator behind it, from every source of the set. The Bluetooth
// sources announce from their own queues: the `all` set's are waited for.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DemoSources.h"
#include "drivers/Drivers.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/policies/DeviceReading.h"
#include "store/DeviceStore.h"
#include "tests/support/OfferedCandidates.h"

namespace cobaltine::testing {

inline std::vector<DeviceStore::Device> demoDevices(DemoSources& demo, DemoSet set) {
    std::vector<DeviceStore::Device> devices;
    for (const auto& shared : demo.sources(drivers())) {
        DeviceSource& source = *shared;
        const bool announces = source.id() == "ble" || source.id() == "classic";
        const std::vector<DeviceCandidate> candidates =
            announces ? announcedCandidates(source, set == DemoSet::all ? std::chrono::seconds(10)
                                                                        : std::chrono::seconds(0))
                      : offeredCandidates(source);
        for (const DeviceCandidate& candidate : candidates) {
            auto peripheral = source.peripheral(candidate);
            EXPECT_TRUE(peripheral.has_value()) << source.id() << " " << candidate.address();
            if (!peripheral) continue;
            auto identity = (*peripheral)->identify();
            auto state = cobaltine::state(**peripheral);
            EXPECT_TRUE(identity.has_value() && state.has_value()) << candidate.address();
            if (!identity || !state) continue;
            DeviceStore::Device device;
            device.id = source.id() + "." + candidate.address();
            device.name = identity->name.value_or("");
            device.kind = identity->kind;
            device.connection = identity->connection;
            if (auto battery = (*peripheral)->battery(); battery && *battery)
                device.battery = *battery;
            device.state = std::move(*state);
            devices.push_back(std::move(device));
        }
    }
    return devices;
}

}  // namespace cobaltine::testing
