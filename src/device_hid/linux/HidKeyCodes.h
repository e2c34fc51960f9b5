#pragma once
// HidKeyCodes: the Linux key code (<linux/input-event-codes.h>) a HID keyboard-page (0x07) or
// consumer-page (0x0C) usage stands for, written from the HID usage tables. Used to tell the
// kernel which key code a remapped key sends.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cobaltine::HidKeyCodes {

// `usage` in the form page × 2^32 + usage; none for another page or a usage without a key code.
[[nodiscard]] std::optional<std::uint16_t> keyCode(std::uint64_t usage);

// Every usage that has a key code, in the same form, with its code: the keyboard page, then the
// consumer page, each in usage order.
[[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint16_t>> all();

}  // namespace cobaltine::HidKeyCodes
