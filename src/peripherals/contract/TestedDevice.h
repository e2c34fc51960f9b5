#pragma once
// TestedDevice: a device a configuration protocol was tried on. Only devices tried on real
// hardware are listed; the construction checks it.
#include <string>

#include "peripherals/contract/ProductID.h"
#include "peripherals/contract/Provenance.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

struct TestedDevice {
    // Stops the program on an empty name, an unknown kind, or a source that is not hardware
    // with a note.
    TestedDevice(std::string name, ProductID product, PeripheralKind kind, Connection connection,
                 Provenance source);

    std::string name;
    ProductID product;
    PeripheralKind kind;
    Connection connection;
    Provenance source;

    friend bool operator==(const TestedDevice&, const TestedDevice&) = default;
};

}  // namespace cobaltine
