#include "drivers/Drivers.h"

#include "logitech_device/LogitechCatalog.h"
#include "razer_device/RazerCatalog.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"

namespace cobaltine {

const std::vector<DriverCatalog>& drivers() {
    // A function-local static: built once, thread-safe, in the order of precedence.
    static const std::vector<DriverCatalog> catalogs{
        razer::driverCatalog(),
        logitech::driverCatalog(),
        turtlebeach::driverCatalog(),
        DriverCatalog::standard(),
    };
    return catalogs;
}

}  // namespace cobaltine
