#include "app/shell/DemoSources.h"

#include "device_hid/Claims.h"
#include "device_hid/ControlMonitor.h"
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerHidDescription.h"
#include "peripherals/files/OriginalFiles.h"
#include "razer_device/RazerCatalog.h"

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

std::vector<std::shared_ptr<DeviceSource>> DemoSources::sources() {
    const DriverCatalog& catalog = razer::driverCatalog();
    std::shared_ptr<OriginalStore> originals;
    if (originals_.isValid())
        originals = std::make_shared<OriginalFiles>(originals_.path().toStdString());
    // Simulated nodes need no permission.
    return {
        std::make_shared<ControlMonitor>(backend_, catalog.controls.front(), std::move(originals),
                                         Claims({catalog}, [](SystemPermission) { return true; }))};
}

}  // namespace cobaltine
