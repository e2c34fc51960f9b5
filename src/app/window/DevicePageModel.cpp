/*
 * Derives a section's readability and the form of the inputs page from values passed in, keeping
 * no state of its own.
 */
#include "app/window/DevicePageModel.h"

#include <algorithm>

namespace cobaltine {

bool isUnreadable(DeviceSection section, const DeviceState& state) {
    return std::ranges::any_of(capabilities(section), [&state](Capability capability) {
        return state.unreadable.contains(capability);
    });
}

InputsPageForm inputsPageForm(const InputsPageInputs& inputs) {
    // The order guards the pointers and the optional: each is tested before it is dereferenced.
    const bool canEdit = inputs.state != nullptr && inputs.state->inputs && inputs.model &&
                         inputs.identity && *inputs.identity == inputs.model->id();
    if (!canEdit) return InputsPageForm::cards;
    // One flag is enough: keepsOriginals alone already gives editorWithHeader.
    const bool hasHeader = inputs.hasNotes || inputs.isUnreadable || inputs.hasNotice ||
                           inputs.canRestore || inputs.keepsOriginals;
    return hasHeader ? InputsPageForm::editorWithHeader : InputsPageForm::editor;
}

}  // namespace cobaltine
