// The refile of CorsairPeripheral: files of the active stored profile written again with the
// bytes they hold, as one journaled transaction, so that a probe of a setting kept in files
// writes without changing anything; and the listings that name those files.
#include <algorithm>
#include <utility>

#include "corsair_device/CorsairPeripheral.h"
#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

namespace corsair_refile {

using Kind = BragiProfile::Kind;

// The part files of the active profile, where its list position names them.
const BragiProfile::Parts* activeParts(const BragiProfile& stored) {
    if (stored.index < 0 || static_cast<std::size_t>(stored.index) >= stored.parts.size())
        return nullptr;
    return &stored.parts[static_cast<std::size_t>(stored.index)];
}

// A file named twice (an effect or action file two entries share) is written once: the
// transaction takes one step per region.
CorsairPeripheral::Listing once(const CorsairPeripheral::Listing& listed) {
    CorsairPeripheral::Listing kept;
    for (const auto& entry : listed)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const auto& earlier) { return earlier.first == entry.first; }))
            kept.push_back(entry);
    return kept;
}

}  // namespace corsair_refile

CorsairPeripheral::Refiling CorsairPeripheral::propertiesListing() {
    return [](const BragiProfile& stored, BragiLink::Files&) -> Result<Listing> {
        if (!stored.propertiesFile) return Listing{};
        return Listing{{*stored.propertiesFile, BragiProfile::Kind::properties}};
    };
}

CorsairPeripheral::Refiling CorsairPeripheral::lightingListing() {
    return [](const BragiProfile& stored, BragiLink::Files& files) -> Result<Listing> {
        if (!stored.lightsFile) return Listing{};
        auto lights = files.read(*stored.lightsFile);
        if (!lights) return fail(lights.error());
        Listing listed;
        for (const std::uint16_t id : BragiProfile::effectFiles(*lights))
            listed.emplace_back(id, BragiProfile::Kind::effect);
        listed.emplace_back(*stored.lightsFile, BragiProfile::Kind::lights);
        return listed;
    };
}

CorsairPeripheral::Refiling CorsairPeripheral::inputsListing(bool ownsKeys) {
    return [ownsKeys](const BragiProfile& stored, BragiLink::Files& files) -> Result<Listing> {
        const auto& inputs = stored.inputs;
        if (!inputs.keysFile) return Listing{};
        if (!inputs.assignmentsFile) {
            if (!ownsKeys) return Listing{};
            return Listing{{*inputs.keysFile, BragiProfile::Kind::keys}};
        }
        auto assignments = files.read(*inputs.assignmentsFile);
        if (!assignments) return fail(assignments.error());
        Listing listed;
        for (const BragiProfile::Assignment& record : BragiProfile::assignments(*assignments))
            if (record.action) listed.emplace_back(*record.action, BragiProfile::Kind::action);
        listed.emplace_back(*inputs.keysFile, BragiProfile::Kind::keys);
        listed.emplace_back(*inputs.assignmentsFile, BragiProfile::Kind::assignments);
        return listed;
    };
}

CorsairPeripheral::Refiling CorsairPeripheral::actuationListing() {
    return [](const BragiProfile& stored, BragiLink::Files&) -> Result<Listing> {
        const BragiProfile::Parts* parts = corsair_refile::activeParts(stored);
        if (!stored.actuation() || !parts) return Listing{};
        Listing listed;
        for (const auto& [id, kind] : parts->travel())
            if (kind == BragiProfile::Kind::actuation) listed.emplace_back(id, kind);
        return listed;
    };
}

CorsairPeripheral::Refiling CorsairPeripheral::triggerListing() {
    return [](const BragiProfile& stored, BragiLink::Files&) -> Result<Listing> {
        const BragiProfile::Parts* parts = corsair_refile::activeParts(stored);
        if (!stored.trigger() || !parts || !parts->trigger) return Listing{};
        return Listing{{*parts->trigger, BragiProfile::Kind::trigger}};
    };
}

Status CorsairPeripheral::refileProperties() {
    return refile(propertiesListing());
}

Status CorsairPeripheral::refile(const Refiling& listing) {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    // Without an originals store nothing could be kept: refused before any write.
    if (!*copied) return refusedUnsent(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    const Namer name = namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    forget();
    // A write that fails is reported as itself, even where the transaction puts things right.
    std::optional<PeripheralError> firstFailure;
    // False: refused with nothing but reads sent (host mode, which the reads hold too, is given
    // back before the answer).
    auto written = link_->files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        auto listed = listing(unit.stored, files);
        if (!listed) return fail(listed.error());
        const Listing plan = corsair_refile::once(*listed);
        if (plan.empty()) return false;
        std::vector<Step> steps;
        for (const auto& [id, kind] : plan) {
            auto bytes = files.read(id);
            if (!bytes) return fail(bytes.error());
            if (bytes->empty() || !BragiProfile::isSound(*bytes, kind)) return false;
            const Change change{.id = id,
                                .region = name(id),
                                .wanted = std::move(*bytes),
                                .kind = kind,
                                .isNew = false,
                                .restores = false,
                                .releasing = Change::Release::reference()};
            Step made = step(change, false, files);
            made.write = [write = std::move(made.write), &firstFailure](const Bytes& content) {
                Status done = write(content);
                if (!done && !firstFailure) firstFailure = done.error();
                return done;
            };
            steps.push_back(std::move(made));
        }
        if (auto done = PersistentStore(unit.originals).transaction(steps); !done)
            return fail(done.error());
        if (firstFailure) return fail(*firstFailure);
        return true;
    });
    if (!written) return fail(written.error());
    if (!*written) return refusedUnsent(PeripheralError::notSupported);
    return ok();
}

}  // namespace cobaltine::corsair
