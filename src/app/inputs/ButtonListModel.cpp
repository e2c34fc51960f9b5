#include "app/inputs/ButtonListModel.h"

#include <fmt/format.h>

#include "app/inputs/ActionTitles.h"

namespace cobaltine {

std::string ButtonListModel::name(int slot) const {
    const auto& table = model_.table();
    const auto name =
        model_.layout().nameOf(slot, table ? std::optional(table->set) : std::nullopt);
    if (!name) return localizer_("button.id", fmt::format("0x{:02X}", slot));
    const std::string key = "button." + std::string(toText(name->label));
    return name->ordinal ? localizer_(key, *name->ordinal) : localizer_(key);
}

std::vector<ButtonListModel::Section> ButtonListModel::sections() const {
    const InputLayout& layout = model_.layout();
    const auto& pending = model_.pending();
    const auto selection = model_.selection();
    std::vector<Section> sections;
    for (const InputSection& section : layout.sections(model_.shown())) {
        Section shown{.title = section.group
                                   ? localizer_("group." + std::string(toText(*section.group)))
                                   : localizer_("group.other")};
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
