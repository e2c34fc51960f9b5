// The Burst II Air's regions (each profile's sensor and buttons block), putting the kept
// originals back, the write journal's recovery, and the diagnostic report.
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/EnumNames.h"
#include "peripherals/policies/RestoreOffer.h"
#include "turtle_beach_device/BurstAirMouse.h"

namespace cobaltine::turtlebeach {

using BurstAir::Block;

namespace {

namespace burstAirRestore {

// A region name's profile number: the decimal digits after its letter; none for anything else,
// and for a number written with a leading zero, which names no region the driver writes.
std::optional<int> regionNumber(std::string_view rest) {
    // Testing every character first also refuses a sign, which from_chars would accept in "-1". So
    // "12" gives 12, while "", "0", "01" and "1a" give none.
    if (rest.empty() || rest[0] == '0' ||
        !std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // Digits alone can still be too large for an int: "99999999999" ends here with a range error
    // and names no region.
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

std::string hex(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

}  // namespace burstAirRestore

}  // namespace

Result<std::vector<Step>> BurstAirMouse::regions() {
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    std::vector<Step> list;
    // Two profiles give s1, b1, s2, b2. The count comes from the mouse at the time of the call, so
    // an original kept for a profile beyond it is not looked at.
    for (int i = 0; i < profiles->count; ++i) {
        list.push_back(step(i, {}));
        list.push_back(buttonStep(i, {}));
    }
    return list;
}

Result<bool> BurstAirMouse::canRestore() {
    // Answers false without a path, where regions() would fail on its first block read.
    if (!link_->path()) return false;
    // Passes on both outcomes that end the question: the error, or a plain false.
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    const auto all = regions();
    if (!all) return fail(all.error());
    const PersistentStore memory = store();
    for (const Step& region : *all) {
        const auto original = memory.original(region.region);
        // Regions without a kept original are skipped before the device is read, so only blocks
        // that could be restored cost a read. The first one that differs settles the answer.
        if (!original) continue;
        const auto current = region.read();
        if (!current) return fail(current.error());
        if (*current != *original) return true;
    }
    return false;
}

Status BurstAirMouse::restoreOriginal() {
    const auto all = regions();
    if (!all) return fail(all.error());
    PersistentStore memory = store();
    // Originals come from disk: every one must be a sound block before anything is read or
    // written.
    std::vector<std::pair<const Step*, Bytes>> kept;
    // Works in three passes: collect and check the originals, compare them with the device, then
    // write the differences in one transaction. The pointers in `kept` refer to elements of `all`,
    // which must therefore stay alive and unchanged until the steps are built.
    for (const Step& region : *all) {
        auto original = memory.original(region.region);
        if (!original) continue;
        // One unsound original refuses the whole restore, so the mouse is not left with some
        // profiles put back and others not.
        if (!region.isValid(*original)) return fail(PeripheralError::invalidValue);
        kept.emplace_back(&region, std::move(*original));
    }
    // Nothing kept is an error, while originals that all match the device already are a success
    // with no write.
    if (kept.empty()) return fail(PeripheralError::notSupported);
    std::vector<Step> steps;
    for (auto& [region, original] : kept) {
        const auto current = region->read();
        if (!current) return fail(current.error());
        if (*current == original) continue;
        // The region is shared and carries empty wanted bytes, so a copy is filled with the
        // original.
        Step back = *region;
        back.wanted = std::move(original);
        steps.push_back(std::move(back));
    }
    if (steps.empty()) return ok();
    return memory.transaction(steps);
}

Result<Journal::State> BurstAirMouse::journalState() {
    return store().state();
}

Result<std::optional<Step>> BurstAirMouse::journalStep(const Journal::Entry& entry) {
    const std::string_view name = entry.region;
    // substr(1) below throws on an empty string, so this test has to come first.
    if (name.empty()) return std::optional<Step>();
    const auto number = burstAirRestore::regionNumber(name.substr(1));
    if (!number) return std::optional<Step>();
    const auto state = profileState();
    if (!state) return fail(state.error());
    // A well-formed number still has to be a profile the mouse stores; otherwise the entry yields
    // no step. Region numbers count from 1 and step indexes from 0, so "b3" becomes buttonStep(2).
    if (!*state || std::ranges::find((*state)->stored, *number) == (*state)->stored.end())
        return std::optional<Step>();
    if (name[0] == 's') return std::optional(step(*number - 1, entry.wanted));
    if (name[0] == 'b') return std::optional(buttonStep(*number - 1, entry.wanted));
    return std::optional<Step>();
}

Result<Recovery> BurstAirMouse::recoverJournal() {
    // The store asks for a step per entry, and journalStep() needs the profile state to answer, so
    // recovery can fail when that state can't be had.
    return store().recover([this](const Journal::Entry& entry) { return journalStep(entry); });
}

Status BurstAirMouse::setJournalAside() {
    return store().setAside();
}

std::vector<std::string> BurstAirMouse::report() {
    using burstAirRestore::hex;
    const auto& path = link_->path();
    // Low energy is tested before the target, and the cable is what remains when neither applies.
    const char* word = !path               ? "none"
                       : path->isLowEnergy ? "bluetooth"
                       : path->target != 0 ? "receiver"
                                           : "cable";
    const Means means = noticeMeans();
    const std::string notices =
        means.isAvailable() ? "available" : "needs " + std::string(toText(*means.needed()));
    std::vector<std::string> lines{fmt::format("burstair product {:x} path {}", productID_, word),
                                   "burstair notices " + notices};
    // Each of these blocks is read on its own, and a failure becomes a line of the report, so one
    // unreadable block does not hide the others.
    for (const Block block :
         {Block::status, Block::profile, Block::debounce, Block::liftOff, Block::link}) {
        const auto bytes = link_->read(block, 0, 0);
        lines.push_back(
            bytes ? fmt::format("burstair {} {}", BurstAir::name(block), hex(*bytes))
                  : fmt::format("burstair {} -> {}", BurstAir::name(block), toText(bytes.error())));
    }
    // Ends the report early but keeps the lines gathered so far.
    auto failed = [&lines](PeripheralError error) {
        lines.push_back(fmt::format("burstair sensor/buttons -> {}", toText(error)));
        return lines;
    };
    const auto profiles = this->profiles();
    if (!profiles) return failed(profiles.error());
    const auto active = static_cast<std::uint8_t>(profiles->active);
    // Read through the link and not through sensor(), so that a block which fails validation still
    // shows its raw bytes.
    const auto sensorBytes = link_->read(Block::sensor, active, 1);
    if (!sensorBytes) return failed(sensorBytes.error());
    lines.push_back("burstair sensor " + hex(*sensorBytes));
    const auto buttons = link_->read(Block::buttons, active, 0);
    if (!buttons) return failed(buttons.error());
    lines.push_back("burstair buttons " + hex(*buttons));
    return lines;
}

}  // namespace cobaltine::turtlebeach
