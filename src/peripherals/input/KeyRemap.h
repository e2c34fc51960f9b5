#pragma once
// KeyRemap: one entry of a keyboard's system key mapping: the usage a key sends and the usage it
// sends instead. Both are HID usages in the form page × 2^32 + usage: keyboard-page usages as
// 0x7_0000_0000 + usage, consumer-page usages as 0xC_0000_0000 + usage.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cobaltine {

struct KeyRemap {
    std::uint64_t source = 0;
    std::uint64_t destination = 0;

    friend constexpr bool operator==(const KeyRemap&, const KeyRemap&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::KeyRemap> {
    std::size_t operator()(const cobaltine::KeyRemap& r) const noexcept {
        const std::hash<std::uint64_t> h;
        return h(r.source) * 31 + h(r.destination);
    }
};
