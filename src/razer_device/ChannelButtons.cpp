// The channel's button tables: which profile a read addresses, and the read of one profile's
// buttons (mice) or keys (keyboards), through the device's id list or a scan of every id.
#include "peripherals/contract/JobCancellation.h"
#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"
#include "razer_protocol/ButtonCommands.h"

namespace cobaltine::razer {

namespace {

constexpr std::uint8_t firstProfile = 1;
constexpr std::uint8_t lastProfile = 8;
// A device without profiles keeps its buttons as profile 1.
constexpr std::uint8_t profileless = 1;

}  // namespace

Result<std::optional<std::uint8_t>> Channel::buttonProfile() {
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (*active) return *active;
    const auto ids = probe(commands::buttonIDs());
    if (!ids) return fail(ids.error());
    if (*ids) return std::optional(profileless);
    return std::nullopt;
}

Result<std::optional<ButtonTable>> Channel::buttonTable(std::optional<std::uint8_t> profile) {
    const auto addressed = buttonProfile();
    if (!addressed) return fail(addressed.error());
    if (!*addressed) return std::nullopt;
    const std::uint8_t p = profile.value_or(**addressed);
    if (p < firstProfile || p > lastProfile) return std::nullopt;

    std::vector<std::uint8_t> ids;
    bool scans = false;
    if (isKeyboard_) {
        ids = travelKeys();
        ids.insert(ids.end(), KeyTravel::controls.begin(), KeyTravel::controls.end());
    } else {
        const auto listed = probe(commands::buttonIDs());
        if (!listed) return fail(listed.error());
        if (*listed) {
            ids = std::move(**listed);
        } else {
            scans = true;
            for (int id = 1; id <= lastButtonID; ++id)
                ids.push_back(static_cast<std::uint8_t>(id));
        }
    }

    std::vector<ButtonEntry> entries;
    for (std::uint8_t id : ids) {
        // A scan costs up to 255 requests; a cancelled job stops it between two of them.
        if (jobCancelled()) return fail(PeripheralError::cancelled);
        const Command<ButtonAction> read =
            isKeyboard_ ? commands::key(id, p) : commands::button(id, p);
        if (scans) {
            const auto action = probe(read);
            if (!action) return fail(action.error());
            if (*action) entries.push_back(ButtonEntry{id, std::move(**action)});
        } else {
            auto action = send(read);
            if (!action) return fail(action.error());
            entries.push_back(ButtonEntry{id, std::move(*action)});
        }
    }
    if (scans) {
        std::vector<std::uint8_t> found;
        for (const ButtonEntry& entry : entries)
            found.push_back(entry.id);
        scanned_ = std::move(found);
    }
    if (entries.empty()) return std::nullopt;
    return std::optional(ButtonTable(p, std::move(entries)));
}

}  // namespace cobaltine::razer
