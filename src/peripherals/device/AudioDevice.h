/*
 * An abstract interface through which headset settings are read all together but written one at a
 * time, as plain integers.
 */
#pragma once
// AudioDevice: headset audio settings.
#include "peripherals/Result.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/AudioState.h"

namespace cobaltine {

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    [[nodiscard]] virtual Result<AudioState> audioState() = 0;
    [[nodiscard]] virtual Status setAudio(AudioSetting setting, int value) = 0;
};

}  // namespace cobaltine
