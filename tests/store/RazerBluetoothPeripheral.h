#pragma once
// The Bluetooth LE peripheral the system connects for an emulated Razer mouse: its name, ids and
// services as the emulator's model gives them and the Razer vendor service, which the emulator
// answers.
#include <cstdint>
#include <memory>
#include <string>

#include "emulators/bluetooth/SimulatedPeripheral.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "razer_device/RazerCatalog.h"

namespace cobaltine::testing {

inline SimulatedPeripheral razerPeripheral(
    const std::shared_ptr<razer::RazerBluetoothEmulator>& emulator, std::string identifier,
    std::uint64_t address, int battery) {
    const auto& model = emulator->model();
    SimulatedPeripheral peripheral;
    peripheral.identifier = std::move(identifier);
    peripheral.name = "Razer " + model.name;
    peripheral.address = address;
    peripheral.vendorID = model.vendorID;
    peripheral.productID = model.productID;
    peripheral.services = model.services;
    peripheral.battery = battery;
    peripheral.vendor = razer::bluetoothProfile().service;
    peripheral.backing = emulator;
    return peripheral;
}

}  // namespace cobaltine::testing
