/*
 * Lists the headset settings that key the maps in AudioState and pairs each with its text name.
 */
#pragma once
// Headset audio settings.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

// The declaration order is also the iteration order of those maps.
enum class AudioSetting { noiseCancelling, voicePrompts, promptLanguage, sidetone };

template <>
struct EnumNames<AudioSetting> {
    static constexpr std::array cases{
        NamedCase{AudioSetting::noiseCancelling, "noiseCancelling"},
        NamedCase{AudioSetting::voicePrompts, "voicePrompts"},
        NamedCase{AudioSetting::promptLanguage, "promptLanguage"},
        NamedCase{AudioSetting::sidetone, "sidetone"},
    };
};

}  // namespace cobaltine
