// The channel's originals of device memory and the journal steps of its regions. Three kinds of
// region are written through the journal:
//
//   p.json                  the button table of profile p, as a button file
//   p.more.json ...         buttons the first original of profile p lacked (kept only)
//   p.more8.json
//   rate.n                  the high-frequency code of polling slot n
//   <kind>.p.<first key>    one batch of analog-key records of profile p
//
// Originals are kept per unit under "razer-<unit>-"; those of earlier versions, kept under
// "original-<key of serial or name>-", are still found.
#include <algorithm>
#include <charconv>
#include <stop_token>

#include <fmt/format.h>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/contract/PeripheralIdentity.h"
#include "razer_device/ButtonFiles.h"
#include "razer_device/Channel.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/GeneralCommands.h"

namespace cobaltine::razer {

namespace {

constexpr std::string_view family = "razer";
constexpr int overflowRegions = 8;

// A decimal number 0...255 written with digits only.
std::optional<std::uint8_t> profileNumber(std::string_view text) {
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::vector<std::string_view> parts(std::string_view name) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t point = std::min(name.find('.', start), name.size());
        if (point > start) result.push_back(name.substr(start, point - start));
        start = point + 1;
    }
    return result;
}

bool isButtonFile(const Bytes& bytes) {
    return ButtonFiles::entries(bytes).has_value();
}

bool hasID(const std::vector<ButtonEntry>& entries, std::uint8_t id) {
    return std::ranges::any_of(entries, [id](const ButtonEntry& e) { return e.id == id; });
}

// The action of the first entry with the id.
std::optional<ButtonAction> actionOf(const std::vector<ButtonEntry>& entries, std::uint8_t id) {
    const auto found = std::ranges::find(entries, id, &ButtonEntry::id);
    if (found == entries.end()) return std::nullopt;
    return found->action;
}

// A table's entries laid out as the id and the action's block each: the pieces in which a table
// write reaches the device, one button (or key) per report, at fixed places.
std::optional<Bytes> laidOutEntries(const Bytes& bytes) {
    const auto entries = ButtonFiles::entries(bytes);
    if (!entries) return std::nullopt;
    Bytes laid;
    for (const ButtonEntry& entry : *entries) {
        laid.push_back(entry.id);
        const Bytes block = entry.action.block();
        laid.insert(laid.end(), block.begin(), block.end());
    }
    return laid;
}

Status sent(const Result<std::monostate>& result) {
    if (!result) return fail(result.error());
    return ok();
}

// The operation, run to its end whatever becomes of the job it runs in. A journal step cut
// short, between a write and its read-back or while a failed transaction is undone, would leave
// its region unknown and the journal pending.
template <class Operation>
auto toItsEnd(Operation operation) {
    return [operation = std::move(operation)](const auto&... arguments) {
        const JobCancellation uncancelled{std::stop_token()};
        return operation(arguments...);
    };
}

}  // namespace

std::string Channel::tableRegion(std::uint8_t profile) {
    return fmt::format("{}.json", profile);
}

std::string Channel::overflowRegion(std::uint8_t profile, int number) {
    if (number <= 1) return fmt::format("{}.more.json", profile);
    return fmt::format("{}.more{}.json", profile, number);
}

Result<PersistentStore> Channel::memory() {
    if (!copies_ && originals_ && name_) {
        const auto identity = identify();
        if (!identity) return fail(identity.error());
        // Without a unit (no product id) there is nothing to key the files by; identify again
        // next time.
        if (!identity->unit) return PersistentStore(std::nullopt);
        const std::string former = fmt::format(
            "original-{}-", PeripheralIdentity::storageKey(
                                identity->serialNumber ? *identity->serialNumber : *name_));
        copies_.emplace(originals_, family, *identity->unit, std::vector<std::string>{former});
    }
    return PersistentStore(copies_);
}

Result<Bytes> Channel::readTable(std::uint8_t profile) {
    const auto table = buttonTable(profile);
    if (!table) return fail(table.error());
    if (!*table) return fail(PeripheralError::invalidResponse);
    auto bytes = ButtonFiles::data((*table)->entries());
    if (!bytes) return fail(PeripheralError::invalidResponse);
    return std::move(*bytes);
}

Result<Secured> Channel::door(const ButtonTable& table) {
    auto store = memory();
    if (!store) return fail(store.error());
    const std::uint8_t profile = table.profile();
    return store->open(tableRegion(profile), [this, profile] { return readTable(profile); });
}

Result<std::optional<ButtonTable>> Channel::original(const ButtonTable& table, bool creating) {
    const std::uint8_t profile = table.profile();
    auto store = memory();
    if (!store) return fail(store.error());
    Bytes first;
    if (creating) {
        const auto secured = door(table);
        if (!secured) return fail(secured.error());
        first = secured->original();
    } else {
        auto kept = store->original(tableRegion(profile));
        if (!kept) return std::nullopt;
        first = std::move(*kept);
    }
    auto parsed = ButtonFiles::entries(first);
    if (!parsed) return fail(PeripheralError::damaged);
    std::vector<ButtonEntry> entries = std::move(*parsed);

    auto add = [&entries](const Bytes& bytes) -> Status {
        const auto more = ButtonFiles::entries(bytes);
        if (!more) return fail(PeripheralError::damaged);
        for (const ButtonEntry& entry : *more)
            if (!hasID(entries, entry.id)) entries.push_back(entry);
        return ok();
    };
    for (int number = 1; number <= overflowRegions; ++number) {
        std::vector<ButtonEntry> missing;
        for (const ButtonEntry& entry : table.entries())
            if (!hasID(entries, entry.id)) missing.push_back(entry);
        if (missing.empty()) break;
        const std::string name = overflowRegion(profile, number);
        if (const auto kept = store->original(name)) {
            if (const Status added = add(*kept); !added) return fail(added.error());
        } else if (creating) {
            const auto bytes = ButtonFiles::data(missing);
            if (!bytes) return fail(PeripheralError::invalidResponse);
            const auto secured = store->open(name, [&bytes]() -> Result<Bytes> { return *bytes; });
            if (!secured) return fail(secured.error());
            if (const Status added = add(secured->original()); !added) return fail(added.error());
        } else {
            break;
        }
    }
    return std::optional(ButtonTable(profile, std::move(entries)));
}

Status Channel::sendAction(std::uint8_t id, std::uint8_t profile, const ButtonAction& action) {
    const Status result = sent(send(isKeyboard_ ? commands::setKey(id, profile, action)
                                                : commands::setButton(id, profile, action)));
    if (result) pause_(interval);
    return result;
}

Status Channel::writeTable(std::uint8_t profile, const Bytes& bytes) {
    const auto wanted = ButtonFiles::entries(bytes);
    if (!wanted) return fail(PeripheralError::invalidValue);
    const auto current = buttonTable(profile);
    if (!current) return fail(current.error());
    if (!*current) return fail(PeripheralError::invalidValue);

    std::vector<ButtonEntry> changes;
    for (const ButtonEntry& entry : *wanted) {
        const auto now = (*current)->action(entry.id);
        if (now && *now != entry.action) changes.push_back(entry);
    }
    // The primary click and Fn go first, so that no moment leaves the device without them.
    auto isVital = [](const ButtonEntry& entry) {
        return entry.action == ButtonAction::mouse(MouseFunction::left) ||
               entry.action == ButtonAction::fn();
    };
    std::ranges::stable_partition(changes, isVital);
    for (const ButtonEntry& change : changes)
        if (const Status written = sendAction(change.id, profile, change.action); !written)
            return written;
    tables_.erase(profile);
    return ok();
}

Status Channel::settleTable(std::uint8_t profile, const Bytes& now, const Bytes& before) {
    const auto next = ButtonFiles::entries(now);
    const auto previous = ButtonFiles::entries(before);
    if (!next || !previous) return fail(PeripheralError::invalidValue);
    for (const ButtonEntry& entry : *next) {
        const auto old = actionOf(*previous, entry.id);
        if (!old || *old == entry.action) continue;
        // The settings in effect (store 0) mirror the active profile of a mouse.
        if (const Status settled = settleButton(entry, profile); !settled) return settled;
    }
    return ok();
}

// A table is read button by button, a read that stops once the job is cancelled; within a
// step it runs to its end. The device takes it one entry at a time, each entry whole.
Step Channel::tableStep(std::uint8_t profile, Bytes wanted) {
    const auto entries = ButtonFiles::entries(wanted);
    const std::vector<std::size_t> pieces(entries ? entries->size() : 0,
                                          1 + ButtonAction::blockLength);
    const Step step(
        tableRegion(profile), std::move(wanted), isButtonFile,
        toItsEnd([this, profile] { return readTable(profile); }),
        toItsEnd([this, profile](const Bytes& bytes) { return writeTable(profile, bytes); }),
        toItsEnd([this, profile](const Bytes& now, const Bytes& before) {
            return settleTable(profile, now, before);
        }));
    return step.inPiecesLaidOut(laidOutEntries, pieces);
}

Step Channel::step(PollingSlot slot, Bytes wanted) {
    Step made(
        slot.region(), std::move(wanted),
        [](const Bytes& bytes) { return PollingSlot::isValid(bytes); },
        [this, slot] { return send(slot.read()); },
        [this, slot](const Bytes& bytes) -> Status {
            // Never more than one code byte reaches the device.
            if (!PollingSlot::isValid(bytes)) return fail(PeripheralError::invalidValue);
            const Status result = sent(send(slot.write(bytes)));
            if (result) pause_(interval);
            return result;
        });
    if (slot != PollingSlot::memory) return made;
    // The keyboard reloads its rate in use from the active profile's slot whenever the user
    // switches profiles with its keys: a rate in use of neither side is theirs. Once the other
    // slots are recovered, the keyboard runs the rate its active profile holds.
    return made.setByUser({}, {}, [this](const Bytes&, const Bytes& picked) -> Bytes {
        const auto profileSlot = activePolling();
        if (!profileSlot) return picked;
        const auto rate = send(profileSlot->read());
        return rate && PollingSlot::isValid(*rate) ? *rate : picked;
    });
}

Step Channel::step(const TravelBatch& batch, std::uint8_t profile, Bytes wanted) {
    return Step(
        batch.region(profile), std::move(wanted),
        [batch](const Bytes& bytes) { return batch.isValid(bytes); },
        [this, batch, profile] { return send(batch.read(profile)); },
        [this, batch, profile](const Bytes& bytes) -> Status {
            // Only whole records of the batch's keys fit its report.
            if (!batch.isValid(bytes)) return fail(PeripheralError::invalidValue);
            const Status result = sent(send(batch.write(profile, bytes)));
            if (result) pause_(interval);
            return result;
        });
}

std::optional<Step> Channel::step(std::string_view region, Bytes wanted) {
    const std::vector<std::string_view> names = parts(region);
    if (names.size() == 2 && names[1] == "json")
        if (const auto profile = profileNumber(names[0]))
            return tableStep(*profile, std::move(wanted));
    if (const auto slot = PollingSlot::ofRegion(region)) return step(*slot, std::move(wanted));
    if (names.size() == 3) {
        const auto kind = fromText<TravelBatch::Kind>(names[0]);
        const auto profile = profileNumber(names[1]);
        if (kind && profile)
            for (const TravelBatch& batch : batches(*kind))
                if (batch.region(*profile) == region)
                    return step(batch, *profile, std::move(wanted));
    }
    return std::nullopt;
}

}  // namespace cobaltine::razer
