#include "app/shell/DemoSources.h"

#include "device_hid/DeviceSources.h"
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerHidDescription.h"
#include "peripherals/files/ConfirmationFiles.h"
#include "peripherals/files/OriginalFiles.h"

namespace cobaltine {

DemoSources::DemoSources() {
    auto mouse = razer::RazerEmulator::Model::nagaV3ProReceiver();
    mouse.batteryLevel = 0x8C;  // 55 %
    backend_->plug(razer::RazerHidDescription::device(std::make_shared<razer::RazerEmulator>(mouse),
                                                      0x0011'1000));
    // A second mouse of its own, on its cable.
    auto wired = razer::RazerEmulator::Model::nagaV3ProWired();
    wired.serial = "PM2313H87654321";
    backend_->plug(razer::RazerHidDescription::device(std::make_shared<razer::RazerEmulator>(wired),
                                                      0x0012'1000));
}

std::vector<std::shared_ptr<DeviceSource>> DemoSources::sources(
    const std::vector<DriverCatalog>& catalogs) {
    if (!folder_.isValid()) return {};
    const std::filesystem::path folder = folder_.path().toStdString();
    return deviceSources(catalogs, std::make_shared<OriginalFiles>(folder / "originals"),
                         std::make_shared<ConfirmationFiles>(folder / "confirmations"), backend_);
}

}  // namespace cobaltine
