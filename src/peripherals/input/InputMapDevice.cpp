/*
 * Writes a batch of assignments one entry at a time. The layout's rules first decide the order,
 * then each entry goes through setInput and its outcome is filed in one InputResult. A refused or
 * unconfirmed entry does not stop the batch, while another error ends it and leaves the earlier
 * writes in place.
 */
#include "peripherals/input/InputMapDevice.h"

#include "peripherals/Collections.h"

#include <algorithm>

namespace cobaltine {

namespace {

// Entries that keep a requirement first (so it is never lost midway), entries that move an
// action allowed only once last (so its old slot has been reassigned before), the rest between.
std::vector<InputEntry> writeOrder(const std::vector<InputEntry>& entries,
                                   const std::optional<InputLayout>& layout) {
    if (!layout) return entries;
    std::vector<InputEntry> uniqueMoves, keepers, rest;
    for (const InputEntry& entry : entries) {
        // Tested before the requirements, so an action that is both unique and required goes last.
        // A batch of plain, unique, required is written as required, plain, unique.
        if (contains(layout->unique(), entry.action)) {
            uniqueMoves.push_back(entry);
            continue;
        }
        const bool keeps = std::any_of(
            layout->required().begin(), layout->required().end(),
            [&](const InputLayout::Requirement& r) { return r.isMet(std::vector{entry}); });
        (keeps ? keepers : rest).push_back(entry);
    }
    std::vector<InputEntry> order = std::move(keepers);
    order.insert(order.end(), rest.begin(), rest.end());
    order.insert(order.end(), uniqueMoves.begin(), uniqueMoves.end());
    return order;
}

}  // namespace

Result<InputResult> InputMapDevice::setInputs(const std::vector<InputEntry>& entries, int set) {
    const auto layout = inputLayout();
    // Only a failed read ends here; a device that reports no layout still gets its writes, in
    // batch order.
    if (!layout) return fail(layout.error());

    InputResult result;
    for (const InputEntry& entry : writeOrder(entries, *layout)) {
        const Status written = setInput(entry, set);
        if (written) {
            result.applied.push_back(entry);
            continue;
        }
        switch (written.error()) {
            case PeripheralError::invalidValue:
            case PeripheralError::notSupported:
            case PeripheralError::failure:
                result.rejected.push_back(entry.slot);
                break;
            case PeripheralError::unverified:
                result.unverified.push_back(entry.slot);
                break;
            default:
                // The failing entry and those after it are in no list, and the call still returns
                // a value, so a caller must check interruption.
                result.interruption = written.error();
                return result;
        }
    }
    return result;
}

}  // namespace cobaltine
