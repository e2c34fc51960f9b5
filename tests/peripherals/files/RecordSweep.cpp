/*
 * Runs the store's recovery on a large set of small journals, records and memories, and compares
 * each outcome with the reference, which works out independently whether the record vouches for
 * the memory. forEachJournal enumerates the journals, JournalSweep::run combines one journal's
 * records and memories, and judge sets up an in-memory device, runs the recovery and tallies the
 * result. The tallies of a sweep share one SweepCounts, which also keeps the smallest disagreement
 * as text. The enumeration order has to be the same in each run, because sweep() divides the
 * journals among its parts by their number.
 */
#include "tests/peripherals/files/RecordSweep.h"

#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/files/MemoryOriginals.h"
#include "tests/peripherals/files/RecordReference.h"

namespace cobaltine::testing::records {
namespace {

// What follows the pieces of a region: nothing, one byte the user may change, or that byte and a
// sum over the bytes before it.
enum class Users : std::uint8_t { none, byte, sum };

// One region of a swept journal: its pieces of one byte, then the user's byte (and the sum)
// inside the last piece.
struct Region {
    // One entry a piece, true where the old and the new side hold the same byte.
    std::vector<bool> alike;
    Users users = Users::none;
    bool isWrittenWhole = false;

    // The pieces whose sides can be told apart; statesOf takes two states for each of them.
    [[nodiscard]] std::size_t differing() const {
        return static_cast<std::size_t>(std::ranges::count(alike, false));
    }
    [[nodiscard]] RegionShape shape() const {
        return RegionShape{.alike = alike,
                           .hasUsersBytes = users != Users::none,
                           .isWrittenWhole = isWrittenWhole,
                           .judges = true};
    }
    // The bytes of a state of the region ("E" or a letter a piece), the user's byte holding
    // `value` (0x01 the old side's, 0x02 the new one's, 0x03 neither's).
    [[nodiscard]] Bytes bytes(const std::string& state, std::uint8_t value) const {
        // An emptied region has lost the user's byte and the sum too.
        if (state == "E") return {};
        Bytes bytes;
        for (std::size_t at = 0; at < alike.size(); ++at) {
            const auto piece = static_cast<std::uint8_t>(at);
            // The high digit tells the side and the low digit the piece, so 'w' at piece 2 is
            // 0x22. With at most four pieces a region, no two sides or pieces share a byte.
            switch (state[at]) {
                case 'p':
                    bytes.push_back(0x10 + piece);
                    break;
                case 'w':
                    bytes.push_back(0x20 + piece);
                    break;
                case 'b':
                    bytes.push_back(0x30 + piece);
                    break;
                default:
                    bytes.push_back(0x40 + piece);
                    break;
            }
        }
        if (users == Users::none) return bytes;
        bytes.push_back(value);
        // The sum covers the pieces and the user's byte, cut to eight bits: one piece on the old
        // side with the user's 0x01 gives 0x10 + 0x01 = 0x11. It has to be added last.
        if (users == Users::sum)
            bytes.push_back(
                static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0)));
        return bytes;
    }
    [[nodiscard]] std::string named() const {
        std::string text;
        for (const bool isAlike : alike)
            text += isAlike ? 'a' : 'd';
        if (users == Users::byte) text += "+user";
        if (users == Users::sum) text += "+user+sum";
        if (isWrittenWhole) text += " whole";
        return text;
    }
};

// Every region of one to `pieces` pieces.
std::vector<Region> regionsUpTo(std::size_t pieces) {
    // Each count of pieces gives 2^count patterns of alike pieces, times three kinds of user's
    // bytes, times two ways of writing: 12 regions for one piece, 24 more for two.
    std::vector<Region> found;
    for (std::size_t count = 1; count <= pieces; ++count)
        for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask)
            for (const Users users : {Users::none, Users::byte, Users::sum})
                for (const bool whole : {false, true}) {
                    Region region{.alike = {}, .users = users, .isWrittenWhole = whole};
                    for (std::size_t at = 0; at < count; ++at)
                        region.alike.push_back(((mask >> at) & 1) != 0);
                    found.push_back(std::move(region));
                }
    return found;
}

// Calls `each` with every journal of the space, in a fixed order.
void forEachJournal(const SweepSpace& space,
                    const std::function<void(const std::vector<Region>&)>& each) {
    // A region has at most four pieces, even where the space allows more for the whole journal.
    const std::vector<Region> palette = regionsUpTo(std::min<std::size_t>(space.pieces, 4));
    std::vector<Region> journal;
    const auto grow = [&](const auto& self, std::size_t left) -> void {
        // Called before growing further, so a journal comes before its own extensions, and
        // journals with fewer regions than the limit are covered too.
        if (!journal.empty()) each(journal);
        if (journal.size() == space.regions) return;
        for (const Region& region : palette) {
            // The limit on pieces is shared by the regions of a journal: of three pieces, a region
            // of two leaves one for the rest.
            if (region.alike.size() > left) continue;
            journal.push_back(region);
            self(self, left - region.alike.size());
            // One vector is reused for the whole enumeration, so it has to be restored here, and a
            // callback may use its argument only during the call.
            journal.pop_back();
        }
    };
    grow(grow, space.pieces);
}

// Every state of a region: each differing piece on either side ("b" where alike), emptied where
// written whole, and, for a memory (`withNeither`), its first piece of neither side.
std::vector<std::string> statesOf(const Region& region, bool withNeither) {
    std::vector<std::string> found;
    const std::size_t differing = region.differing();
    for (std::size_t mask = 0; mask < (std::size_t{1} << differing); ++mask) {
        std::string state;
        std::size_t bit = 0;
        // The bit moves on at differing pieces only, so alike ones do not double the states. A
        // region of one differing and one alike piece gives "pb" and "wb".
        for (const bool alike : region.alike)
            state += alike ? 'b' : (((mask >> bit++) & 1) != 0 ? 'w' : 'p');
        found.push_back(std::move(state));
    }
    if (region.isWrittenWhole) found.emplace_back("E");
    // The first state has its differing pieces on the previous side; its first letter is replaced,
    // alike or not, so "pb" gives "nb".
    if (withNeither) found.push_back("n" + found.front().substr(1));
    return found;
}

// Calls `each` with every combination of one state a region.
void forEachState(const std::vector<std::vector<std::string>>& choices,
                  const std::function<void(const State&)>& each) {
    // Filled in place and passed on by reference, so a callback that wants to keep a state has to
    // copy it.
    State state(choices.size());
    const auto choose = [&](const auto& self, std::size_t at) -> void {
        if (at == choices.size()) {
            each(state);
            return;
        }
        for (const std::string& choice : choices[at]) {
            state[at] = choice;
            self(self, at + 1);
        }
    };
    choose(choose, 0);
}

std::string describe(const State& state) {
    std::string text;
    for (const std::string& region : state)
        text += (text.empty() ? "[" : " [") + region + "]";
    return text;
}

// The device behind the swept journal: its regions, and how many writes reached it.
struct Device {
    std::vector<Bytes> regions;
    // Counted apart from the contents, since writing back the same bytes would not show in a
    // comparison.
    std::size_t writes = 0;
};

// Builds the step for one region, named 'a', 'b' and so on by its position. The read and write
// functions hold a reference to the device, which therefore has to outlive the step and stay where
// it is.
Step stepOf(const Region& region, std::size_t at, Device& device) {
    const std::string name(1, static_cast<char>('a' + at));
    Step step(
        name, region.bytes(onSide(region.shape(), 'w'), 0x02), [](const Bytes&) { return true; },
        [&device, at]() -> Result<Bytes> { return device.regions[at]; },
        [&device, at](const Bytes& bytes) -> Status {
            ++device.writes;
            device.regions[at] = bytes;
            return ok();
        });
    // Lengths are given for the pieces before the last, which takes the rest, including the user's
    // byte and the sum. Regions here have at least one piece, so the subtraction does not wrap.
    step = step.inPieces(std::vector<std::size_t>(region.alike.size() - 1, 1));
    const std::size_t user = region.alike.size();
    if (region.users == Users::byte) step = step.setByUser({{user, 1}});
    // Carrying the user's byte over makes the sum wrong, so it is computed again over the bytes
    // before it. Contents of another length, such as those of an emptied region, have no byte to
    // carry and leave the target as it was.
    if (region.users == Users::sum)
        step = step.setByUser({{user, 1}}, [user](const Bytes& into, const Bytes& from) {
            if (into.size() != user + 2 || from.size() != user + 2) return into;
            Bytes carried = into;
            carried[user] = from[user];
            carried.back() =
                static_cast<std::uint8_t>(std::accumulate(carried.begin(), carried.end() - 1, 0));
            return carried;
        });
    // Tells the step that such a region may be found empty when its write was cut.
    if (region.isWrittenWhole) step.duringWrite = Bytes{};
    return step;
}

// Turns a state of the reference into the form the record holds. An emptied region becomes a
// single entry of neither side, whatever its number of pieces. The cast needs the values of Shown
// to be the same letters as the reference uses.
RecoveryBegun::Seen seenOf(const State& state) {
    using Shown = RegionReading::Shown;
    RecoveryBegun::Seen seen;
    for (const std::string& region : state) {
        if (region == "E") {
            seen.push_back({Shown::neither});
            continue;
        }
        std::vector<Shown> pieces;
        for (const char piece : region)
            pieces.push_back(static_cast<Shown>(piece));
        seen.push_back(std::move(pieces));
    }
    return seen;
}

class JournalSweep {
  public:
    JournalSweep(const std::vector<Region>& journal, SweepCounts& counts)
        : journal_(journal), counts_(counts) {
        // The entry reads the shape and the step just added, so those two have to be pushed first.
        // The old side is stored with the user's byte 0x01, while the step wants 0x02.
        for (std::size_t at = 0; at < journal.size(); ++at) {
            shapes_.push_back(journal[at].shape());
            steps_.push_back(stepOf(journal[at], at, device_));
            entries_.push_back(Journal::Entry{steps_.back().region,
                                              journal[at].bytes(onSide(shapes_.back(), 'p'), 0x01),
                                              steps_.back().wanted});
            hasUsersBytes_ = hasUsersBytes_ || journal[at].users != Users::none;
            size_ += journal[at].alike.size();
        }
        journalBytes_ = *Journal::bytes(entries_);
    }

    void run() {
        std::vector<std::vector<std::string>> seenChoices;
        std::vector<std::vector<std::string>> memoryChoices;
        for (const Region& region : journal_) {
            seenChoices.push_back(statesOf(region, false));
            memoryChoices.push_back(statesOf(region, true));
        }
        forEachState(seenChoices, [&](const State& seen) {
            // An emptied region or a piece on the previous side means that not everything had
            // reached the wanted side.
            const bool isOld = std::ranges::any_of(seen, [](const std::string& region) {
                return region == "E" || region.find('p') != std::string::npos;
            });
            for (const char side : {'p', 'w'}) {
                // A record for completing is tried only where the regions seen show the wanted
                // side or alike pieces: "wb" is tried both ways, "pb" as a roll-back alone.
                if (side == 'w' && isOld) continue;
                // Depends on the journal, the record and the side but not on the memory, so it is
                // worked out once for the many memories below.
                const std::set<State> left = reachable(shapes_, seen, side);
                forEachState(memoryChoices, [&](const State& memory) {
                    // The user's byte takes three values where a region has one. The expected
                    // answer is the same for the three, as the reference's states do not tell the
                    // user's bytes.
                    for (std::uint8_t value = 0x01; value <= (hasUsersBytes_ ? 0x03 : 0x01);
                         ++value)
                        judge(seen, side, memory, value, left.contains(memory));
                });
            }
        });
    }

  private:
    // Checks one case. A memory the record vouches for has to end on the record's side with the
    // journal gone; another has to be refused as stale, with device, journal and record left as
    // they were.
    void judge(const State& seen, char side, const State& memory, std::uint8_t value, bool isLeft) {
        ++counts_.cases;
        device_.regions.resize(journal_.size());
        // Filled anew for each case, because the recovery before may have written to the device.
        for (std::size_t at = 0; at < journal_.size(); ++at)
            device_.regions[at] = journal_[at].bytes(memory[at], value);
        device_.writes = 0;
        const std::vector<Bytes> before = device_.regions;
        const Bytes record = RecoveryBegun{
            .side =
                side == 'w' ? RecoveryBegun::Side::completing : RecoveryBegun::Side::rollingBack,
            .seen = seenOf(seen),
            .record = {}}.bytes();
        // A fresh store for each case, so that no journal or record is left over from the one
        // before.
        auto files = std::make_shared<MemoryOriginals>();
        UnitOriginals originals(files, "test", UnitKey(0x1532, 0x0084, std::nullopt));
        (void)originals.setJournal(journalBytes_, PersistentStore::journal);
        (void)originals.setJournal(record, PersistentStore::begunName);
        PersistentStore store(originals);
        const Result<Recovery> outcome = store.recover(steps_);

        // Stays empty while the outcome agrees with the reference; otherwise it names the first
        // check that failed.
        std::string wrong;
        if (isLeft) {
            const Recovery ends = side == 'w' ? Recovery::completed : Recovery::rolledBack;
            if (outcome != Result<Recovery>(ends))
                wrong = "not ended on the record's side";
            else if (!std::holds_alternative<Journal::None>(store.state()))
                wrong = "the journal stays";
        } else if (outcome != Result<Recovery>(fail(PeripheralError::stale))) {
            wrong = outcome ? "ended, yet another unit's" : "not stale";
        } else if (device_.writes != 0 || device_.regions != before) {
            // Both are needed: the count catches a write of identical bytes, the comparison a
            // change of contents.
            wrong = "stale, yet written";
        } else if (!std::holds_alternative<Journal::Pending>(store.state()) ||
                   originals.journal(PersistentStore::begunName) != record) {
            wrong = "stale, yet the journal or the record went";
        }
        if (wrong.empty()) {
            ++counts_.agree;
            return;
        }
        ++counts_.disagree;
        // Pieces weigh more than regions while there are fewer than eight regions: one region of
        // two pieces gives 17, two regions of one piece give 18, and three pieces in one region
        // give 25.
        const std::size_t size = size_ * 8 + journal_.size();
        // Among disagreements of equal size the first one found is kept.
        if (!counts_.smallest.empty() && size >= counts_.smallestSize) return;
        std::string regions;
        for (std::size_t at = 0; at < journal_.size(); ++at)
            regions +=
                std::string(at == 0 ? "" : ", ") + steps_[at].region + " " + journal_[at].named();
        // Indexed by the user's byte, 1 to 3; the empty first entry fills index 0, which the loop
        // in run() does not use.
        static constexpr const char* values[] = {"", "old", "new", "neither side's"};
        counts_.smallest =
            "journal " + regions + "; record '" + std::string(1, side == 'w' ? 'C' : 'R') + "' " +
            describe(seen) + "; memory " + describe(memory) +
            (hasUsersBytes_ ? std::string(", user's bytes ") + values[value] : "") +
            "; reference: " + (isLeft ? "its own" : "another unit's") + "; store: " + wrong;
        counts_.smallestSize = size;
    }

    // Held by reference, like the counts, so both have to outlive the sweep of this journal.
    const std::vector<Region>& journal_;
    SweepCounts& counts_;
    // The steps refer to this member, so copying or moving the object would leave the new steps
    // writing to the old device.
    Device device_;
    std::vector<RegionShape> shapes_;
    std::vector<Step> steps_;
    std::vector<Journal::Entry> entries_;
    Bytes journalBytes_;
    bool hasUsersBytes_ = false;
    std::size_t size_ = 0;
};

}  // namespace

// Walks the same enumeration as sweep() without running a recovery, so the count matches the
// journals that the parts divide among themselves.
std::size_t journalsOf(const SweepSpace& space) {
    std::size_t count = 0;
    forEachJournal(space, [&count](const std::vector<Region>&) { ++count; });
    return count;
}

SweepCounts sweep(const SweepSpace& space, std::size_t part, std::size_t parts) {
    SweepCounts counts;
    std::size_t number = 0;
    forEachJournal(space, [&](const std::vector<Region>& journal) {
        // The number goes up for skipped journals too, which keeps the parts apart: of three
        // parts, part 1 takes journals 1, 4, 7 and so on. Parts 0 to parts - 1 together cover each
        // journal once; parts has to be above zero.
        if (number++ % parts != part) return;
        JournalSweep(journal, counts).run();
    });
    return counts;
}

}  // namespace cobaltine::testing::records
