#pragma once
// AudioState: a headset's audio settings, with the names of values where they have names.
#include <map>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/ChoiceLabel.h"

namespace cobaltine {

struct AudioState {
    AudioState() = default;
    explicit AudioState(std::map<AudioSetting, Adjustable> settings,
                        std::map<AudioSetting, std::map<int, ChoiceLabel>> labels = {})
        : settings(std::move(settings)), labels(std::move(labels)) {}

    std::map<AudioSetting, Adjustable> settings;
    // For settings whose values have names: the name of each value.
    std::map<AudioSetting, std::map<int, ChoiceLabel>> labels;

    [[nodiscard]] bool isEmpty() const { return settings.empty(); }

    friend bool operator==(const AudioState&, const AudioState&) = default;
};

}  // namespace cobaltine
