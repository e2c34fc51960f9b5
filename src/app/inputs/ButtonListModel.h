#pragma once
// ButtonListModel: the button list's sections and rows over one editing model, without Qt: one
// section per layout group holding its slots (a slot of two groups only under the first), then
// the rest; a layout without groups is grouped by its slots' names (main, side, top, base); each
// row with its slot's name, whether an edit is pending, the lock, the title of the shown action and
// whether it is the selection. Built anew on every drawing.
#include <optional>
#include <string>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "app/inputs/Localizer.h"

namespace cobaltine {

class ButtonListModel {
  public:
    struct Row {
        int slot = 0;
        std::string name{};
        bool isPending = false;
        bool isLocked = false;
        std::string title{};
        bool isSelected = false;
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Section {
        std::string title{};
        std::vector<Row> rows{};
        friend bool operator==(const Section&, const Section&) = default;
    };

    ButtonListModel(const InputsModel& model, const Localizer& localizer)
        : model_(model), localizer_(localizer) {}

    [[nodiscard]] std::vector<Section> sections() const;
    // The display name of a slot in the edited set.
    [[nodiscard]] std::string name(int slot) const;
    // The display name of a slot of `layout` in the set `set` (none: the layout's own names). The
    // texts of some labels number their slots ("Side Button %d"): a slot of such a label that the
    // layout names without an ordinal is numbered by its place among the slots so named.
    [[nodiscard]] static std::string name(const InputLayout& layout, int slot,
                                          std::optional<int> set, const Localizer& localizer);

  private:
    const InputsModel& model_;
    const Localizer& localizer_;
};

}  // namespace cobaltine
