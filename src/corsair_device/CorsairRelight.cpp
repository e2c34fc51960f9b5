// The rewrite of the active stored profile's lighting: a new effect file when one is needed, the
// effect files that change, the lights list, then the program's own effect files no longer
// listed, committed as one journaled file change.
#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

Status CorsairPeripheral::relight(const LightEffect& effect, const std::vector<int>& leds,
                                  int position) {
    auto copied = copiesOf(position);
    if (!copied) return fail(copied.error());
    if (!*copied || !(*copied)->stored.lightsFile) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    auto allowed = admitted(unit.stored);
    if (!allowed) return fail(allowed.error());
    const std::uint16_t lightsFile = *unit.stored.lightsFile;
    const Namer name = namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    forget();
    auto written = link_->files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        Tree tree(files);
        auto lights = files.read(lightsFile);
        if (!lights) return fail(lights.error());
        std::map<std::uint16_t, Bytes> effects;
        for (const std::uint16_t id : BragiProfile::effectFiles(*lights)) {
            if (effects.contains(id)) continue;
            auto bytes = files.read(id);
            if (!bytes) return fail(bytes.error());
            effects.emplace(id, std::move(*bytes));
        }
        const auto plan = BragiProfile::relight(effect, leds, *lights, effects, *allowed);
        if (!plan) return fail(PeripheralError::invalidValue);
        std::vector<Change> changes;
        std::optional<std::uint16_t> fresh;
        if (plan->freshEffect) {
            auto known = tree.known();
            if (!known) return fail(known.error());
            auto free = files.unused(firstNewFile, (*known)->all());
            if (!free) return fail(free.error());
            fresh = *free;
            changes.push_back(Change::edit(*free, Change::createdRegion(*free), *plan->freshEffect,
                                           BragiProfile::Kind::effect, true));
        }
        for (const auto& [id, bytes] : plan->rewritten)
            changes.push_back(Change::edit(id, name(id), bytes, BragiProfile::Kind::effect, false));
        changes.push_back(Change::edit(lightsFile, name(lightsFile), plan->list(fresh),
                                       BragiProfile::Kind::lights, false));
        // Only the program's own files can be deleted: a device's own effect file leaves the
        // list and stays on the device, its original kept so that its LEDs still show (off).
        std::vector<std::uint16_t> unlisted;
        for (const std::uint16_t id : plan->dropped) {
            if (BragiLink::isOwn(id))
                changes.push_back(
                    Change::edit(id, name(id), Bytes{}, BragiProfile::Kind::effect, false));
            else
                unlisted.push_back(id);
        }
        if (auto kept = keep(lightsFile, name(lightsFile), unit.originals, files); !kept)
            return fail(kept.error());
        for (const std::uint16_t id : unlisted)
            if (auto kept = keep(id, name(id), unit.originals, files); !kept)
                return fail(kept.error());
        if (auto committed = commit(changes, tree, unit.originals, files); !committed)
            return fail(committed.error());
        return true;
    });
    if (!written) return fail(written.error());
    return ok();
}

}  // namespace cobaltine::corsair
