#pragma once
// ProfileChoice: the choice of the active on-board profile, as the panel's profile row and the main
// window's profile card both show it: one option per profile row in row order, the device's
// default profile labelled "profile.default" and the others by their number, the active profile
// chosen, and only the selectable rows open to a pick.
#include <vector>

#include "app/cards/CardText.h"
#include "app/cards/CardTranslator.h"
#include "app/kit/ChoiceOption.h"
#include "peripherals/device/ProfileState.h"

namespace cobaltine {

struct ProfileChoice {
    struct Option {
        int number = 0;
        CardText label;
        bool isSelectable = false;
        friend bool operator==(const Option&, const Option&) = default;
    };

    [[nodiscard]] static ProfileChoice of(const ProfileState& profiles);

    // The numbers that can be picked, in row order.
    [[nodiscard]] std::vector<int> selectable() const;
    // The options of a segmented choice, their labels in the translator's texts.
    [[nodiscard]] std::vector<ChoiceOption<int>> segments(const CardTranslator& translate) const;

    std::vector<Option> options;
    int active = 0;

    friend bool operator==(const ProfileChoice&, const ProfileChoice&) = default;
};

}  // namespace cobaltine
