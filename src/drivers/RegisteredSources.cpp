/*
 * Ties the system's device backends to a factory, so the caller can build device sources later,
 * and repeatedly, without handling catalogues or user files itself.
 */
#include "drivers/RegisteredSources.h"

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "peripherals/files/ConfirmationFiles.h"
#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/UserFiles.h"

namespace cobaltine {

std::function<std::vector<std::shared_ptr<DeviceSource>>()> registeredSources(
    std::shared_ptr<HidBackend> backend, std::shared_ptr<BluetoothCentral> central,
    std::shared_ptr<ClassicPlatform> classic) {
    // The closure shares ownership of the three backends, so they live at least as long as it
    // does.
    return
        [backend = std::move(backend), central = std::move(central), classic = std::move(classic)] {
            const auto folder = UserFiles::directory();
            return deviceSources(drivers(), std::make_shared<OriginalFiles>(folder),
                                 std::make_shared<ConfirmationFiles>(folder), backend, central,
                                 classic);
        };
}

}  // namespace cobaltine
