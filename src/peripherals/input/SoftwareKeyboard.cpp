/*
 * Answers input-map requests by asking the device for its drawing each time and passing it, with
 * the stored assignments, through the SoftwareKeyMap rules. No drawing or table is cached here: a
 * write is planned against the table read during that call, and only then is the store changed.
 * inputLayout treats a missing drawing as an ordinary empty answer, whereas reading the table of
 * the valid set or writing fails with notSupported.
 */
#include "peripherals/input/SoftwareKeyboard.h"

#include "peripherals/contract/NotedReadings.h"
#include "peripherals/input/SoftwareKeyMap.h"

namespace cobaltine {

std::optional<SoftwareKeyboard> SoftwareKeyboard::make(
    std::shared_ptr<Peripheral> device, std::shared_ptr<SoftwareAssignments> assignments) {
    if (!device || !assignments) return std::nullopt;
    // The pointer stays good after device is moved into the result, as moving a shared_ptr leaves
    // the object it owns in place.
    auto* keys = capability<SoftwareKeysDevice>(*device);
    if (!keys) return std::nullopt;
    return SoftwareKeyboard(std::move(device), *keys, std::move(assignments));
}

std::vector<std::string> SoftwareKeyboard::report() {
    return notedReport(*device_);
}

Result<KeyboardArrangement> SoftwareKeyboard::drawing() {
    auto drawing = keys_->softwareKeys();
    if (!drawing) return fail(drawing.error());
    if (!*drawing) return fail(PeripheralError::notSupported);
    return std::move(**drawing);
}

Result<std::optional<InputLayout>> SoftwareKeyboard::inputLayout() {
    const auto drawing = keys_->softwareKeys();
    if (!drawing) return fail(drawing.error());
    if (!*drawing) return std::optional<InputLayout>{};
    return std::optional<InputLayout>{SoftwareKeyMap::layout(**drawing)};
}

Result<InputTable> SoftwareKeyboard::inputTable(int set) {
    if (set != SoftwareKeyMap::set) return fail(PeripheralError::invalidValue);
    const auto drawing = this->drawing();
    if (!drawing) return fail(drawing.error());
    return SoftwareKeyMap::table(*drawing, assignments_->assigned());
}

Status SoftwareKeyboard::setInput(const InputEntry& entry, int set) {
    const auto drawing = this->drawing();
    if (!drawing) return fail(drawing.error());
    // inputTable also checks the set number, so a wrong set is refused before anything is planned.
    const auto table = inputTable(set);
    if (!table) return fail(table.error());

    // Putting a key's own action back is always allowed, even where it is not offered.
    std::vector<InputEntry> keeping;
    if (const auto own = drawing->caps.find(entry.slot); own != drawing->caps.end())
        keeping.push_back(InputEntry{entry.slot, own->second});

    const auto plan = SoftwareKeyMap::layout(*drawing).planned(entry, *table, keeping);
    if (!plan) return fail(plan.error());
    // A locked slot is reported as an error rather than passed over, while a plan without writes
    // succeeds and leaves the store untouched.
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    if (plan->writes.empty()) return ok();

    // Back to its own action, the key simply sends its own usage again.
    if (!keeping.empty() && entry == keeping.front())
        assignments_->assign(std::nullopt, entry.slot);
    else
        assignments_->assign(entry.action, entry.slot);
    return ok();
}

}  // namespace cobaltine
