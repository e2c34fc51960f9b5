#include "drivers/Drivers.h"

namespace cobaltine {

const std::vector<DriverCatalog>& drivers() {
    // A function-local static: built once, thread-safe, in the order of precedence.
    static const std::vector<DriverCatalog> catalogs{
        DriverCatalog::standard(),
    };
    return catalogs;
}

}  // namespace cobaltine
