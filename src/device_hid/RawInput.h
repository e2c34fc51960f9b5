#pragma once
// RawInput: one input value a device reported while the button listener listened: the usage of
// the button, key or control, and whether the value was below 0 (a pan to the left).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cobaltine {

struct RawInput {
    // The usage pages a listener hears, and the consumer usage of the horizontal wheel.
    static constexpr std::int64_t buttonPage = 0x09;
    static constexpr std::int64_t keyboardPage = 0x07;
    static constexpr std::int64_t consumerPage = 0x0C;
    static constexpr std::int64_t acPan = 0x238;

    std::int64_t page = 0;
    std::int64_t usage = 0;
    bool isNegative = false;

    friend auto operator<=>(const RawInput&, const RawInput&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::RawInput> {
    std::size_t operator()(const cobaltine::RawInput& r) const noexcept {
        const std::hash<std::int64_t> h;
        return (h(r.page) * 31 + h(r.usage)) * 31 + static_cast<std::size_t>(r.isNegative);
    }
};
