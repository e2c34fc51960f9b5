// The file-tree transaction of CorsairPeripheral: finding and copying the files of one profile,
// turning planned changes into journal steps and committing them, keeping originals, the record
// of the files the program created, and the kinds of the files a pending journal names.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/FileBytes.h"
#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

namespace corsair_file_tree {

using Kind = BragiProfile::Kind;

constexpr std::size_t actuationOffset = 24;
constexpr std::size_t nameLengthOffset = 30;

// A deletion that some other reference still needs is not made.
Result<bool> isStillUsed(const CorsairPeripheral::Change& change, CorsairPeripheral::Tree& tree) {
    auto known = tree.known();
    if (!known) return fail(known.error());
    const BragiProfile::Uses& uses = **known;
    if (!change.releasing.profile) return uses.count(change.id) != 1;
    const std::size_t position = static_cast<std::size_t>(*change.releasing.profile);
    int held = 0;
    if (*change.releasing.profile >= 0 && position < uses.profiles.size()) {
        const auto found = uses.profiles[position].find(change.id);
        if (found != uses.profiles[position].end()) held = found->second;
    }
    return uses.count(change.id) != held;
}

// The new file must be at an id nothing holds: empty, unreferenced, free on the device.
Status checkFree(std::uint16_t id, CorsairPeripheral::Tree& tree) {
    auto known = tree.known();
    if (!known) return fail(known.error());
    if ((*known)->all().contains(id)) return fail(PeripheralError::notSupported);
    auto free = tree.files().isFree(id);
    if (!free) return fail(free.error());
    if (!*free) return fail(PeripheralError::notSupported);
    return ok();
}

// Repeated identical changes of one file are one change; two different ones cannot both be
// written (the transaction takes one step per region), so they refuse the whole plan.
Result<std::vector<CorsairPeripheral::Change>> distinct(
    const std::vector<CorsairPeripheral::Change>& changes) {
    std::vector<CorsairPeripheral::Change> kept;
    for (const auto& change : changes) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& earlier) {
            return earlier.id == change.id || earlier.region == change.region;
        });
        if (same == kept.end()) {
            kept.push_back(change);
        } else if (!(*same == change)) {
            return fail(PeripheralError::invalidValue);
        }
    }
    return kept;
}

// The key-travel ids a profile file names: actuation and release (kind actuation), trigger.
void addTravel(ByteView profile, CorsairPeripheral::FileKinds& result) {
    if (profile.size() < actuationOffset + 2) return;
    const auto actuation = FileBytes::id(profile, actuationOffset);
    if (!actuation || profile.size() < nameLengthOffset + 2) return;
    const std::size_t length = *FileBytes::u16(profile, nameLengthOffset);
    result[*actuation] = Kind::actuation;
    if (profile.size() >= length + 35)
        if (const auto release = FileBytes::id(profile, length + 33))
            result[*release] = Kind::actuation;
    if (profile.size() >= length + 39)
        if (const auto trigger = FileBytes::id(profile, length + 37))
            result[*trigger] = Kind::trigger;
}

// A read whose empty answer means no candidate.
std::vector<Bytes> candidates(Bytes bytes) {
    if (bytes.empty()) return {};
    return {std::move(bytes)};
}

}  // namespace corsair_file_tree

Result<const BragiProfile::Uses*> CorsairFileTree::known() {
    if (!known_) {
        auto uses = BragiProfile::uses([this](std::uint16_t id) { return files_.read(id); });
        if (!uses) return fail(uses.error());
        known_ = std::move(*uses);
    }
    return &*known_;
}

const std::vector<CorsairFileBranch>& CorsairPeripheral::branches() {
    static const std::vector<CorsairFileBranch> rows{
        {8, BragiProfile::Kind::properties, std::nullopt, nullptr},
        {14, BragiProfile::Kind::keys, std::nullopt, nullptr},
        {12, BragiProfile::Kind::lights, BragiProfile::Kind::effect, &BragiProfile::effectOffsets},
        {6, BragiProfile::Kind::assignments, BragiProfile::Kind::action,
         &BragiProfile::actionOffsets},
    };
    return rows;
}

Result<CorsairPeripheral::Listing> CorsairPeripheral::tree(ByteView profileFile,
                                                           BragiLink::Files& files) {
    return tree(profileFile, [&files](std::uint16_t id) { return files.read(id); });
}

Result<CorsairPeripheral::Listing> CorsairPeripheral::tree(ByteView profileFile,
                                                           const BragiProfile::Read& read) {
    Listing found;
    // An id named twice (an effect two lights entries share) is one file, changed once.
    const auto add = [&found](std::uint16_t id, BragiProfile::Kind kind) {
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [id](const auto& entry) { return entry.first == id; });
        if (!seen) found.emplace_back(id, kind);
    };
    for (const CorsairFileBranch& row : branches()) {
        const auto part = FileBytes::id(profileFile, row.offset);
        if (!part) continue;
        auto bytes = read(*part);
        if (!bytes) return fail(bytes.error());
        if (row.inner)
            for (const std::size_t offset : row.innerOffsets(*bytes))
                if (const auto inner = FileBytes::id(*bytes, offset)) add(*inner, *row.inner);
        add(*part, row.part);
    }
    for (const auto& [id, kind] : BragiProfile::partsOf(profileFile).travel())
        add(id, kind);
    return found;
}

namespace corsair_file_tree {

// The region a removal keeps a file of a profile that the kept list does not hold under.
std::string removedRegion(std::uint16_t profile, std::uint16_t id) {
    return fmt::format("n{}-{:x}", profile, id);
}

// The profile file id a removal region names ("n<profile>-<id>"); none for any other region.
std::optional<std::uint16_t> removedProfile(std::string_view region) {
    if (!region.starts_with('n')) return std::nullopt;
    const std::size_t hyphen = region.find('-');
    if (hyphen == std::string_view::npos || hyphen < 2 || hyphen > 6) return std::nullopt;
    std::uint32_t value = 0;
    for (const char digit : region.substr(1, hyphen - 1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace corsair_file_tree

CorsairPeripheral::Listing CorsairPeripheral::removedTree(const UnitOriginals& originals,
                                                          std::uint16_t profile) {
    using corsair_file_tree::removedRegion;
    const auto profileFile = originals.original(removedRegion(profile, profile));
    if (!profileFile || !BragiProfile::isSound(*profileFile, BragiProfile::Kind::profile))
        return {};
    // A part the removal did not keep reads empty and names no inner file.
    auto parts = tree(*profileFile, [&](std::uint16_t id) -> Result<Bytes> {
        return originals.original(removedRegion(profile, id)).value_or(Bytes{});
    });
    if (!parts) return {};
    Listing found{{profile, BragiProfile::Kind::profile}};
    found.insert(found.end(), parts->begin(), parts->end());
    return found;
}

Result<std::vector<CorsairPeripheral::LeftOver>> CorsairPeripheral::leftOver(
    const UnitOriginals& originals, const Present& present) {
    const auto isOwn = [](std::uint16_t id) { return id >= firstNewFile && id <= lastNewFile; };
    // Each file is looked at on the device once, whichever search names it.
    std::map<std::uint16_t, std::optional<Bytes>> looked;
    const auto look = [&](std::uint16_t id) -> Result<std::optional<Bytes>> {
        if (const auto found = looked.find(id); found != looked.end()) return found->second;
        auto now = present(id);
        if (!now) return now;
        return looked[id] = std::move(*now);
    };
    const BragiProfile::Read read = [&look](std::uint16_t id) -> Result<Bytes> {
        auto now = look(id);
        if (!now) return fail(now.error());
        return std::move(*now).value_or(Bytes{});
    };
    // Only this program allocates ids of its own range, and a removal keeps every file it is to
    // delete before its first write, the profile file first among them.
    // The store's list of what it keeps spares a look for each of the range's ids, most of which
    // no removal kept.
    std::map<std::uint16_t, Listing> removed;
    const auto kept = originals.namesStarting("n");
    for (std::uint16_t profile = firstNewFile; profile <= lastNewFile; ++profile) {
        if (kept && !kept->contains(corsair_file_tree::removedRegion(profile, profile))) continue;
        if (Listing files = removedTree(originals, profile); !files.empty())
            removed.emplace(profile, std::move(files));
    }
    // Most removals ended whole: their files read empty, and the listed tree is not read.
    std::vector<LeftOver> left;
    std::set<std::uint16_t> seen;
    for (const auto& [profile, files] : removed) {
        for (const auto& [id, kind] : files) {
            if (!isOwn(id) || !seen.insert(id).second) continue;
            auto bytes = read(id);
            if (!bytes) return fail(bytes.error());
            if (bytes->empty()) continue;
            left.push_back(LeftOver{
                .id = id, .kind = kind, .region = corsair_file_tree::removedRegion(profile, id)});
        }
    }
    // What the writes set aside were creating, at ids that were free then: a file there now
    // holding other bytes than such a write's was made by something else since.
    std::map<std::uint16_t, std::vector<Bytes>> creating;
    for (const auto& entries : setAside(originals))
        for (const Journal::Entry& entry : entries)
            if (const auto id = created(entry); id && !seen.contains(*id))
                creating[*id].push_back(entry.wanted);
    std::vector<std::pair<std::uint16_t, Bytes>> filled;
    for (const auto& [id, contents] : creating) {
        auto now = look(id);
        if (!now) return fail(now.error());
        if (!*now) continue;
        if ((*now)->empty()) {
            left.push_back(LeftOver{.id = id,
                                    .kind = BragiProfile::Kind::profile,
                                    .region = Change::createdRegion(id),
                                    .isEmpty = true});
        } else if (std::find(contents.begin(), contents.end(), **now) != contents.end()) {
            filled.emplace_back(id, std::move(**now));
        }
    }
    if (!filled.empty()) {
        // A file whose kind its write does not tell, or whose bytes are not sound as that kind,
        // is left alone.
        auto kinds =
            setAsideKinds(originals, [&read](std::uint16_t id, int) -> Result<std::vector<Bytes>> {
                auto bytes = read(id);
                if (!bytes) return fail(bytes.error());
                return corsair_file_tree::candidates(std::move(*bytes));
            });
        if (!kinds) return fail(kinds.error());
        for (const auto& [id, bytes] : filled) {
            const auto kind = kinds->find(id);
            if (kind == kinds->end() || !BragiProfile::isSound(bytes, kind->second)) continue;
            left.push_back(
                LeftOver{.id = id, .kind = kind->second, .region = Change::createdRegion(id)});
        }
    }
    if (left.empty()) return left;
    auto uses = BragiProfile::uses(read);
    if (!uses) return fail(uses.error());
    const std::set<std::uint16_t> named = uses->all();
    std::erase_if(left, [&named](const LeftOver& file) { return named.contains(file.id); });
    return left;
}

Result<std::vector<CorsairPeripheral::Change>> CorsairPeripheral::copy(ByteView profileFile,
                                                                       Tree& tree,
                                                                       BragiLink::Files& files) {
    auto known = tree.known();
    if (!known) return fail(known.error());
    const std::set<std::uint16_t> used = (*known)->all();
    std::uint16_t next = firstNewFile;
    const auto fresh = [&]() -> Result<std::uint16_t> {
        auto id = files.unused(next, used);
        if (!id) return fail(id.error());
        next = static_cast<std::uint16_t>(*id + 1);
        return *id;
    };
    const auto newChange = [](std::uint16_t id, Bytes wanted, BragiProfile::Kind kind) {
        return Change::edit(id, Change::createdRegion(id), std::move(wanted), kind, true);
    };

    Bytes profile(profileFile.begin(), profileFile.end());
    std::vector<Change> changes;
    for (const CorsairFileBranch& row : branches()) {
        const auto part = FileBytes::id(profile, row.offset);
        if (!part) continue;
        auto child = files.read(*part);
        if (!child) return fail(child.error());
        if (row.inner) {
            for (const std::size_t offset : row.innerOffsets(*child)) {
                const auto inner = FileBytes::id(*child, offset);
                if (!inner) continue;
                auto bytes = files.read(*inner);
                if (!bytes) return fail(bytes.error());
                auto id = fresh();
                if (!id) return fail(id.error());
                changes.push_back(newChange(*id, std::move(*bytes), *row.inner));
                FileBytes::putU16(*child, offset, *id);
            }
        }
        auto id = fresh();
        if (!id) return fail(id.error());
        changes.push_back(newChange(*id, std::move(*child), row.part));
        FileBytes::putU16(profile, row.offset, *id);
    }
    auto id = fresh();
    if (!id) return fail(id.error());
    changes.push_back(newChange(*id, std::move(profile), BragiProfile::Kind::profile));
    return changes;
}

Step CorsairPeripheral::step(const Change& change, bool creates, BragiLink::Files& files) {
    const std::uint16_t id = change.id;
    const BragiProfile::Kind kind = change.kind;
    // New files, deletions and the optional inner files may be empty; others must not be.
    const bool mayBeEmpty = change.isNew || change.deletes() ||
                            kind == BragiProfile::Kind::effect ||
                            kind == BragiProfile::Kind::action;
    const bool creating = creates || change.deletes();
    BragiLink::Files* access = &files;
    Step fileStep(
        change.region, change.wanted,
        [kind, mayBeEmpty](const Bytes& current) {
            return current.empty() ? mayBeEmpty : BragiProfile::isSound(current, kind);
        },
        [access, id] { return access->read(id); },
        [access, id, kind, mayBeEmpty, creating](const Bytes& bytes) -> Status {
            if (bytes.empty())
                return mayBeEmpty ? access->remove(id) : fail(PeripheralError::invalidValue);
            if (!BragiProfile::isSound(bytes, kind)) return fail(PeripheralError::invalidValue);
            return access->replace(id, bytes, creating);
        });
    // The device empties a file as a write of it begins and fills it once the last byte came,
    // so an empty file where both sides have content is one whose write was cut.
    fileStep.duringWrite = Bytes{};
    return fileStep;
}

Result<std::vector<Step>> CorsairPeripheral::steps(const std::vector<Change>& planned, Tree& tree,
                                                   BragiLink::Files& files) {
    auto changes = corsair_file_tree::distinct(planned);
    if (!changes) return fail(changes.error());
    std::vector<Step> needed;
    for (const Change& change : *changes) {
        if (change.deletes()) {
            auto used = corsair_file_tree::isStillUsed(change, tree);
            if (!used) return fail(used.error());
            if (*used) continue;
        }
        auto current = files.read(change.id);
        if (!current) return fail(current.error());
        bool creates = false;
        if (change.isNew) {
            // A file that an earlier write cut short made already, holding just these bytes and
            // named by nothing listed, is there as this change would make it.
            if (!current->empty() && *current == change.wanted && !change.deletes()) {
                auto known = tree.known();
                if (!known) return fail(known.error());
                if (!(*known)->all().contains(change.id)) continue;
            }
            if (!current->empty()) return fail(PeripheralError::notSupported);
            if (auto free = corsair_file_tree::checkFree(change.id, tree); !free)
                return fail(free.error());
            if (change.deletes()) continue;
            creates = true;
        } else {
            if (current->empty() && change.deletes()) continue;
            if (current->empty()) {
                if (!change.restores) return fail(PeripheralError::failure);
                if (auto free = corsair_file_tree::checkFree(change.id, tree); !free)
                    return fail(free.error());
                creates = true;
            } else if (*current == change.wanted) {
                continue;
            }
        }
        Step made = step(change, creates, files);
        // The plan was made from the content first read in this call; a file changed since is
        // refused as stale.
        if (!change.restores) made = made.based(files.known(change.id));
        needed.push_back(std::move(made));
    }
    return needed;
}

Status CorsairPeripheral::commit(const std::vector<Change>& planned, Tree& tree,
                                 const UnitOriginals& originals, BragiLink::Files& files,
                                 PersistentStore::Bound bound, std::optional<Bytes> note) {
    auto needed = steps(planned, tree, files);
    if (!needed) return fail(needed.error());
    if (needed->empty()) return ok();
    return PersistentStore(originals).transaction(*needed, bound, std::move(note));
}

Status CorsairPeripheral::keep(std::uint16_t id, const std::string& region,
                               const UnitOriginals& originals, BragiLink::Files& files) {
    auto secured = PersistentStore(originals).open(region, [&files, id] { return files.read(id); });
    if (!secured) return fail(secured.error());
    return ok();
}

std::set<std::uint16_t> CorsairPeripheral::made(const UnitOriginals& originals) {
    const Bytes record = PersistentStore(originals).made();
    std::set<std::uint16_t> ids;
    for (std::size_t at = 0; at + 1 < record.size(); at += 2)
        ids.insert(*FileBytes::u16(record, at));
    return ids;
}

void CorsairPeripheral::note(const UnitOriginals& originals,
                             const std::vector<std::uint16_t>& created,
                             const std::vector<std::uint16_t>& gone) {
    const std::set<std::uint16_t> old = made(originals);
    std::set<std::uint16_t> fresh = old;
    fresh.insert(created.begin(), created.end());
    for (const std::uint16_t id : gone)
        fresh.erase(id);
    if (fresh == old) return;
    Bytes record;
    for (const std::uint16_t id : fresh)
        FileBytes::appendU16(record, id);
    // A record that fails to write only leaves files the program will not delete on its own.
    (void)PersistentStore(originals).setMade(record);
}

Result<CorsairPeripheral::FileKinds> CorsairPeripheral::structure(const StructureRead& read) {
    FileKinds result;
    auto lists = read(BragiProfile::listFile, 0);
    if (!lists) return fail(lists.error());
    for (const Bytes& list : *lists) {
        result[BragiProfile::listFile] = BragiProfile::Kind::list;
        const auto profiles = BragiProfile::profileFiles(list);
        for (std::size_t position = 0; position < profiles.size(); ++position) {
            const int f = static_cast<int>(position);
            result[profiles[position]] = BragiProfile::Kind::profile;
            auto contents = read(profiles[position], f);
            if (!contents) return fail(contents.error());
            for (const Bytes& profile : *contents) {
                corsair_file_tree::addTravel(profile, result);
                for (const CorsairFileBranch& row : branches()) {
                    const auto part = FileBytes::id(profile, row.offset);
                    if (!part) continue;
                    result[*part] = row.part;
                    if (!row.inner) continue;
                    auto parts = read(*part, f);
                    if (!parts) return fail(parts.error());
                    for (const Bytes& bytes : *parts)
                        for (const std::size_t offset : row.innerOffsets(bytes))
                            if (const auto inner = FileBytes::id(bytes, offset))
                                result[*inner] = *row.inner;
                }
            }
        }
    }
    return result;
}

Result<CorsairPeripheral::FileKinds> CorsairPeripheral::kinds(
    const std::vector<Journal::Entry>& entries, const UnitOriginals& originals, int,
    BragiLink::Files& files) {
    // Each file is read from the device once; the views that look at it again share the read.
    std::map<std::uint16_t, std::vector<Bytes>> deviceReads;
    const auto device = [&files, &deviceReads](std::uint16_t id) -> Result<std::vector<Bytes>> {
        if (const auto found = deviceReads.find(id); found != deviceReads.end())
            return found->second;
        auto bytes = files.read(id);
        if (!bytes) return fail(bytes.error());
        return deviceReads[id] = corsair_file_tree::candidates(std::move(*bytes));
    };
    auto now = structure([&](std::uint16_t id, int) { return device(id); });
    if (!now) return fail(now.error());
    auto before = structure([&](std::uint16_t id, int f) -> Result<std::vector<Bytes>> {
        return corsair_file_tree::candidates(
            originals.original(fmt::format("{}-{:x}", f, id)).value_or(Bytes{}));
    });
    if (!before) return fail(before.error());
    std::map<std::uint16_t, std::vector<Bytes>> journal;
    for (const Journal::Entry& entry : entries) {
        const auto id = file(entry.region);
        if (!id) continue;
        auto& contents = journal[*id];
        for (const Bytes* bytes : {&entry.previous, &entry.wanted})
            if (!bytes->empty()) contents.push_back(*bytes);
    }
    auto mixed = structure([&](std::uint16_t id, int) -> Result<std::vector<Bytes>> {
        if (const auto found = journal.find(id); found != journal.end()) return found->second;
        return device(id);
    });
    if (!mixed) return fail(mixed.error());

    FileKinds result = *now;
    // Files of a profile no list names any more, removed by the journal's write: their kind
    // comes from what the removal kept of that profile.
    for (const Journal::Entry& entry : entries)
        if (const auto profile = corsair_file_tree::removedProfile(entry.region))
            for (const auto& [id, kind] : removedTree(originals, *profile))
                if (id >= firstNewFile && id <= lastNewFile) result.try_emplace(id, kind);
    // Files a write set aside was creating, which a restore is deleting: their kind comes from
    // that write's journal.
    const bool deletesCreated = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        const auto id = file(entry.region);
        return id && entry.wanted.empty() && !entry.previous.empty() &&
               entry.region == Change::createdRegion(*id);
    });
    if (deletesCreated) {
        auto created = setAsideKinds(originals, [&](std::uint16_t id, int) { return device(id); });
        if (!created) return fail(created.error());
        for (const Journal::Entry& entry : entries)
            if (const auto id = file(entry.region);
                id && entry.region == Change::createdRegion(*id))
                if (const auto kind = created->find(*id); kind != created->end())
                    result.try_emplace(*id, kind->second);
    }
    // Files the program allocated get their kind from the journal while half written.
    for (const auto& [id, kind] : *mixed)
        if (!result.contains(id) && id >= firstNewFile && id <= lastNewFile) result[id] = kind;
    for (const auto& [id, kind] : *before) {
        const auto found = result.find(id);
        if (found != result.end() && found->second != kind) {
            result.erase(found);
        } else {
            result[id] = kind;
        }
    }
    return result;
}

}  // namespace cobaltine::corsair
