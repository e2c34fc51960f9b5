#pragma once
// HIDUsage: a HID usage page and a usage on that page.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cobaltine {

struct HIDUsage {
    std::int64_t page = 0;
    std::int64_t usage = 0;

    // Pages 0xFF00 and above are vendor-defined.
    [[nodiscard]] constexpr bool isVendor() const { return page >= 0xFF00; }

    friend constexpr auto operator<=>(const HIDUsage&, const HIDUsage&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::HIDUsage> {
    std::size_t operator()(const cobaltine::HIDUsage& u) const noexcept {
        const std::size_t h = std::hash<std::int64_t>{}(u.page);
        return h ^
               (std::hash<std::int64_t>{}(u.usage) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
