// What the journals set aside tell of a Corsair device: the files their writes were creating, and
// the kinds of those files, so that what such a write left on the device can be found and taken
// away again.
#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

std::optional<std::uint16_t> CorsairPeripheral::created(const Journal::Entry& entry) {
    if (!entry.previous.empty() || entry.wanted.empty()) return std::nullopt;
    const auto id = file(entry.region);
    if (!id || *id < firstNewFile || *id > lastNewFile || !BragiLink::isOwn(*id) ||
        entry.region != Change::createdRegion(*id))
        return std::nullopt;
    return id;
}

std::vector<std::vector<Journal::Entry>> CorsairPeripheral::setAside(
    const UnitOriginals& originals) {
    std::vector<std::vector<Journal::Entry>> journals;
    for (const auto& [name, head] : PersistentStore::setAsideJournals(originals)) {
        if (auto entries = Journal::entries(head)) {
            journals.push_back(std::move(*entries));
            continue;
        }
        const auto chain = Journal::chain(head);
        if (!chain) continue;
        std::vector<Bytes> links;
        for (std::uint32_t link = 1; link <= chain->links; ++link) {
            auto bytes = originals.original(fmt::format("{}-{}", name, link));
            if (!bytes) break;
            links.push_back(std::move(*bytes));
        }
        if (auto entries = Journal::joined(*chain, links)) journals.push_back(std::move(*entries));
    }
    return journals;
}

Result<CorsairPeripheral::FileKinds> CorsairPeripheral::setAsideKinds(
    const UnitOriginals& originals, const StructureRead& device) {
    FileKinds result;
    std::set<std::uint16_t> doubted;
    for (const auto& entries : setAside(originals)) {
        std::set<std::uint16_t> creating;
        std::map<std::uint16_t, std::vector<Bytes>> journal;
        for (const Journal::Entry& entry : entries) {
            if (const auto id = created(entry)) creating.insert(*id);
            const auto id = file(entry.region);
            if (!id) continue;
            auto& contents = journal[*id];
            for (const Bytes* bytes : {&entry.previous, &entry.wanted})
                if (!bytes->empty()) contents.push_back(*bytes);
        }
        if (creating.empty()) continue;
        // The write named its new files from the files it wrote with them (the list, a profile,
        // a lights or assignments file): its own contents first, the device's for the rest.
        auto kinds = structure([&](std::uint16_t id, int at) -> Result<std::vector<Bytes>> {
            if (const auto found = journal.find(id); found != journal.end()) return found->second;
            return device(id, at);
        });
        if (!kinds) return fail(kinds.error());
        for (const std::uint16_t id : creating) {
            const auto kind = kinds->find(id);
            if (kind == kinds->end()) continue;
            const auto [known, isFirst] = result.try_emplace(id, kind->second);
            if (!isFirst && known->second != kind->second) doubted.insert(id);
        }
    }
    for (const std::uint16_t id : doubted)
        result.erase(id);
    return result;
}

}  // namespace cobaltine::corsair
