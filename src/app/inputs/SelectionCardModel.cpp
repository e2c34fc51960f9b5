/*
 * Derives the card's state from the model on each call and stores nothing. `content()` builds on
 * `edited()`, so the editor is chosen exactly when there is an entry for it.
 */
#include "app/inputs/SelectionCardModel.h"

namespace cobaltine {

std::optional<InputEntry> SelectionCardModel::edited() const {
    const auto slot = model_.selection();
    if (!slot) return std::nullopt;
    for (const InputEntry& entry : model_.shown())
        if (entry.slot == *slot) return entry;
    return std::nullopt;
}

SelectionCardModel::Content SelectionCardModel::content() const {
    if (edited()) return Content::editor;
    // A single selected slot that has no shown entry lands here too and is counted.
    if (!model_.selected().empty()) return Content::count;
    return Content::hint;
}

std::string SelectionCardModel::footnoteKey(const std::string& explanation) const {
    if (model_.isEditable() || !model_.table()) return explanation;
    const auto lock = model_.lock();
    if (!lock) return "buttons.readOnly";
    // The check cannot write while the other connection's journal is pending: what ends it.
    if (*lock == Lock::checking)
        if (const auto elsewhere = model_.journalElsewhere())
            return *elsewhere == Connection::wired ? "buttons.elsewhere.wired"
                                                   : "buttons.elsewhere.wireless";
    return "lock." + lock->name();
}

}  // namespace cobaltine
