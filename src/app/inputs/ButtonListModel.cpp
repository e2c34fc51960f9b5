/*
 * Builds the rows of the button list from the editing model: slots are sorted into sections, named
 * in the user's language and paired with the title of their shown action. When the layout defines
 * no groups, a temporary copy with groups derived from slot labels supplies the sections, while
 * names and titles still come from the model's own layout. Names depend on the set being edited,
 * falling back to the layout's own while no table is loaded. The model and the localizer are held
 * by reference and must outlive the object.
 */
#include "app/inputs/ButtonListModel.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/inputs/ActionTitles.h"

namespace cobaltine {

namespace {

// The labels whose texts take the slot's number.
bool buttonListNumbersLabel(SlotLabel label) {
    // Their texts expect a number, so name() must find one even when the layout gives no ordinal.
    return label == SlotLabel::side || label == SlotLabel::streamDeck || label == SlotLabel::key;
}

// The group a slot's label places it in, for a layout that groups none of its slots itself; none
// for a key, an action button or a slot without a name.
std::optional<InputGroup::Name> buttonListGroupOf(SlotLabel label) {
    using N = InputGroup::Name;
    // There is no default case, which lets the compiler warn when a new label has not been placed
    // in a group.
    switch (label) {
        case SlotLabel::left:
        case SlotLabel::right:
        case SlotLabel::wheelClick:
        case SlotLabel::scrollUp:
        case SlotLabel::scrollDown:
        case SlotLabel::tiltLeft:
        case SlotLabel::tiltRight:
            return N::main;
        case SlotLabel::back:
        case SlotLabel::forward:
        case SlotLabel::side:
        case SlotLabel::streamDeck:
            return N::side;
        case SlotLabel::dpiUp:
        case SlotLabel::dpiDown:
        case SlotLabel::dpiCycle:
        case SlotLabel::topExtra:
        case SlotLabel::behindWheel1:
        case SlotLabel::behindWheel2:
            return N::top;
        case SlotLabel::profile:
            return N::base;
        case SlotLabel::key:
        case SlotLabel::action:
            return std::nullopt;
    }
    return std::nullopt;
}

// The layout's own groups; for a layout without any, groups made from its slots' names (main,
// side, top, base, in that order), so that a mouse's buttons are not all listed as "other".
InputLayout buttonListGrouped(const InputLayout& layout, std::optional<int> set) {
    // A single group defined by the layout is enough to turn the derived grouping off, even if it
    // leaves many slots ungrouped.
    if (!layout.groups().empty()) return layout;
    InputLayout::Fields fields = layout.fields();
    for (const auto name : {InputGroup::Name::main, InputGroup::Name::side, InputGroup::Name::top,
                            InputGroup::Name::base}) {
        // A label without a group yields no value, which equals none of the four names, so such
        // slots stay out and end up in the section titled "group.other".
        InputGroup group{name, {}};
        for (int slot : layout.slots())
            if (const auto slotName = layout.nameOf(slot, set);
                slotName && buttonListGroupOf(slotName->label) == name)
                group.slots.push_back(slot);
        // Empty groups are dropped, so a mouse without side buttons gets no such group.
        if (!group.slots.empty()) fields.groups.push_back(std::move(group));
    }
    return InputLayout(std::move(fields));
}

}  // namespace

std::string ButtonListModel::name(const InputLayout& layout, int slot, std::optional<int> set,
                                  const Localizer& localizer) {
    const auto name = layout.nameOf(slot, set);
    // A slot the layout cannot name is shown by its number in hexadecimal, so slot 80 reads 0x50.
    if (!name) return localizer("button.id", fmt::format("0x{:02X}", slot));
    const std::string key = "button." + std::string(toText(name->label));
    if (name->ordinal) return localizer(key, *name->ordinal);
    if (!buttonListNumbersLabel(name->label)) return localizer(key);
    // Counts the slots with the same label and no ordinal, up to and including this one. With side
    // buttons in slots 3, 4 and 6, slot 6 becomes number 3. The break comes after the count so
    // that the slot counts itself.
    int place = 0;
    for (int other : layout.slots()) {
        const auto otherName = layout.nameOf(other, set);
        if (otherName && otherName->label == name->label && !otherName->ordinal) ++place;
        if (other == slot) break;
    }
    // The count can stay 0 only for a slot that the layout does not list; the number shown then is
    // 1.
    return localizer(key, std::max(place, 1));
}

std::string ButtonListModel::name(int slot) const {
    const auto& table = model_.table();
    return name(model_.layout(), slot, table ? std::optional(table->set) : std::nullopt,
                localizer_);
}

std::vector<ButtonListModel::Section> ButtonListModel::sections() const {
    const InputLayout& layout = model_.layout();
    const auto& pending = model_.pending();
    const auto selection = model_.selection();
    std::vector<Section> sections;
    const auto& table = model_.table();
    const InputLayout grouped =
        buttonListGrouped(layout, table ? std::optional(table->set) : std::nullopt);
    for (const InputSection& section : grouped.sections(model_.shown())) {
        Section shown{.title = section.group
                                   ? localizer_("group." + std::string(toText(*section.group)))
                                   : localizer_("group.other")};
        // Titles use the model's layout, not the grouped copy, and ask the model for the DPI of a
        // held stage.
        for (const InputEntry& entry : section.entries)
            shown.rows.push_back({
                .slot = entry.slot,
                .name = name(entry.slot),
                .isPending = pending.contains(entry.slot),
                .isLocked = model_.isLocked(entry.slot),
                .title = inputTitle(entry.action, layout, localizer_,
                                    [this](int stage) { return model_.stageDPI(stage); }),
                .isSelected = selection == entry.slot,
            });
        sections.push_back(std::move(shown));
    }
    return sections;
}

}  // namespace cobaltine
