#pragma once
// MouseFunction: the mouse functions a Razer button block can carry, by wire code.
#include <array>
#include <cstdint>
#include <optional>

namespace cobaltine::razer {

enum class MouseFunction : std::uint8_t {
    left = 0x01,
    right = 0x02,
    middle = 0x03,
    back = 0x04,
    forward = 0x05,
    scrollUp = 0x09,
    scrollDown = 0x0A,
};

inline constexpr std::array allMouseFunctions{
    MouseFunction::left,    MouseFunction::right,    MouseFunction::middle,     MouseFunction::back,
    MouseFunction::forward, MouseFunction::scrollUp, MouseFunction::scrollDown,
};

// The function of a wire code; 0x06 to 0x08 and every other unlisted code give none.
[[nodiscard]] constexpr std::optional<MouseFunction> mouseFunction(std::uint8_t code) {
    for (MouseFunction f : allMouseFunctions)
        if (static_cast<std::uint8_t>(f) == code) return f;
    return std::nullopt;
}

}  // namespace cobaltine::razer
