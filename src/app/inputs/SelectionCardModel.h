#pragma once
// SelectionCardModel: what the selection card under a device's buttons or keyboard shows,
// without Qt: the editor of the one selected slot, the number of selected slots, or the hint;
// whether the extra rows show; and the footnote's key, which says why the map cannot be edited.
#include <optional>
#include <string>

#include "app/inputs/InputsModel.h"

namespace cobaltine {

class SelectionCardModel {
  public:
    enum class Content { editor, count, hint };

    explicit SelectionCardModel(const InputsModel& model) : model_(model) {}

    [[nodiscard]] Content content() const;
    // The selected slot's entry, when the editor shows.
    [[nodiscard]] std::optional<InputEntry> edited() const;
    // The extra view shows only while the map can be edited.
    [[nodiscard]] bool showsExtra() const { return model_.isEditable(); }
    // The card's `explanation` while the map can be edited or nothing is loaded, else why not.
    [[nodiscard]] std::string footnoteKey(const std::string& explanation) const;

  private:
    const InputsModel& model_;
};

}  // namespace cobaltine
