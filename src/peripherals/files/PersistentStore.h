#pragma once
// PersistentStore: the journaled write discipline of one unit's device memory.
//
// Before the first write to a region its original is kept on disk once (or the region is proven
// empty); the proof is a Secured value. Several regions written together form a transaction:
// a journal naming every region with its previous and wanted bytes is written to disk and read
// back before the first device write, and deleted after the last. When the program stops in
// between, the journal stays; the next opening reports it pending, and recover() puts every
// region's previous bytes back, or setAside() moves the journal out of the way.
//
// Used on the driver's device thread; two stores of one unit coordinate only through the files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/Recovery.h"
#include "peripherals/files/RecoveryBegun.h"
#include "peripherals/files/Secured.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"

namespace cobaltine {

class PersistentStore {
  public:
    // The journal's name under the unit's prefix.
    static constexpr std::string_view journal = "journal";
    // The name of the driver's own record under the unit's prefix (named apart from made()).
    static constexpr std::string_view madeName = "made";
    // Set-aside journals are "journal.1" up to "journal.99".
    static constexpr int asides = 99;
    // The most regions one bounded transaction writes.
    static constexpr std::size_t maximumSteps = 255;
    // A journal too large for one file is chained: its links are "journal-1", "journal-2", …
    // under the unit's prefix, written before the head "journal" and removed after it.
    static constexpr std::string_view journalLink = "journal-";
    // The largest file a journal, or one link of it, takes: what the store keeps.
    static constexpr std::size_t largestJournalFile = 1'048'576;
    // What a recovery has begun, kept beside the journal under the unit's prefix before its first
    // write (RecoveryBegun): the side, on a shared store what each piece of memory showed as it
    // began, then the bytes its driver keeps about it (recover's `record`), if any. A journal
    // without it (every journal of an earlier version) has no recovery begun. A transaction's
    // journal removes a leftover one before it is written, and it goes after the journal.
    static constexpr std::string_view begunName = "journal.begun";

    // Whether a transaction is held to `maximumSteps`. A write whose size the device's own
    // contents set (putting back every original it has) is unbounded: its journal chains as
    // many files as it needs, and it stays all-or-nothing like any other.
    enum class Bound { bounded, unbounded };

    // Maps a journal entry to the driver's step for its region (none: the driver has none).
    using Lookup = std::function<Result<std::optional<Step>>(const Journal::Entry&)>;
    // Whether the recovering driver reads a transaction's note (Journal::note) itself. A driver
    // that does not is given the note as any other entry, which no step takes: damaged.
    enum class Note { unread, read };

    // Without copies every write fails with failure and the journal state is none.
    explicit PersistentStore(std::optional<UnitOriginals> copies) : copies_(std::move(copies)) {}

    [[nodiscard]] const std::optional<UnitOriginals>& copies() const { return copies_; }
    // The journals set aside in `copies`, in the order of their numbers: each one's name
    // ("journal.N") and its bytes (a chained journal's head; its links are "journal.N-1", …).
    [[nodiscard]] static std::vector<std::pair<std::string, Bytes>> setAsideJournals(
        const UnitOriginals& copies);

    [[nodiscard]] Journal::State state() const;
    // The driver's record about the unit; empty when there is none.
    [[nodiscard]] Bytes made() const;
    // Empty bytes delete the record. True when the record now reads back as the bytes.
    [[nodiscard]] bool setMade(ByteView bytes);
    // The region's kept original, under the current or a former prefix.
    [[nodiscard]] std::optional<Bytes> original(std::string_view region) const;

    // Secures a region holding content: its kept original, or the content read twice alike and
    // kept now.
    [[nodiscard]] Result<Secured> open(std::string_view region, const Step::Read& read);
    // Secures a region whose original was kept earlier.
    [[nodiscard]] Result<Secured> kept(std::string_view region);
    // Secures a region that must be empty.
    [[nodiscard]] Result<Secured> vacant(std::string_view region, const Step::Read& read);

    // Writes every step's region as one transaction: all regions take their wanted bytes, or
    // all hold their previous ones, or the journal stays pending and the result is damaged.
    // A `note` travels in the journal for the driver's recovery (Journal::note), beside the
    // regions' entries.
    [[nodiscard]] Status transaction(const std::vector<Step>& steps, Bound bound = Bound::bounded,
                                     std::optional<Bytes> note = std::nullopt);
    // Writes one part of a region secured earlier (one key of a keymap, say) under a journal
    // naming only that part: the step's region is the door's region or a name beginning with it
    // and a dot ("keymap.0.5" inside "keymap"), and `previous` is what the part holds now. The
    // part takes its wanted bytes or holds `previous` again, or the journal stays pending and
    // the result is damaged; recover() then puts `previous` back through the driver's step.
    [[nodiscard]] Status write(const Secured& door, const Step& step, const Bytes& previous);
    // Ends the pending journal's write whole, then deletes the journal. A unit with a serial
    // rolls every region back to its previous bytes and settles it: rolledBack. A unit without
    // one shares its store with every unit of its model, so its memory decides, judged piece by
    // piece (Step::pieces, in the content laid out by Step::layOut where a step has one), each
    // piece whole on one side: memory that shows the cut (some piece still old, some already new)
    // is rolled back; memory on the whole new side is written nothing and every step settled as
    // after its write: completed; memory on the whole old side is left as it is: untouched. A
    // piece holding bytes of both sides, or of neither, is another unit's or changed since:
    // stale, nothing written and the journal kept; except a region that holds what the device
    // shows only while its write is under way (Step::duringWrite), which shows the cut. Bytes
    // of a region that the user also sets on the device (Step::userBytes, or the whole region)
    // never judge it, whatever they hold: it is judged by its other bytes (RegionReading), so
    // no press makes it stale. Holding a value the write cannot have left there, they are the
    // user's choice since the cut: whichever side the recovery ends on, the region keeps it where
    // that side allows it (Step::keepUsers), so it is never written over by the journal's. A note
    // the driver reads names no region: the regions alone are looked up, judged and written, as
    // for a journal without one; more than one note is damaged. Before its first write a
    // recovery keeps the side it begins (`begunName`), and on a shared store what each piece
    // showed; a recovery that finds one finishes that side, settling included, rather than
    // judging the memory the cut one's writes left. On a shared store it does so only where the
    // memory, its user's bytes and those the device derives from them apart, is a state that the
    // cut recovery can have left, counting every recovery it can resume into with the user's
    // presses between them (each writes region by region in its order, piece by piece, and only
    // a region not on its side already or with user's bytes a press may have moved): memory no
    // such chain leaves is another unit's, stale, and the journal and the record stay for their
    // own unit. A record that does not fit
    // the journal, in regions or in a region's pieces, is damaged. A record of an earlier
    // version, which tells the side alone, is finished as then.
    [[nodiscard]] Result<Recovery> recover(const std::vector<Step>& steps,
                                           Note note = Note::unread);
    [[nodiscard]] Result<Recovery> recover(const Lookup& lookup, Note note = Note::unread);
    // A recovery whose driver writes the device after the store's own writes (its profile in
    // use, say) keeps the journal (Ending::byDriver) and deletes it with endRecovery() after its
    // last device write, so that a cut among those writes leaves the journal, and what the
    // recovery had begun, for the next recovery.
    // A driver that must know at its own writes what the device was when a cut recovery began
    // (the profile it ran, which a cut may have made it fall back from) gives that as `record`
    // (not empty): once the memory is judged this unit's, and before the first write, it is kept
    // beside the side begun, in place of the record a cut recovery kept; recoveryRecord() reads it.
    enum class Ending { here, byDriver };
    [[nodiscard]] Result<Recovery> recover(const Lookup& lookup, Note note, Ending ending,
                                           std::optional<Bytes> record = std::nullopt);
    // The record a recovery of the pending journal kept beside the side it began; none where none
    // began or it kept none.
    [[nodiscard]] Result<std::optional<Bytes>> recoveryRecord() const;
    // Deletes the journal of a recovery that ended Ending::byDriver.
    [[nodiscard]] Status endRecovery();
    // Keeps the journal's bytes as they are under the first free "journal.N", then deletes it.
    [[nodiscard]] Status setAside();

  private:
    struct Undo {
        const Step* step;
        Bytes previous;
        bool settles;
        // The region as a recovery read it when it planned `previous`; none outside a recovery.
        std::optional<Bytes> seen = std::nullopt;
    };

    // The unit's store when a region may be secured now.
    [[nodiscard]] Result<UnitOriginals*> ready(std::string_view region);
    // What a cut recovery had begun, as kept under `begunName`; none where no recovery began.
    // A record of another form is damaged.
    [[nodiscard]] Result<std::optional<RecoveryBegun>> begun() const;
    // Keeps what the recovery begins before its first write; true when it reads back.
    [[nodiscard]] bool begin(const RecoveryBegun& begun);
    // Removes the head, then the links it names, then the record of a recovery begun; true when
    // the head is gone.
    [[nodiscard]] bool deleteJournal();
    // Removes the links 1 up to `count`, stopping at the first one that is not there.
    void removeLinks(std::size_t count);
    // The link files a chained head names, as far as they are there.
    [[nodiscard]] std::vector<Bytes> links(const Journal::Chain& chain) const;
    // Writes the journal of these entries and reads it back; false (and no journal) when it
    // does not read back as written.
    [[nodiscard]] bool writeJournal(const std::vector<Journal::Entry>& entries);
    [[nodiscard]] static bool undo(const std::vector<Undo>& list);
    // A journal entry that recovery ends, with its driver's step and, where the region's bytes
    // the user sets on the device hold a pick of the user's, the region as it was read.
    struct Ended {
        Step step;
        Journal::Entry entry;
        std::optional<Bytes> picked;
        // The region as the recovery read it as it began; none where it read it not.
        std::optional<Bytes> seen;
    };
    // Settles every step in order as after its write of `wanted` over `previous`; a region with
    // the user's pick first takes the new side's value where that side does not allow it. Where
    // a cut recovery had begun this (`rewrites`), a region that does not read as its side is
    // written it first: the cut recovery may have left a piece of its own write there.
    [[nodiscard]] static bool settleAll(const std::vector<Ended>& list, bool rewrites);
    // Puts every region's previous bytes back, last first, and settles it; a region with the
    // user's pick keeps it where the old side allows it. `resumed`: a cut recovery began it.
    [[nodiscard]] static bool rollBack(const std::vector<Ended>& list, bool resumed);
    // Where a region wholly the user's holds a value `side` does not allow, writes what
    // Step::keepUsers gives for it and settles it; where a cut recovery began (`resumed`), a
    // value it allows is settled too.
    [[nodiscard]] static bool keepUsersPick(const Ended& ended, const Bytes& side, bool resumed);
    // Keeps the bytes under a set-aside name and reads them back alike.
    [[nodiscard]] bool keepAside(ByteView bytes, const std::string& name);

    std::optional<UnitOriginals> copies_;
};

}  // namespace cobaltine
