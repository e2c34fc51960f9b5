/*
 * Moves the arguments into the fields, then checks name, kind and source there, so a rule broken
 * by the caller shows at construction.
 */
#include "peripherals/contract/TestedDevice.h"

#include "peripherals/Require.h"

namespace cobaltine {

TestedDevice::TestedDevice(std::string name, ProductID product, PeripheralKind kind,
                           Connection connection, Provenance source)
    : name(std::move(name)),
      product(product),
      kind(kind),
      connection(connection),
      source(std::move(source)) {
    // `this->` matters: the parameter `name` was moved from above and no longer holds the text to
    // check.
    COBALTINE_REQUIRE(!this->name.empty(), "a tested device has a name");
    COBALTINE_REQUIRE(kind != PeripheralKind::unknown, "a tested device has a known kind");
    COBALTINE_REQUIRE(this->source.kind == Provenance::Kind::hardware && !this->source.note.empty(),
                      "a tested device was tried on hardware");
}

}  // namespace cobaltine
