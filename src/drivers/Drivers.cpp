#include "drivers/Drivers.h"

#include "logitech_device/LogitechCatalog.h"
#include "razer_device/RazerCatalog.h"

namespace cobaltine {

const std::vector<DriverCatalog>& drivers() {
    // A function-local static: built once, thread-safe, in the order of precedence.
    static const std::vector<DriverCatalog> catalogs{
        razer::driverCatalog(),
        logitech::driverCatalog(),
        DriverCatalog::standard(),
    };
    return catalogs;
}

}  // namespace cobaltine
