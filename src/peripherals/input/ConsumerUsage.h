#pragma once
// The consumer-page HID usages the program names. The raw value is the usage code
// (rawValue / fromRawValue). A `media` input action carries the code itself, so codes outside
// this list stay representable there.
#include <array>
#include <cstdint>

#include "peripherals/EnumNames.h"
#include "peripherals/RawValue.h"

namespace cobaltine {

enum class ConsumerUsage : std::uint16_t {
    brightnessUp = 0x6F,
    brightnessDown = 0x70,
    next = 0xB5,
    previous = 0xB6,
    stop = 0xB7,
    playPause = 0xCD,
    mute = 0xE2,
    volumeUp = 0xE9,
    volumeDown = 0xEA,
};

template <>
struct EnumNames<ConsumerUsage> {
    static constexpr std::array cases{
        NamedCase{ConsumerUsage::brightnessUp, "brightnessUp"},
        NamedCase{ConsumerUsage::brightnessDown, "brightnessDown"},
        NamedCase{ConsumerUsage::next, "next"},
        NamedCase{ConsumerUsage::previous, "previous"},
        NamedCase{ConsumerUsage::stop, "stop"},
        NamedCase{ConsumerUsage::playPause, "playPause"},
        NamedCase{ConsumerUsage::mute, "mute"},
        NamedCase{ConsumerUsage::volumeUp, "volumeUp"},
        NamedCase{ConsumerUsage::volumeDown, "volumeDown"},
    };
};

// The two fixed lists of ConsumerUsage (an enum class cannot hold them as members): the playback
// keys and the screen keys, in the order the editor offers them.
inline constexpr std::array consumerPlayback{
    ConsumerUsage::playPause, ConsumerUsage::next,       ConsumerUsage::previous,
    ConsumerUsage::volumeUp,  ConsumerUsage::volumeDown, ConsumerUsage::mute,
};
inline constexpr std::array consumerScreen{ConsumerUsage::brightnessUp,
                                           ConsumerUsage::brightnessDown};

}  // namespace cobaltine
