/*
 * Turns a key into text fit for a file name and into a hash for unordered containers.
 */
#include "peripherals/files/ConfirmationKey.h"

#include <fmt/format.h>

#include "peripherals/contract/PeripheralIdentity.h"

namespace cobaltine {

std::string ConfirmationKey::text() const {
    return fmt::format("{}-{:x}-{:x}-{}", profile, product.vendor, product.product,
                       PeripheralIdentity::storageKey(revision));
}

}  // namespace cobaltine

std::size_t std::hash<cobaltine::ConfirmationKey>::operator()(
    const cobaltine::ConfirmationKey& key) const noexcept {
    std::size_t h = std::hash<std::string>{}(key.profile);
    // Multiplying before each XOR makes the order of the fields count; equal keys hash alike
    // because only compared fields enter.
    h = h * 1000003u ^ std::hash<cobaltine::ProductID>{}(key.product);
    h = h * 1000003u ^ std::hash<std::string>{}(key.revision);
    return h;
}
