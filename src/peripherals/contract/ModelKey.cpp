/*
 * Turns a model key into text and into a hash, both drawn from product, connection and firmware.
 */
#include "peripherals/contract/ModelKey.h"

#include <fmt/format.h>

#include "peripherals/contract/PeripheralIdentity.h"

namespace cobaltine {

std::string ModelKey::text() const {
    // The ids are printed in hex without padding: vendor 0x00AB gives "ab".
    return fmt::format("{:x}-{:x}-{}-{}", product.vendor, product.product,
                       connection ? toText(*connection) : std::string_view("unknown"),
                       PeripheralIdentity::storageKey(firmware));
}

}  // namespace cobaltine

std::size_t std::hash<cobaltine::ModelKey>::operator()(
    const cobaltine::ModelKey& key) const noexcept {
    std::size_t h = std::hash<cobaltine::ProductID>{}(key.product);
    h = h * 1000003u ^ std::hash<std::string>{}(key.firmware);
    // Adding 1 keeps a connection whose value is 0 apart from no connection, which contributes 0.
    h = h * 1000003u ^ (key.connection ? 1u + static_cast<std::size_t>(*key.connection) : 0u);
    return h;
}
