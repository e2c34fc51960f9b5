// Writing button and key assignments into a profile: a batch through the profile's secured
// region, never leaving a mouse without a reachable primary click; the copy of an assignment of
// the active profile into the settings in effect; and the rewrite that tests whether
// assignments stick.
#include <algorithm>
#include <set>

#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"
#include "razer_protocol/ButtonCommands.h"

namespace cobaltine::razer {

namespace {

constexpr std::uint8_t inEffect = 0;

// The primary click and Fn are written before anything else of a batch.
bool isVital(const ButtonAction& action) {
    return action == primaryClick || action == ButtonAction::fn();
}

}  // namespace

Status Channel::settleButton(const ButtonEntry& entry, std::uint8_t profile) {
    if (isKeyboard_) return ok();
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (*active != profile) return ok();
    if (const Status written = sendAction(entry.id, inEffect, entry.action); !written)
        return written;
    const auto read = send(commands::button(entry.id, inEffect));
    if (!read) return fail(read.error());
    if (*read == entry.action) return ok();
    // A profile the user picked on the device since reloaded the settings in effect from the
    // profile it runs now: they are the user's, and mirror that profile.
    const auto now = probeActiveProfile();
    if (!now) return fail(now.error());
    return *now == profile ? fail(PeripheralError::unverified) : ok();
}

Result<ApplyResult> Channel::apply(const std::vector<ButtonEntry>& entries,
                                   const ButtonTable& table, const Secured& door) {
    const std::uint8_t profile = table.profile();
    const auto addressed = buttonProfile();
    if (!addressed) return fail(addressed.error());
    if (*addressed != profile) return fail(PeripheralError::stale);
    // Every id is checked before the first write: a batch that failed halfway would leave the
    // caller without an account of what was written.
    for (const ButtonEntry& entry : entries)
        if (!table.action(entry.id)) return fail(PeripheralError::invalidValue);

    std::set<std::uint8_t> wanted;
    for (const ButtonEntry& entry : entries)
        wanted.insert(entry.id);

    // Safe when a primary click stays reachable on a button the batch does not touch, as the
    // device holds it now.
    bool safe = isKeyboard_ || std::ranges::none_of(table.entries(), [](const ButtonEntry& e) {
                    return e.action == primaryClick;
                });
    for (const ButtonEntry& entry : table.entries()) {
        if (safe) break;
        if (entry.action != primaryClick || wanted.contains(entry.id)) continue;
        const auto now = send(commands::button(entry.id, profile));
        if (!now) return fail(now.error());
        safe = *now == primaryClick;
    }

    ApplyResult result{table};
    std::vector<ButtonEntry> order;
    for (const ButtonEntry& entry : entries)
        if (isVital(entry.action)) order.push_back(entry);
    for (const ButtonEntry& entry : entries) {
        if (isVital(entry.action)) continue;
        if (safe)
            order.push_back(entry);
        else
            result.withheld.push_back(entry.id);
    }

    const std::string region = tableRegion(profile);
    for (const ButtonEntry& entry : order) {
        const ButtonAction current = *table.action(entry.id);
        const std::uint8_t id = entry.id;
        const Status written = door.write<ButtonAction>(
            entry.action, current, region,
            [this, id, profile](const ButtonAction& value) {
                return sendAction(id, profile, value);
            },
            [this, id, profile]() -> Result<ButtonAction> {
                return send(isKeyboard_ ? commands::key(id, profile)
                                        : commands::button(id, profile));
            },
            [this, id, profile](const ButtonAction& value, const ButtonAction&) {
                return settleButton({id, value}, profile);
            });
        if (written) {
            result.table = result.table.applying({entry});
            result.applied.push_back(id);
        } else if (written.error() == PeripheralError::failure) {
            result.rejected.push_back(id);
        } else if (written.error() == PeripheralError::unverified) {
            result.unverified.push_back(id);
        } else {
            result.interruption = written.error();
            break;
        }
    }
    return result;
}

Status Channel::rewriteInput() {
    if (!originals_ || !name_ || !productID_) return fail(PeripheralError::notSupported);
    const auto read = buttonTable();
    if (!read) return fail(read.error());
    if (!*read) return fail(PeripheralError::notSupported);
    const ButtonTable& table = **read;
    const std::uint8_t profile = table.profile();
    // A mouse runs its active profile's buttons from the settings in effect, which no reading
    // shows and which the settle writes after the profile.
    bool settles = false;
    if (!isKeyboard_) {
        const auto active = probeActiveProfile();
        if (!active) return fail(active.error());
        settles = *active == profile;
    }
    for (const ButtonEntry& entry : table.entries()) {
        if (isVital(entry.action)) continue;
        const Command<ButtonAction> reading =
            isKeyboard_ ? commands::key(entry.id, profile) : commands::button(entry.id, profile);
        const WriteCommand writing = isKeyboard_
                                         ? commands::setKey(entry.id, profile, entry.action)
                                         : commands::setButton(entry.id, profile, entry.action);
        const auto raw = send(reading.raw());
        if (!raw) return fail(raw.error());
        // Only a button whose bytes are exactly what the write sends is written again, and on a
        // mouse only where the settings in effect hold them too.
        if (!reproduces(*raw, writing, reading.dataSize)) continue;
        if (settles) {
            const Command<ButtonAction> inUse = commands::button(entry.id, inEffect);
            const auto running = send(inUse.raw());
            if (!running) return fail(running.error());
            if (!reproduces(*running, commands::setButton(entry.id, inEffect, entry.action),
                            inUse.dataSize))
                continue;
        }
        if (const auto secured = door(table); !secured) return fail(secured.error());
        if (const Status written = sendAction(entry.id, profile, entry.action); !written)
            return written;
        const auto back = send(reading);
        if (!back) return fail(back.error());
        if (*back != entry.action) return fail(PeripheralError::unverified);
        return settleButton(entry, profile);
    }
    return fail(PeripheralError::notSupported);
}

}  // namespace cobaltine::razer
