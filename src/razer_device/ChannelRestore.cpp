// Restoring the active profile's regions to their kept originals, and the journal of the unit's
// memory. The regions of a profile are its polling slot (keyboards with high-frequency slots),
// its travel batches (keyboards) and its button table; each is compared with the original kept
// before the first write, and those that differ are written back in one journaled transaction.
#include <algorithm>

#include "peripherals/policies/RestoreOffer.h"
#include "razer_device/ButtonFiles.h"
#include "razer_device/Channel.h"

namespace cobaltine::razer {

namespace {

bool hasOriginals(const std::shared_ptr<OriginalStore>& originals,
                  const std::optional<std::string>& name) {
    return originals != nullptr && name.has_value();
}

}  // namespace

Result<std::vector<Step>> Channel::changed() {
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    const std::uint8_t profile = store_;
    std::vector<Step> polling;
    std::vector<Step> travel;
    std::vector<Step> buttons;

    const auto slot = PollingSlot::ofProfile(profile);
    if (isKeyboard_ && slot && memory->copies()) {
        // A kept code that is missing or not a code gives nothing to restore.
        const auto original = memory->original(slot->region());
        if (original && PollingSlot::isValid(*original)) {
            const auto current = send(slot->read());
            if (!current) return fail(current.error());
            if (*current != *original) {
                const auto inUse = send(PollingSlot::memory.read());
                if (!inUse) return fail(inUse.error());
                // The memory slot first: it is the rate in effect.
                if (*inUse != *original) polling.push_back(step(PollingSlot::memory, *original));
                polling.push_back(step(*slot, *original));
            }
        }
    }

    if (isKeyboard_) {
        for (const TravelBatch::Kind kind : allCases<TravelBatch::Kind>()) {
            for (const TravelBatch& batch : batches(kind)) {
                const auto original = memory->original(batch.region(profile));
                if (!original || !batch.isValid(*original)) continue;
                const auto current = send(batch.read(profile));
                if (!current) return fail(current.error());
                if (*current != *original) travel.push_back(step(batch, profile, *original));
            }
        }
    }

    if (memory->original(tableRegion(profile))) {
        const auto current = table(profile);
        if (!current) return fail(current.error());
        // An original that no longer parses gives no button step.
        const auto original = this->original(*current, false);
        if (original && *original) {
            std::vector<ButtonEntry> merged;
            for (const ButtonEntry& entry : current->entries())
                merged.push_back(
                    ButtonEntry{entry.id, (*original)->action(entry.id).value_or(entry.action)});
            if (merged != current->entries())
                if (auto bytes = ButtonFiles::data(merged))
                    buttons.push_back(tableStep(profile, std::move(*bytes)));
        }
    }

    std::vector<Step> steps = std::move(polling);
    std::ranges::move(travel, std::back_inserter(steps));
    std::ranges::move(buttons, std::back_inserter(steps));
    return steps;
}

Result<bool> Channel::canRestore() {
    if (!hasOriginals(originals_, name_)) return false;
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (!*active) return false;
    // Judged at every ask against what the device holds now: another program, or the unit's
    // other link, may have moved a region away from its original or put it back since, so the
    // table is read afresh too.
    tables_.erase(**active);
    const auto steps = changed();
    if (!steps) return fail(steps.error());
    return !steps->empty();
}

Status Channel::restoreOriginal() {
    if (!hasOriginals(originals_, name_)) return fail(PeripheralError::notSupported);
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (!*active) return fail(PeripheralError::notSupported);
    // The table is read afresh: what the device holds now is what gets compared.
    tables_.erase(**active);
    const auto steps = changed();
    if (!steps) return fail(steps.error());
    if (steps->empty()) return ok();
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->transaction(*steps);
}

Result<Journal::State> Channel::journalState() {
    const auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->state();
}

Result<Recovery> Channel::recoverJournal() {
    tables_.clear();
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->recover([this](const Journal::Entry& entry) -> Result<std::optional<Step>> {
        return step(entry.region, entry.wanted);
    });
}

Status Channel::setJournalAside() {
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->setAside();
}

}  // namespace cobaltine::razer
