// The channel's button and key assignments as input entries: reading a profile's table (cached
// per profile), the original and factory assignments, writing a planned batch with an account of
// what happened, and the button file that exports and imports assignments.
#include <algorithm>

#include "razer_device/ActionMapping.h"
#include "razer_device/ButtonFiles.h"
#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"

namespace cobaltine::razer {

namespace {

// The model's buttons with their factory actions, in model order.
std::vector<ButtonEntry> factoryEntries(const std::optional<KnownModel>& model) {
    std::vector<ButtonEntry> entries;
    if (model)
        for (const ModelButton& button : model->buttons)
            entries.push_back({button.id, button.factory});
    return entries;
}

std::optional<ButtonAction> factoryAction(const std::optional<KnownModel>& model, std::uint8_t id) {
    if (!model) return std::nullopt;
    const auto found = std::ranges::find(model->buttons, id, &ModelButton::id);
    if (found == model->buttons.end()) return std::nullopt;
    return found->factory;
}

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
    return std::ranges::find(list, value) != list.end();
}

}  // namespace

Result<ButtonTable> Channel::table(int profile) {
    if (!isByte(profile)) return fail(PeripheralError::invalidValue);
    const auto number = static_cast<std::uint8_t>(profile);
    if (const auto cached = tables_.find(number); cached != tables_.end()) return cached->second;
    auto read = buttonTable(number);
    if (!read) return fail(read.error());
    if (!*read) return fail(PeripheralError::invalidValue);
    tables_.insert_or_assign(number, **read);
    return std::move(**read);
}

std::vector<InputEntry> Channel::inputs(const std::vector<ButtonEntry>& entries) {
    std::vector<InputEntry> shown;
    for (const ButtonEntry& entry : entries)
        shown.push_back({entry.id, input(entry.action, entry.id)});
    return shown;
}

Result<std::vector<ButtonEntry>> Channel::entries(const std::vector<InputEntry>& inputs,
                                                  const ButtonTable& table,
                                                  const std::optional<ButtonTable>& original) {
    std::vector<ButtonEntry> result;
    for (const InputEntry& entry : inputs) {
        if (!isByte(entry.slot)) return fail(PeripheralError::invalidValue);
        const auto id = static_cast<std::uint8_t>(entry.slot);
        std::vector<ButtonAction> kept;
        for (const auto& action : {table.action(id), original ? original->action(id) : std::nullopt,
                                   factoryAction(factoryModel(), id)})
            if (action) kept.push_back(*action);
        const auto action = buttonAction(entry.action, id, isKeyboard_, kept);
        if (!action || (!contains(kept, *action) && !action->isAssignable(id)))
            return fail(PeripheralError::invalidValue);
        result.push_back({id, *action});
    }
    return result;
}

Result<InputTable> Channel::inputTable(int set) {
    // Always the device's table: what the editor shows must not come from a stale cache.
    if (isByte(set)) tables_.erase(static_cast<std::uint8_t>(set));
    const auto read = table(set);
    if (!read) return fail(read.error());
    return InputTable{set, inputs(read->entries())};
}

Result<std::optional<std::vector<InputEntry>>> Channel::inputSnapshot(InputSnapshot which,
                                                                      int set) {
    using Entries = std::optional<std::vector<InputEntry>>;
    const auto current = table(set);
    if (!current) return fail(current.error());
    if (which == InputSnapshot::factory) {
        const std::optional<KnownModel>& model = factoryModel();
        if (!model) return Entries();
        std::vector<ButtonEntry> factory;
        for (const ModelButton& button : model->buttons)
            if (current->action(button.id)) factory.push_back({button.id, button.factory});
        if (factory.empty()) return Entries();
        std::ranges::stable_sort(factory, {}, &ButtonEntry::id);
        return Entries(inputs(factory));
    }
    // The original is kept now only for the profile in effect, whose content is what it was.
    const auto active = buttonProfile();
    if (!active) return fail(active.error());
    const auto original = this->original(*current, *active == set);
    if (!original) return fail(original.error());
    if (!*original) return Entries();
    return Entries(inputs((*original)->entries()));
}

Result<InputResult> Channel::setInputs(const std::vector<InputEntry>& requested, int set) {
    const auto active = buttonProfile();
    if (!active) return fail(active.error());
    // Assignments go only into the profile in effect.
    if (!*active || **active != set) return fail(PeripheralError::stale);
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    if (!*layout) return fail(PeripheralError::stale);
    const auto profiles = profileState();
    if (!profiles) return fail(profiles.error());
    const InputLayout guarded = (*layout)->guarded(!isKeyboard_, *profiles);

    // Planned against the table the device holds now: another program, or the unit's other
    // link, may have assigned a button since the last reading, and a batch planned against that
    // reading's table would skip what it rewrote.
    tables_.erase(static_cast<std::uint8_t>(set));
    const auto current = table(set);
    if (!current) return fail(current.error());
    const auto original = this->original(*current, true);
    if (!original) return fail(original.error());
    if (!*original) return fail(PeripheralError::failure);

    const InputTable shown{set, inputs(current->entries())};
    std::vector<InputEntry> kept = shown.entries;
    for (const auto& more :
         {inputs((*original)->entries()), inputs(factoryEntries(factoryModel()))})
        kept.insert(kept.end(), more.begin(), more.end());

    const ProvenActions provenActions = proven(isKeyboard_);
    for (const InputEntry& entry : requested)
        if (const auto single = guarded.planned(entry, shown, provenActions, kept); !single)
            return fail(single.error());
    const auto plan = guarded.plan(requested, shown, kept);
    if (!plan) return fail(PeripheralError::invalidValue);

    const auto writes = entries(plan->writes, *current, *original);
    if (!writes) return fail(writes.error());
    // Every button written must have its original kept, or a restore could not bring it back.
    for (const ButtonEntry& write : *writes)
        if (!(*original)->action(write.id)) return fail(PeripheralError::failure);

    const auto door = this->door(*current);
    if (!door) return fail(door.error());
    const auto applied = apply(*writes, *current, *door);
    const std::uint8_t profile = current->profile();
    // After an interruption or a failure the content of a button is unknown: the next batch
    // must read the table again rather than take a stale action as the one to put back.
    if (!applied || applied->interruption) {
        tables_.erase(profile);
        if (!applied) return fail(applied.error());
    } else {
        tables_.insert_or_assign(profile, applied->table);
    }

    InputResult result;
    for (const InputEntry& write : plan->writes)
        if (contains(applied->applied, static_cast<std::uint8_t>(std::clamp(write.slot, 0, 255))))
            result.applied.push_back(write);
    for (const std::uint8_t id : applied->rejected)
        result.rejected.push_back(id);
    for (const std::uint8_t id : applied->unverified)
        result.unverified.push_back(id);
    for (const std::uint8_t id : applied->withheld)
        result.withheld.push_back(id);
    if (plan->skippedLocked)
        for (const InputEntry& entry : requested)
            if (guarded.isLocked(entry.slot, set)) result.withheld.push_back(entry.slot);
    result.interruption = applied->interruption;
    return result;
}

Status Channel::setInput(const InputEntry& entry, int set) {
    const auto result = setInputs({entry}, set);
    if (!result) return fail(result.error());
    if (result->interruption) return fail(*result->interruption);
    if (!result->unverified.empty()) return fail(PeripheralError::unverified);
    if (!result->rejected.empty()) return fail(PeripheralError::failure);
    if (!result->withheld.empty()) return fail(PeripheralError::invalidValue);
    return ok();
}

Result<Bytes> Channel::inputArchive(const std::vector<InputEntry>& inputs, int set) {
    const auto current = table(set);
    if (!current) return fail(current.error());
    const auto original = this->original(*current, false);
    if (!original) return fail(original.error());
    const auto written = entries(inputs, *current, *original);
    if (!written) return fail(written.error());
    auto file = ButtonFiles::data(*written);
    if (!file) return fail(PeripheralError::failure);
    return std::move(*file);
}

Result<std::vector<InputEntry>> Channel::inputEntries(const Bytes& archive, int) {
    // Nothing is checked against the device here; the entries are checked when applied.
    const auto read = ButtonFiles::entries(archive);
    if (!read)
        return fail(read.error() == ButtonFileError::unsupportedVersion
                        ? PeripheralError::notSupported
                        : PeripheralError::invalidValue);
    return inputs(*read);
}

}  // namespace cobaltine::razer
