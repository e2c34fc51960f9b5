/*
 * Turns a product into the text key of its entry, looks up the code under it and maps that code to
 * ISO, ANSI or unknown.
 */
#include "peripherals/input/SystemKeyboardType.h"

#include <fmt/format.h>

namespace cobaltine::SystemKeyboardType {

std::optional<bool> isISO(std::optional<int> code) {
    if (code == ansi) return false;
    if (code == iso) return true;
    return std::nullopt;
}

// Product 0x0102 of vendor 0x0304 gives "258-772-0".
std::string key(ProductID product) {
    return fmt::format("{}-{}-0", product.product, product.vendor);
}

std::optional<bool> isISO(std::optional<ProductID> product, const KeyboardTypeRecord& record) {
    if (!product) return std::nullopt;
    return isISO(record.code(key(*product)));
}

std::optional<bool> isISO(std::optional<ProductID> product) {
    return isISO(product, entries());
}

KeyboardTypeEntries& entries() {
    static KeyboardTypeEntries record;
    return record;
}

}  // namespace cobaltine::SystemKeyboardType
