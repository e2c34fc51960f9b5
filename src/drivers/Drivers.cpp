/*
 * Joins the catalogue each vendor module supplies with the standard one in a single list shared by
 * the whole program.
 */
#include "drivers/Drivers.h"

#include "apple_device/AppleCatalog.h"
#include "bose_device/BoseCatalog.h"
#include "corsair_device/CorsairCatalog.h"
#include "logitech_device/LogitechCatalog.h"
#include "razer_device/RazerCatalog.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"
#include "via_device/ViaCatalog.h"

namespace cobaltine {

const std::vector<DriverCatalog>& drivers() {
    // A function-local static: built once, thread-safe, in the order of precedence.
    static const std::vector<DriverCatalog> catalogs{
        razer::driverCatalog(),
        logitech::driverCatalog(),
        corsair::driverCatalog(),
        via::driverCatalog(),
        turtlebeach::driverCatalog(),
        apple::driverCatalog(),
        bose::driverCatalog(),
        DriverCatalog::standard(),
    };
    // The list lives until the program ends, so callers can hold the reference without copying.
    return catalogs;
}

}  // namespace cobaltine
