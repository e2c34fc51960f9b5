/*
 * A vendor and product pair that compares by vendor first and then product, and hashes both, so it
 * can key ordered and unordered containers.
 */
#pragma once
// ProductID: the USB or Bluetooth vendor and product identifiers of a device.
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "peripherals/contract/UnitKey.h"

namespace cobaltine {

struct ProductID {
    int vendor = 0;
    int product = 0;

    [[nodiscard]] UnitKey unit(std::optional<std::string_view> serial) const {
        return UnitKey(vendor, product, serial);
    }

    friend constexpr auto operator<=>(const ProductID&, const ProductID&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::ProductID> {
    std::size_t operator()(const cobaltine::ProductID& id) const noexcept {
        // The product is made unsigned before widening, so a negative one cannot spread its sign
        // into the vendor's upper half. Vendor 1 and product 2 give 0x100000002.
        return std::hash<long long>{}((static_cast<long long>(id.vendor) << 32) ^
                                      static_cast<unsigned>(id.product));
    }
};
