#pragma once
// AudioCardModel: the rules of the audio card: which settings get a row, the order and names of
// their values (named levels by rank, languages by their name in the interface language) and how
// an edited device name is cleaned before it is written.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/state/StoreAction.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/AudioState.h"
#include "peripherals/device/ChoiceLabel.h"
#include "peripherals/device/EditableName.h"
#include "peripherals/device/NamedLevel.h"

namespace cobaltine {

struct AudioCardModel {
    // The result of submitting the name field: the text the field shows now, and the write, if
    // any.
    struct NameCommit {
        std::string shown;
        std::optional<StoreAction> action;
        friend bool operator==(const NameCommit&, const NameCommit&) = default;
    };

    // The settings of `shown` that the device has, in `shown` order.
    [[nodiscard]] static std::vector<AudioSetting> rows(const AudioState& audio,
                                                        const std::vector<AudioSetting>& shown);

    // The display rank of a named level: off, low, medium, high, adaptive, wind, aware.
    [[nodiscard]] static int rank(NamedLevel level);
    // An option list with some labelled values, ordered by rank (labelled levels first, the rest
    // after them in their former order) and bounded; anything else unchanged.
    [[nodiscard]] static Adjustable ordered(const Adjustable& choice,
                                            const std::map<int, ChoiceLabel>& labels);

    // The text key of a level ("audio.level.high"); none for a language.
    [[nodiscard]] static std::optional<std::string> levelKey(const ChoiceLabel& label);

    // Trims white space at both ends, then removes whole characters from the end while the text
    // is longer than the device stores; writes it when not empty and different from the name.
    // Nothing happens for a name that cannot be changed.
    [[nodiscard]] static std::optional<NameCommit> commitName(const std::string& edited,
                                                              const EditableName& name);
};

}  // namespace cobaltine
