#include "peripherals/files/PersistentStore.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/files/Folder.h"
#include "peripherals/files/RegionReading.h"

namespace cobaltine {
namespace {

bool isReserved(std::string_view region) {
    return region == PersistentStore::journal || region == PersistentStore::madeName ||
           region.starts_with("journal.") || region.starts_with(PersistentStore::journalLink);
}

std::string linkName(std::size_t number) {
    return std::string(PersistentStore::journalLink) + std::to_string(number);
}

// Whether a write of the step over `previous` leaves the bytes the user sets on the device (a
// stage its button moves) as they were: those bytes are then the user's alone, whatever the write.
// A write that sets them itself, and a region wholly the user's, have no other bytes that tell a
// pick of the user's from the write.
bool leavesUsersValue(const Step& step, const Bytes& previous) {
    return !step.userBytes.empty() && step.usersValue(step.wanted) == step.usersValue(previous);
}

// Whether the region, read as `previous` and nothing written to it since, now reads `now` moved
// in the user's bytes alone: a pick of the user's since that read.
bool isPickedSince(const Step& step, const Bytes& previous, const Bytes& now) {
    return now != previous && step.carried(previous, now) == now;
}

// A read of the step's region in which the user's bytes judge nothing where a press since the
// write of `written` can have left them: content that differs from one of `sides` only in them,
// holding a value one press moves the written one to (Step::isPressedFrom), reads as that side. A
// press between a write and its read-back is then neither a write the device refused nor one to
// put back, and the user's value stays; a value no press gives (a stage byte of no stage, or two
// stages away) is the device's own doing, judged as any other byte.
Step::Read excusingRead(const Step& step, std::vector<Bytes> sides,
                        std::shared_ptr<const Bytes> written) {
    return [&step, sides = std::move(sides), written = std::move(written)]() -> Result<Bytes> {
        Result<Bytes> content = step.read();
        if (!content) return content;
        for (const Bytes& side : sides)
            if (*content == side ||
                (step.carried(side, *content) == *content && step.isPressedFrom(*written, *content)))
                return side;
        return content;
    };
}

// The write of the step over `previous` and the read it is verified with. The write was read
// before other regions were read and written where `isReadEarlier` (a transaction of several
// steps reads them all first). Where the write leaves the user's bytes as they were, it reads the
// region again just before and writes the user's value it holds then: a pick of the user's since
// the region was read is written on, never over. A region that differs from `previous` in other
// bytes too is written as planned, and its verification tells. A step read just before its write
// (the only one of its transaction) is written as it is. Where the write leaves the user's bytes
// as they were, they judge nothing in the read-back as written or as before (excusingRead), a
// press since what was written last included.
struct VerifiedWrite {
    Step::Write write;
    Step::Read read;
};

VerifiedWrite verifiedWrite(const Step& step, const Bytes& previous, bool isReadEarlier) {
    if (!leavesUsersValue(step, previous)) return {step.write, step.read};
    auto written = std::make_shared<Bytes>(step.wanted);
    Step::Read read = excusingRead(step, {step.wanted, previous}, written);
    return {[&step, previous, isReadEarlier, written](const Bytes& bytes) -> Status {
                *written = bytes;
                if (!isReadEarlier) return step.write(bytes);
                const Result<Bytes> now = step.read();
                if (now && isPickedSince(step, previous, *now)) *written = step.carried(bytes, *now);
                return step.write(*written);
            },
            std::move(read)};
}

// Puts `target` on the step's region, which the read just before shows as `current`, and reads
// it back as that: a recovery's write, which the recovery planned from its read of the region as
// `seen`. A write the device refuses ends it. A recovery never sets the user's bytes on its own
// account, whatever side it ends: a pick of the user's since that read is carried, as a journaled
// write carries one, where the side allows it (Step::kept), and a press between the write and its
// read-back judges nothing (excusingRead). A region wholly the user's has no other bytes to judge:
// it reads back as written, or holds a value a press moves the written one to (a stage button
// going round onto the value it held before).
bool putsOn(const Step& step, const Bytes& target, const std::optional<Bytes>& seen,
            const Bytes& current) {
    const bool hasUsersBytes = seen && step.hasUserBytes();
    const Bytes bytes =
        hasUsersBytes && isPickedSince(step, *seen, current) ? step.kept(target, current) : target;
    if (current != bytes && !step.write(bytes)) return false;
    if (!hasUsersBytes) {
        const Result<Bytes> back = step.read();
        return back && *back == target;
    }
    const Result<Bytes> back =
        excusingRead(step, {bytes, target}, std::make_shared<const Bytes>(bytes))();
    return back && (*back == bytes || *back == target);
}

// One region as a recovery reads it on a shared store: what each piece shows
// (RegionReading::piecesOf), and whether it holds what the device shows only while the region is
// written.
struct RegionNow {
    std::vector<RegionReading::Shown> pieces;
    bool isBeingWritten = false;
    // The device empties the region as its write begins and fills it whole (Step::duringWrite):
    // it is never partly written.
    bool isWrittenWhole = false;
    // Whether the record's one piece of either, where it saw the region so, says it saw the
    // write under way: a record shows that as one piece of neither (no side's content), and an
    // earlier one as one piece of either, which a region alike on both sides in one piece reads
    // as when it stands whole; there the record is taken to have seen it whole.
    bool eitherWasWriting = true;
    // A press may move its user's bytes off the side a recovery writes, in any region and at any
    // time, so a recovery may write it, its other bytes on that side or not.
    bool hasUserBytes = false;
    // Whether it takes its place in the recovery's order. A region wholly the user's judges
    // nothing, being written included: a recovery writes it in its turn, or last where it holds
    // the user's pick (keepUsersPick).
    bool judges = true;
};

// Whether memory showing `now` is the record's unit's: a state that the cut recovery which saw
// `seen` of each region's pieces (one for a region it saw whole) and wrote `side` can have left,
// counting every recovery it can resume into, the user's presses between and during them.
//
// Definition. A recovery makes passes, each one cut anywhere: a pass goes over the regions in
// its order (a roll-back the last region first, a completion the first first, as rollBack and
// settleAll do) and writes a region only where the region's bytes are not already its side's
// (undo, settleAll): one that shows the side in every piece (a piece alike on both sides shows
// either) is never written, unless it has user's bytes, which a press can move off the side at
// any time. It writes a region piece by piece in their order, or, where the device shows its
// write (isWrittenWhole), empties it and then fills it whole. A press changes the user's bytes
// alone, so a resumed pass may rewrite a region with user's bytes that lies earlier in the order
// than the one an earlier pass was cut in, and be cut with it emptied. Memory is compared by each
// piece's side, the user's bytes and what the device derives from them left apart; an emptied
// region matches only an emptied one, never a side.
//
// What follows: some region in the order (or none) is the furthest a pass reached. Every region
// before it is on the side, or emptied where it has user's bytes and is written whole (a later
// pass cut in it); the region itself holds what it was seen as with a prefix of its pieces
// written, or emptied where a pass writes it, or the side; every region after it is as seen.
// A unit of the model whose memory is such a state is taken for the first: identical twins
// cannot be told apart by memory.
bool isLeftBy(const std::vector<RegionNow>& now, const RecoveryBegun::Seen& seen,
              RecoveryBegun::Side side) {
    using Shown = RegionReading::Shown;
    const bool completes = side == RecoveryBegun::Side::completing;
    const Shown writing = completes ? Shown::wanted : Shown::previous;
    const auto isWritten = [writing](Shown piece) {
        return piece == writing || piece == Shown::either;
    };
    const auto seenEmptied = [](const RegionNow& region, const std::vector<Shown>& was) {
        return was == std::vector{Shown::neither} ||
               (region.eitherWasWriting && was == std::vector{Shown::either});
    };
    const auto full = [&](const RegionNow& region) {
        return !region.isBeingWritten && std::ranges::all_of(region.pieces, isWritten);
    };
    const auto asSeen = [&](const RegionNow& region, const std::vector<Shown>& was) {
        if (region.isBeingWritten) return seenEmptied(region, was);
        return !seenEmptied(region, was) && region.pieces == was;
    };
    // Whether a pass writes the region as it was seen: off its side, or with user's bytes.
    const auto isWrittenFrom = [&](const RegionNow& region, const std::vector<Shown>& was) {
        return region.hasUserBytes || seenEmptied(region, was) ||
               !std::ranges::all_of(was, isWritten);
    };
    // The furthest region a pass reached: as seen with a prefix of its pieces written.
    const auto isReached = [&](const RegionNow& region, const std::vector<Shown>& was) {
        if (full(region) || asSeen(region, was)) return true;
        if (region.isBeingWritten) return isWrittenFrom(region, was);
        if (region.isWrittenWhole || seenEmptied(region, was) || region.pieces.size() != was.size())
            return false;
        const auto written = std::ranges::find_if_not(region.pieces, isWritten);
        const auto from = static_cast<std::size_t>(written - region.pieces.begin());
        return std::equal(written, region.pieces.end(),
                          was.begin() + static_cast<std::ptrdiff_t>(from));
    };
    // A region before it: written whole by that pass, and emptied again only by a later one.
    const auto isPassed = [&](const RegionNow& region) {
        return full(region) ||
               (region.isBeingWritten && region.isWrittenWhole && region.hasUserBytes);
    };
    std::vector<std::size_t> order;
    for (std::size_t n = 0; n < now.size(); ++n)
        if (const std::size_t at = completes ? n : now.size() - 1 - n; now[at].judges)
            order.push_back(at);
    for (std::size_t reached = 0; reached <= order.size(); ++reached) {
        const auto before = std::span(order).first(reached);
        if (!std::ranges::all_of(before, [&](std::size_t at) { return isPassed(now[at]); }))
            return false;
        if (reached == order.size()) return true;
        const std::size_t at = order[reached];
        if (isReached(now[at], seen[at]) &&
            std::all_of(order.begin() + static_cast<std::ptrdiff_t>(reached) + 1, order.end(),
                        [&](std::size_t after) { return asSeen(now[after], seen[after]); }))
            return true;
    }
    return false;
}

static_assert(PersistentStore::largestJournalFile == Folder::maximumSize,
              "a journal file is as large as the store keeps");

}  // namespace

Journal::State PersistentStore::state() const {
    if (!copies_) return Journal::None{};
    const auto bytes = copies_->journal(journal);
    if (!bytes) return Journal::None{};
    if (auto entries = Journal::entries(*bytes)) return Journal::Pending{std::move(*entries)};
    if (const auto chain = Journal::chain(*bytes))
        if (auto entries = Journal::joined(*chain, links(*chain)))
            return Journal::Pending{std::move(*entries)};
    return Journal::Unreadable{};
}

std::vector<Bytes> PersistentStore::links(const Journal::Chain& chain) const {
    std::vector<Bytes> found;
    for (std::size_t number = 1; number <= chain.links; ++number) {
        auto link = copies_->journal(linkName(number));
        if (!link) break;
        found.push_back(std::move(*link));
    }
    return found;
}

Bytes PersistentStore::made() const {
    if (!copies_) return {};
    return copies_->journal(madeName).value_or(Bytes{});
}

bool PersistentStore::setMade(ByteView bytes) {
    if (!copies_) return false;
    const bool written = bytes.empty() ? copies_->setJournal(std::nullopt, madeName)
                                       : copies_->setJournal(bytes, madeName);
    if (!written) return false;
    const Bytes stored = made();
    return std::equal(stored.begin(), stored.end(), bytes.begin(), bytes.end());
}

std::optional<Bytes> PersistentStore::original(std::string_view region) const {
    if (!copies_) return std::nullopt;
    return copies_->original(region);
}

Result<UnitOriginals*> PersistentStore::ready(std::string_view region) {
    if (!copies_) return fail(PeripheralError::failure);
    if (isReserved(region)) return fail(PeripheralError::invalidValue);
    // Any journal, readable or not, means an earlier transaction is unfinished.
    if (copies_->journal(journal)) return fail(PeripheralError::damaged);
    return &*copies_;
}

Result<Secured> PersistentStore::open(std::string_view region, const Step::Read& read) {
    const auto unit = ready(region);
    if (!unit) return fail(unit.error());
    if (auto kept = (*unit)->original(region))
        return Secured(std::string(region), std::move(*kept));
    const Result<Bytes> first = read();
    if (!first) return fail(first.error());
    const Result<Bytes> second = read();
    if (!second) return fail(second.error());
    // Two reads that differ (a pick on the device's own buttons between them) keep no original;
    // nothing was sent, so a probe listening learns nothing from it.
    if (*first != *second) {
        UnsentRefusals::note(PeripheralError::invalidResponse);
        return fail(PeripheralError::invalidResponse);
    }
    if (!(*unit)->keep(*first, region)) return fail(PeripheralError::failure);
    const auto stored = (*unit)->original(region);
    if (!stored || *stored != *first) return fail(PeripheralError::failure);
    return Secured(std::string(region), *first);
}

Result<Secured> PersistentStore::kept(std::string_view region) {
    const auto unit = ready(region);
    if (!unit) return fail(unit.error());
    auto stored = (*unit)->original(region);
    if (!stored) return fail(PeripheralError::failure);
    return Secured(std::string(region), std::move(*stored));
}

Result<Secured> PersistentStore::vacant(std::string_view region, const Step::Read& read) {
    const auto unit = ready(region);
    if (!unit) return fail(unit.error());
    const Result<Bytes> content = read();
    if (!content) return fail(content.error());
    if (!content->empty()) return fail(PeripheralError::failure);
    return Secured(std::string(region), Bytes{});
}

bool PersistentStore::deleteJournal() {
    if (!copies_) return false;
    const auto head = copies_->journal(journal);
    const auto chain = head ? Journal::chain(*head) : std::nullopt;
    // The head goes first, and is off the disk before any link goes: without it no link is ever
    // read, so the journal is gone even when a link stays behind. A record of a recovery begun
    // left behind is read only beside a journal, and the next journal removes it first.
    if (!copies_->setJournal(std::nullopt, journal)) return false;
    if (chain) removeLinks(chain->links);
    if (copies_->journal(begunName)) (void)copies_->setJournal(std::nullopt, begunName);
    return true;
}

Result<std::optional<RecoveryBegun>> PersistentStore::begun() const {
    const auto bytes = copies_->journal(begunName);
    if (!bytes) return std::optional<RecoveryBegun>();
    auto read = RecoveryBegun::read(*bytes);
    if (!read) return fail(PeripheralError::damaged);
    return std::optional(std::move(*read));
}

Result<std::optional<Bytes>> PersistentStore::recoveryRecord() const {
    // A record is read only beside the journal it was kept for.
    if (!copies_ || !std::holds_alternative<Journal::Pending>(state()))
        return std::optional<Bytes>();
    const Result<std::optional<RecoveryBegun>> kept = begun();
    if (!kept) return fail(kept.error());
    if (!*kept || (*kept)->record.empty()) return std::optional<Bytes>();
    return std::optional((*kept)->record);
}

bool PersistentStore::begin(const RecoveryBegun& begun) {
    const Bytes kept = begun.bytes();
    if (!copies_->setJournal(kept, begunName)) return false;
    return copies_->journal(begunName) == kept;
}

void PersistentStore::removeLinks(std::size_t count) {
    for (std::size_t number = 1; number <= count; ++number) {
        const std::string name = linkName(number);
        if (!copies_->journal(name)) break;
        (void)copies_->setJournal(std::nullopt, name);
    }
}

bool PersistentStore::writeJournal(const std::vector<Journal::Entry>& entries) {
    const auto files = Journal::files(entries, largestJournalFile);
    // The links first and the head last: the journal is pending only once all of it is there.
    // A record of a recovery begun that an earlier journal left goes before: it is not this
    // journal's.
    const bool journaled = [&] {
        if (!files) return false;
        if (copies_->journal(begunName) && !copies_->setJournal(std::nullopt, begunName))
            return false;
        for (std::size_t number = 1; number < files->size(); ++number)
            if (!copies_->setJournal((*files)[number], linkName(number))) return false;
        if (!copies_->setJournal(files->front(), journal)) return false;
        const Journal::State stored = state();
        const auto* pending = std::get_if<Journal::Pending>(&stored);
        return pending && pending->entries == entries;
    }();
    if (!journaled) {
        (void)deleteJournal();
        if (files) removeLinks(files->size() - 1);
    }
    return journaled;
}

bool PersistentStore::undo(const std::vector<Undo>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const Step& step = *it->step;
        const Result<Bytes> current = step.read();
        if (!current || !putsOn(step, it->previous, it->seen, *current)) return false;
        if (it->settles && step.settle && !step.settle(it->previous, step.wanted)) return false;
    }
    return true;
}

Status PersistentStore::transaction(const std::vector<Step>& steps, Bound bound,
                                    std::optional<Bytes> note) {
    if (!copies_) return fail(PeripheralError::failure);
    if (!std::holds_alternative<Journal::None>(state())) return fail(PeripheralError::damaged);
    if (bound == Bound::bounded && steps.size() > maximumSteps)
        return fail(PeripheralError::invalidValue);
    std::set<std::string_view> regions;
    for (const Step& step : steps)
        if (step.region.size() > 255 || !regions.insert(step.region).second)
            return fail(PeripheralError::invalidValue);

    // Preparation: nothing reaches the device and no journal exists until every region is
    // read, valid, unchanged since the plan and secured.
    struct Prepared {
        Bytes previous;
        Secured door;
    };
    std::vector<Prepared> prepared;
    prepared.reserve(steps.size());
    for (const Step& step : steps) {
        const auto checked = [&step](const Bytes& content) -> Status {
            if (!step.isValid(content)) return fail(PeripheralError::invalidResponse);
            // Moved since the plan (a pick on the device's own buttons) with nothing sent yet: a
            // probe listening learns nothing from it, as from any refusal before a write.
            if (step.base && !step.matches(content, *step.base)) {
                UnsentRefusals::note(PeripheralError::stale);
                return fail(PeripheralError::stale);
            }
            return ok();
        };
        const Result<Bytes> current = step.read();
        if (!current) return fail(current.error());
        if (const Status sound = checked(*current); !sound) return sound;
        const bool isKept = copies_->original(step.region).has_value();
        Result<Secured> door =
            current->empty() ? vacant(step.region, step.read) : open(step.region, step.read);
        if (!door) return fail(door.error());
        // Keeping the original read the region again, after `current`: those reads are the last
        // before the write, and what it goes over, checked as `current` was. A value the user set
        // on the device in between (a stage picked by hand) is then seen, and never written over
        // with the one read before it.
        Bytes previous = isKept || current->empty() ? *current : door->original();
        if (previous != *current)
            if (const Status sound = checked(previous); !sound) return sound;
        prepared.push_back(Prepared{std::move(previous), std::move(*door)});
    }

    std::vector<Journal::Entry> entries;
    entries.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        entries.push_back(Journal::Entry{steps[i].region, prepared[i].previous, steps[i].wanted});
    if (note)
        entries.push_back(Journal::Entry{std::string(Journal::noteRegion), {}, std::move(*note)});
    if (!writeJournal(entries)) return fail(PeripheralError::failure);

    std::size_t written = 0;
    Status failed = ok();
    for (; written < steps.size(); ++written) {
        const Step& step = steps[written];
        const VerifiedWrite verified =
            verifiedWrite(step, prepared[written].previous, steps.size() > 1);
        failed = prepared[written].door.write<Bytes>(step.wanted, prepared[written].previous,
                                                     step.region, verified.write, verified.read,
                                                     step.settle);
        if (!failed) break;
    }
    if (failed) return deleteJournal() ? ok() : fail(PeripheralError::damaged);
    // The region's content is unknown; leave the journal for recover or set aside.
    if (failed.error() == PeripheralError::damaged) return failed;

    // Undo the written steps and the failing one, last first; only the written ones changed
    // content and get settled.
    std::vector<Undo> list;
    for (std::size_t i = 0; i <= written; ++i)
        list.push_back(Undo{&steps[i], prepared[i].previous, i < written});
    if (!undo(list) || !deleteJournal()) return fail(PeripheralError::damaged);
    return failed;
}

Status PersistentStore::write(const Secured& door, const Step& step, const Bytes& previous) {
    if (!copies_) return fail(PeripheralError::failure);
    if (!std::holds_alternative<Journal::None>(state())) return fail(PeripheralError::damaged);
    const std::string_view region = step.region;
    const bool isPart = region == door.region() ||
                        (region.starts_with(door.region()) &&
                         region.size() > door.region().size() + 1 &&
                         region[door.region().size()] == '.');
    if (!isPart || isReserved(region) || region.size() > 255)
        return fail(PeripheralError::invalidValue);
    if (!step.isValid(previous)) return fail(PeripheralError::invalidResponse);
    if (step.base && !step.matches(previous, *step.base)) return fail(PeripheralError::stale);
    if (!writeJournal({Journal::Entry{step.region, previous, step.wanted}}))
        return fail(PeripheralError::failure);

    const VerifiedWrite verified = verifiedWrite(step, previous, false);
    const Status written = door.write<Bytes>(step.wanted, previous, door.region(), verified.write,
                                             verified.read, step.settle);
    if (written) return deleteJournal() ? ok() : fail(PeripheralError::damaged);
    // The part's content is unknown; leave the journal for recover or set aside.
    if (written.error() == PeripheralError::damaged) return written;
    if (!undo({Undo{&step, previous, false}}) || !deleteJournal())
        return fail(PeripheralError::damaged);
    return written;
}

Result<Recovery> PersistentStore::recover(const std::vector<Step>& steps, Note note) {
    return recover(
        [&steps](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            for (const Step& step : steps)
                if (step.region == entry.region) return step;
            return std::optional<Step>();
        },
        note);
}

bool PersistentStore::keepUsersPick(const Ended& ended, const Bytes& side, bool resumed) {
    const Step& step = ended.step;
    const Bytes target = step.kept(side, *ended.picked);
    // A cut recovery may have left part of its own write there since the device last ran it.
    if (target == *ended.picked) return !resumed || !step.settle || step.settle(target, target);
    const Result<Bytes> current = step.read();
    if (!current || !putsOn(step, target, ended.seen, *current)) return false;
    return !step.settle || step.settle(target, *ended.picked);
}

bool PersistentStore::settleAll(const std::vector<Ended>& list, bool rewrites) {
    for (const Ended& ended : list) {
        const Step& step = ended.step;
        if (ended.picked && step.userSetsOnDevice) continue;
        Bytes now = ended.entry.wanted;
        // The new side with the user's value where it allows it; the rest is as written, unless
        // a cut recovery wrote part of it.
        if (ended.picked) now = step.kept(ended.entry.wanted, *ended.picked);
        std::optional<Bytes> holds = ended.picked;
        // Read again just before a write: a press since the recovery's read is carried.
        if (rewrites || (holds && now != *holds)) {
            const Result<Bytes> content = step.read();
            if (!content) return false;
            holds = *content;
        }
        if (holds && now != *holds && !putsOn(step, now, ended.seen, *holds)) return false;
        if (step.settle && !step.settle(now, ended.entry.previous)) return false;
    }
    for (const Ended& ended : list)
        if (ended.picked && ended.step.userSetsOnDevice &&
            !keepUsersPick(ended, ended.entry.wanted, rewrites))
            return false;
    return true;
}

bool PersistentStore::rollBack(const std::vector<Ended>& list, bool resumed) {
    std::vector<Undo> undos;
    undos.reserve(list.size());
    for (const Ended& ended : list) {
        if (ended.picked && ended.step.userSetsOnDevice) continue;
        // The old side, with the user's value where it allows it: never written back over.
        Bytes target = ended.picked ? ended.step.kept(ended.entry.previous, *ended.picked)
                                    : ended.entry.previous;
        undos.push_back(Undo{&ended.step, std::move(target), true, ended.seen});
    }
    if (!undo(undos)) return false;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->picked && it->step.userSetsOnDevice &&
            !keepUsersPick(*it, it->entry.previous, resumed))
            return false;
    return true;
}

Result<Recovery> PersistentStore::recover(const Lookup& lookup, Note note) {
    return recover(lookup, note, Ending::here);
}

Status PersistentStore::endRecovery() {
    if (!copies_) return fail(PeripheralError::failure);
    return deleteJournal() ? ok() : fail(PeripheralError::damaged);
}

Result<Recovery> PersistentStore::recover(const Lookup& lookup, Note note, Ending ending,
                                          std::optional<Bytes> record) {
    if (record && record->empty()) return fail(PeripheralError::invalidValue);
    const Journal::State current = state();
    if (std::holds_alternative<Journal::None>(current)) return fail(PeripheralError::failure);
    if (std::holds_alternative<Journal::Unreadable>(current)) return fail(PeripheralError::damaged);
    // A note the driver reads is its own; only the regions' entries are written back.
    std::vector<Journal::Entry> entries;
    std::size_t notes = 0;
    for (const Journal::Entry& entry : std::get<Journal::Pending>(current).entries) {
        if (note == Note::read && Journal::isNote(entry)) ++notes;
        else entries.push_back(entry);
    }
    if (notes > 1) return fail(PeripheralError::damaged);
    // A recovery cut before it ended: this one finishes the side it began, settling included,
    // whatever the memory its own writes left shows.
    const Result<std::optional<RecoveryBegun>> begunRead = begun();
    if (!begunRead) return fail(begunRead.error());
    const std::optional<RecoveryBegun>& cut = *begunRead;
    // What the cut recovery saw names every region of the journal.
    if (cut && cut->seen && cut->seen->size() != entries.size())
        return fail(PeripheralError::damaged);

    // Units without a serial share their files with every unit of the model, so the journal
    // may be another unit's: the memory decides. Every region is read first, and nothing is
    // written unless all of it is on the journal's sides.
    const bool isShared = copies_->unit().isShared();
    RegionReading::Sides shown;
    // What each piece shows as this recovery begins, for the record it keeps.
    RecoveryBegun::Seen seen;
    // Beside a cut recovery's record, what each region shows now.
    std::vector<RegionNow> now;
    // Beside a cut recovery's record, memory that recovery cannot have left; told only once every
    // region is looked up, so that a record that does not fit the journal is damaged.
    bool isOthers = false;
    std::vector<Ended> list;
    list.reserve(entries.size());
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const Journal::Entry& entry = entries[at];
        Result<std::optional<Step>> found = lookup(entry);
        if (!found) return fail(found.error());
        if (!*found || (*found)->region != entry.region || !(*found)->isValid(entry.previous))
            return fail(PeripheralError::damaged);
        Step& step = **found;
        // The cut recovery saw each region in its pieces, or whole as one.
        if (cut && cut->seen) {
            const std::size_t pieces = (*cut->seen)[at].size();
            if (pieces != 1 && pieces != RegionReading::piecesOf(step, entry.previous, entry).size())
                return fail(PeripheralError::damaged);
        }
        std::optional<Bytes> picked;
        std::optional<Bytes> read;
        if (isShared || step.hasUserBytes()) {
            const Result<Bytes> content = step.read();
            if (!content) return fail(content.error());
            read = *content;
            // The user's bytes never judge whose memory it is (RegionReading): a value the write
            // cannot have left there is the user's pick since the cut.
            const RegionReading reading = RegionReading::of(step, *content, entry);
            if (reading.picked) picked = *content;
            if (isShared && cut && cut->seen) {
                // Judged once every region is read (isLeftBy). What the device derives from the
                // user's value (a sum over pieces) is no evidence, as a press between two cuts
                // derives it over pieces of both sides; every other byte is.
                using Shown = RegionReading::Shown;
                RegionNow region{
                    .pieces = RegionReading::piecesOf(step, *content, entry),
                    .isBeingWritten = RegionReading::isBeingWritten(step, *content, entry),
                    .isWrittenWhole = step.duringWrite.has_value(),
                    .eitherWasWriting = RegionReading::piecesOf(step, entry.previous, entry) !=
                                        std::vector{Shown::either},
                    .hasUserBytes = step.hasUserBytes(),
                    .judges = !step.userSetsOnDevice};
                isOthers = isOthers || std::ranges::find(region.pieces, Shown::neither) !=
                                           region.pieces.end();
                now.push_back(std::move(region));
            } else if (isShared) {
                // Each piece is still of one side, the journal's previous or wanted one. A record
                // of an earlier version tells the side alone: a region whose user's value the
                // device derives bytes from may then hold any of them.
                const bool derives = cut.has_value() && step.carryUsers;
                if (!reading.shown && !derives) return fail(PeripheralError::stale);
                if (reading.shown) {
                    shown.previous = shown.previous || reading.shown->previous;
                    shown.wanted = shown.wanted || reading.shown->wanted;
                }
                // The write under way is kept as one piece of neither side: one of either is
                // also what a region alike on both sides reads as whole.
                if (!cut)
                    seen.push_back(RegionReading::isBeingWritten(step, *content, entry)
                                       ? std::vector{RegionReading::Shown::neither}
                                       : RegionReading::piecesOf(step, *content, entry));
            }
        }
        list.push_back(Ended{std::move(**found), entry, std::move(picked), std::move(read)});
    }
    // Memory that the journal says a recovery of its own was writing is this unit's only where
    // the cut recovery can have left it; anything else is another unit's, and the journal and
    // the record stay for their own unit.
    if (isShared && cut && cut->seen && (isOthers || !isLeftBy(now, *cut->seen, cut->side)))
        return fail(PeripheralError::stale);
    const auto end = [this, ending](Recovery outcome) -> Result<Recovery> {
        if (ending == Ending::byDriver) return outcome;
        if (!deleteJournal()) return fail(PeripheralError::damaged);
        return outcome;
    };
    using Side = RecoveryBegun::Side;
    Side side = Side::rollingBack;
    if (cut) side = cut->side;
    else if (isShared && !shown.previous && shown.wanted) side = Side::completing;
    // Memory on the whole old side is the device's own as it is, the user's values included.
    else if (isShared && !shown.wanted) return end(Recovery::untouched);
    // What this recovery begins is on disk before its first write, so a cut anywhere in it leaves
    // the next recovery the same side to finish rather than memory its writes left to judge. The
    // driver's record is kept only here, once the memory is judged this unit's: another unit's
    // state never reaches it. A recovery that resumes keeps what the cut one saw.
    const bool keeps = !cut || (record && cut->record != *record);
    if (keeps) {
        RecoveryBegun next =
            cut ? *cut
                : RecoveryBegun{.side = side,
                                .seen = isShared ? std::optional(std::move(seen)) : std::nullopt,
                                .record = {}};
        if (record) next.record = *record;
        if (!begin(next)) return fail(PeripheralError::failure);
    }
    const bool resumed = cut.has_value();
    if (side == Side::completing) {
        // The write went through whole; what it still owed the device is its settling.
        if (!settleAll(list, resumed)) return fail(PeripheralError::damaged);
        return end(Recovery::completed);
    }
    if (!rollBack(list, resumed)) return fail(PeripheralError::damaged);
    return end(Recovery::rolledBack);
}

std::vector<std::pair<std::string, Bytes>> PersistentStore::setAsideJournals(
    const UnitOriginals& copies) {
    // One listing of the folder tells which numbers are there, instead of a look for each of them
    // (drivers ask at every state read or write); where it cannot be listed, each is looked for.
    const std::string start = std::string(journal) + ".";
    const auto listed = copies.namesStarting(start);
    std::vector<std::pair<std::string, Bytes>> found;
    for (int n = 1; n <= asides; ++n) {
        std::string name = start + std::to_string(n);
        if (listed && !listed->contains(name)) continue;
        if (auto bytes = copies.original(name))
            found.emplace_back(std::move(name), std::move(*bytes));
    }
    return found;
}

bool PersistentStore::keepAside(ByteView bytes, const std::string& name) {
    if (!copies_->keep(bytes, name)) return false;
    const auto stored = copies_->original(name);
    return stored && std::equal(stored->begin(), stored->end(), bytes.begin(), bytes.end());
}

Status PersistentStore::setAside() {
    if (!copies_) return fail(PeripheralError::failure);
    const auto bytes = copies_->journal(journal);
    if (!bytes) return fail(PeripheralError::failure);
    for (int n = 1; n <= asides; ++n) {
        const std::string name = std::string(journal) + "." + std::to_string(n);
        if (copies_->original(name)) continue;
        if (!keepAside(*bytes, name)) return fail(PeripheralError::failure);
        // A chained journal's links go aside with it as "journal.N-1", "journal.N-2", …, as far
        // as they are there: an unreadable chain is kept as it stands.
        if (const auto chain = Journal::chain(*bytes)) {
            const std::vector<Bytes> found = links(*chain);
            for (std::size_t at = 0; at < found.size(); ++at)
                if (!keepAside(found[at], name + "-" + std::to_string(at + 1)))
                    return fail(PeripheralError::failure);
        }
        return deleteJournal() ? ok() : fail(PeripheralError::failure);
    }
    return fail(PeripheralError::failure);
}

}  // namespace cobaltine
