/*
 * Turns the device's profile rows into options and derives from them the numbers open to a pick
 * and the translated segments.
 */
#include "app/cards/ProfileChoice.h"

namespace cobaltine {

ProfileChoice ProfileChoice::of(const ProfileState& profiles) {
    ProfileChoice choice{.options = {}, .active = profiles.active};
    for (const ProfileState::Row& row : profiles.rows()) {
        CardText label = profiles.standard == row.id ? CardText::key("profile.default")
                                                     : CardText::digits(row.id);
        // Rows that cannot be picked are kept as well, so segments() shows them; a caller needs
        // selectable() to tell which ones to open.
        choice.options.push_back({row.id, std::move(label), row.isSelectable});
    }
    return choice;
}

std::vector<int> ProfileChoice::selectable() const {
    std::vector<int> numbers;
    for (const Option& option : options)
        if (option.isSelectable) numbers.push_back(option.number);
    return numbers;
}

std::vector<ChoiceOption<int>> ProfileChoice::segments(const CardTranslator& translate) const {
    std::vector<ChoiceOption<int>> segments;
    for (const Option& option : options)
        segments.push_back({option.number, translate(option.label)});
    return segments;
}

}  // namespace cobaltine
