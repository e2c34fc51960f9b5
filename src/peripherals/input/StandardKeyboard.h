#pragma once
// StandardKeyboard: key drawings for keyboards that do not describe their own layout: the keys
// of one of five standard sizes in ANSI or ISO form, each key's slot being its HID keyboard-page
// usage, on a grid in key units. Drivers use it for keyboards that list only the usages they
// support, or whose model is of a known standard size; software keys use it for keyboards that
// declare nothing at all.
#include <optional>
#include <set>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine::StandardKeyboard {

enum class Size { sixty, sixtyFive, seventyFive, tenkeyless, full };

// The usages of the letters A to Z.
inline constexpr ClosedRange letters{4, 29};

// The keys of a standard keyboard, in drawing order.
[[nodiscard]] std::vector<KeyboardArrangement::Key> keys(Size size, bool isISO);

// A set of declared usages implies ISO when it holds the ISO-only keys 0x64 or 0x32.
[[nodiscard]] bool isISO(const std::set<int>& usages);
// The standard size a set of declared usages implies.
[[nodiscard]] Size size(const std::set<int>& usages);

// A drawing for a keyboard that declares its usages: the standard keys it has, then its other
// usages as plain keys below. None unless every letter is declared. `keepsAbsent` also draws
// the other distribution's extra keys when declared (0x31 on ISO, 0x64 and 0x32 on ANSI).
[[nodiscard]] std::optional<KeyboardArrangement> arrangement(const std::set<int>& usages,
                                                             std::optional<bool> isISO,
                                                             bool keepsAbsent);

// A drawing for a keyboard that declares nothing: the full keyboard of the distribution, or,
// when the distribution is unknown, the full ANSI keyboard with both ISO keys added below it.
[[nodiscard]] std::optional<KeyboardArrangement> undeclared(std::optional<bool> isISO);

}  // namespace cobaltine::StandardKeyboard
