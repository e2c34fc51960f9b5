/*
 * Maps each panel section to its fixed capabilities through constant tables and a switch. The
 * caller gets a view of a table, not a copy, in the order written there.
 */
#include "peripherals/device/DeviceSection.h"

namespace cobaltine {

std::span<const Capability> capabilities(DeviceSection section) {
    using C = Capability;
    // The tables are static because the returned span only points at them; a local array would be
    // gone after the return.
    static constexpr std::array inputs{C::inputs, C::profiles};
    static constexpr std::array pointer{C::pointer, C::wheel, C::sensor};
    static constexpr std::array response{C::rate, C::switches};
    static constexpr std::array keys{C::keys};
    static constexpr std::array lighting{C::lighting};
    static constexpr std::array audio{C::audio, C::naming};
    static constexpr std::array hosts{C::hosts};
    static constexpr std::array power{C::power};
    static constexpr std::array indicators{C::indicators};
    switch (section) {
        case DeviceSection::inputs:
            return inputs;
        case DeviceSection::pointer:
            return pointer;
        case DeviceSection::response:
            return response;
        case DeviceSection::keys:
            return keys;
        case DeviceSection::lighting:
            return lighting;
        case DeviceSection::audio:
            return audio;
        case DeviceSection::hosts:
            return hosts;
        case DeviceSection::power:
            return power;
        case DeviceSection::indicators:
            return indicators;
    }
    // A value outside the enumerators gives an empty span.
    return {};
}

}  // namespace cobaltine
