#include "app/shell/DemoSources.h"

#include "emulators/hid/EmulatedControlDevice.h"
#include "emulators/razer/RazerEmulator.h"

namespace cobaltine {

namespace {

// The node a Razer device shows on USB at the location.
HidNodeProperties razerNode(const razer::RazerEmulator::Model& model, std::uint64_t registryID,
                            std::int64_t location) {
    return {.registryID = registryID,
            .vendorID = 0x1532,
            .productID = model.productID.value_or(0),
            .transport = "USB",
            .location = location,
            .product = model.name,
            .manufacturer = "Razer"};
}

}  // namespace

DemoSources::DemoSources() {
    auto mouse = razer::RazerEmulator::Model::nagaV3ProReceiver();
    mouse.batteryLevel = 0x8C;  // 55 %
    const auto keyboard = razer::RazerEmulator::Model::highFrequencyKeyboard();
    backend_->plug(std::make_shared<EmulatedControlDevice>(
        std::make_shared<razer::RazerEmulator>(mouse), razerNode(mouse, 1, 0x01100000)));
    backend_->plug(std::make_shared<EmulatedControlDevice>(
        std::make_shared<razer::RazerEmulator>(keyboard), razerNode(keyboard, 2, 0x01200000)));
}

std::vector<std::shared_ptr<DeviceSource>> DemoSources::sources() {
    return {};
}

}  // namespace cobaltine
