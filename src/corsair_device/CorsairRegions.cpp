// The names kept originals and journal entries of a Corsair device's files go by, and the file id
// read back from such a name; whether the device's profile set has kept originals, and whether
// its files still differ from them.
#include <fmt/format.h>
#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace corsairregions {

// The files a profile owns: the profile file, its properties, lights, assignments and keys
// files, then its key-travel files.
std::vector<std::uint16_t> ownFiles(std::uint16_t profileFile, const BragiProfile::Parts& parts) {
    std::vector<std::uint16_t> ids{profileFile};
    for (const auto& part : {parts.properties, parts.lights, parts.assignments, parts.keys})
        if (part) ids.push_back(*part);
    for (const auto& [id, kind] : parts.travel())
        ids.push_back(id);
    return ids;
}

}  // namespace corsairregions

CorsairPeripheral::Namer CorsairPeripheral::namer(const UnitOriginals& originals,
                                                  [[maybe_unused]] int product, int index,
                                                  const BragiProfile& stored) {
    const std::uint16_t profileFile =
        index >= 0 && static_cast<std::size_t>(index) < stored.files.size()
            ? stored.files[static_cast<std::size_t>(index)]
            : 0;
    // The slot: the profile's position in the kept list; its current one when no list is kept;
    // none for a profile the kept list does not hold.
    std::optional<std::size_t> slot = static_cast<std::size_t>(std::max(index, 0));
    if (const auto list = originals.original(listRegion)) {
        const auto kept = BragiProfile::profileFiles(*list);
        const auto found = std::find(kept.begin(), kept.end(), profileFile);
        slot = found == kept.end() ? std::nullopt
                                   : std::optional(static_cast<std::size_t>(found - kept.begin()));
    }
    return [slot, profileFile](std::uint16_t id) -> std::string {
        if (id == BragiProfile::listFile) return std::string(listRegion);
        if (!slot) return fmt::format("n{}-{:x}", profileFile, id);
        return fmt::format("{}-{:x}", *slot, id);
    };
}

std::optional<std::uint16_t> CorsairPeripheral::file(std::string_view region) {
    std::string_view last;
    std::size_t start = 0;
    while (start <= region.size()) {
        const std::size_t hyphen = std::min(region.find('-', start), region.size());
        if (hyphen > start) last = region.substr(start, hyphen - start);
        start = hyphen + 1;
    }
    if (last.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char digit : last) {
        const auto lower = static_cast<char>(digit | 0x20);
        std::uint32_t nibble = 0;
        if (digit >= '0' && digit <= '9') {
            nibble = static_cast<std::uint32_t>(digit - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            nibble = static_cast<std::uint32_t>(lower - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + nibble;
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool CorsairPeripheral::kept(const UnitOriginals& originals, int product,
                             const BragiProfile& stored) {
    if (originals.original(listRegion)) return true;
    for (std::size_t p = 0; p < stored.files.size() && p < stored.parts.size(); ++p) {
        const auto name = namer(originals, product, static_cast<int>(p), stored);
        for (const std::uint16_t id : corsairregions::ownFiles(stored.files[p], stored.parts[p]))
            if (originals.original(name(id))) return true;
    }
    return false;
}

Result<bool> CorsairPeripheral::changed(const UnitOriginals& originals, int product,
                                        const BragiProfile& stored, const BragiProfile::Read& read,
                                        const Present& present) {
    // A file that no longer exists reads empty and so differs from its original.
    const auto differsFrom = [&](std::uint16_t id, const Bytes& original) -> Result<bool> {
        auto now = read(id);
        if (!now) return fail(now.error());
        return *now != original;
    };
    if (const auto list = originals.original(listRegion)) {
        auto differs = differsFrom(BragiProfile::listFile, *list);
        if (!differs || *differs) return differs;
    }
    for (std::size_t p = 0; p < stored.files.size() && p < stored.parts.size(); ++p) {
        const auto name = namer(originals, product, static_cast<int>(p), stored);
        const BragiProfile::Parts& parts = stored.parts[p];
        std::vector<std::uint16_t> ids = corsairregions::ownFiles(stored.files[p], parts);
        if (parts.lights) {
            if (const auto lights = originals.original(name(*parts.lights))) {
                const auto effects = BragiProfile::effectFiles(*lights);
                ids.insert(ids.end(), effects.begin(), effects.end());
            }
        }
        if (parts.assignments) {
            if (const auto assigned = originals.original(name(*parts.assignments))) {
                const auto actions = BragiProfile::actions(*assigned);
                ids.insert(ids.end(), actions.begin(), actions.end());
            }
        }
        for (const std::uint16_t id : ids) {
            const auto original = originals.original(name(id));
            if (!original) continue;
            auto differs = differsFrom(id, *original);
            if (!differs || *differs) return differs;
        }
    }
    // Files this program made, left unlisted by a write cut short, are not the device's either.
    // A device whose files this program does not wholly follow shows none (notSupported).
    const Present look =
        present ? present : [&read](std::uint16_t id) -> Result<std::optional<Bytes>> {
        auto bytes = read(id);
        if (!bytes) return fail(bytes.error());
        if (bytes->empty()) return std::optional<Bytes>{};
        return std::optional(std::move(*bytes));
    };
    auto left = leftOver(originals, look);
    if (!left && left.error() != PeripheralError::notSupported) return fail(left.error());
    return left && !left->empty();
}

}  // namespace cobaltine::corsair
