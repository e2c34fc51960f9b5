#pragma once
// KeyTravel: the key matrix and travel unit of Razer analog keyboards. Key ids are the
// keyboard's own matrix ids, not HID usages. Distances are tenths of a millimetre; on the wire a
// distance is a 16-bit big-endian value of tenths × 1638 (so 4.0 mm is 65520).
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/RapidTrigger.h"

namespace cobaltine::razer::KeyTravel {

using KeyID = std::uint8_t;

inline constexpr int unit = 1638;
// The actuation points offered, in tenths. (Named apart from actuation(), the encoding.)
inline constexpr ClosedRange actuationRange{1, 40};
// The rapid-trigger distances offered, in tenths.
inline constexpr ClosedRange sensitivity{1, 10};
// The key that single-key reads ask for when no key is given.
inline constexpr KeyID reference = 0x1F;

inline constexpr std::array<KeyID, 3> pressControl{0xD6, 0xD7, 0xD8};
inline constexpr std::array<KeyID, 3> mediaControl{0xCD, 0xCA, 0xC9};
inline constexpr std::array<KeyID, 3> dialControl{0xCE, 0xC8, 0xCC};
inline constexpr std::array<std::array<KeyID, 3>, 3> roundControls{pressControl, mediaControl,
                                                                   dialControl};
inline constexpr std::array<KeyID, 9> controls{0xD6, 0xD7, 0xD8, 0xCD, 0xCA,
                                               0xC9, 0xCE, 0xC8, 0xCC};
inline constexpr std::array<std::array<KeyID, 1>, 2> macroButtons{{{0xD6}, {0xD7}}};
// Print Screen, Scroll Lock, Pause.
inline constexpr std::array<KeyID, 3> printKeys{0x7C, 0x7D, 0x7E};

// The 89 analog keys, in batch order.
[[nodiscard]] const std::vector<KeyID>& keys();

struct NumpadKey {
    KeyID id;
    std::uint8_t usage;  // HID keyboard page
};
// The 17 keypad keys with their HID usages.
inline constexpr std::array<NumpadKey, 17> numpad{{
    {0x5A, 0x53},
    {0x5F, 0x54},
    {0x64, 0x55},
    {0x69, 0x56},
    {0x5B, 0x5F},
    {0x60, 0x60},
    {0x65, 0x61},
    {0x6A, 0x57},
    {0x5C, 0x5C},
    {0x61, 0x5D},
    {0x66, 0x5E},
    {0x5D, 0x59},
    {0x62, 0x5A},
    {0x67, 0x5B},
    {0x6C, 0x58},
    {0x63, 0x62},
    {0x68, 0x63},
}};

struct ModifierKey {
    KeyID id;
    std::uint8_t bit;  // of the HID modifier byte
};
inline constexpr std::array<ModifierKey, 7> modifiers{{
    {0x3A, 0x01},
    {0x2C, 0x02},
    {0x3C, 0x04},
    {0x7F, 0x08},
    {0x40, 0x10},
    {0x39, 0x20},
    {0x3E, 0x40},
}};

// The actuation setting of one key, 4 bytes: the release point (one tenth short of the
// actuation point, but never under one tenth), then the actuation point.
[[nodiscard]] Bytes actuation(int tenths);
// The rapid-trigger setting of one key, 5 bytes: the on flag, then the distance twice (a
// separate release distance is not sent).
[[nodiscard]] Bytes rapidTrigger(const RapidTrigger& setting);
// A wire distance back in tenths, rounded half up.
[[nodiscard]] constexpr int tenths(int wireValue) {
    return (wireValue + unit / 2) / unit;
}

// The keys cut into consecutive pieces of `size` (the last one shorter). A size of 0 is a
// programming error.
[[nodiscard]] std::vector<std::vector<KeyID>> batches(const std::vector<KeyID>& keys,
                                                      std::size_t size);

}  // namespace cobaltine::razer::KeyTravel
