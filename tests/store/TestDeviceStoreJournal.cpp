/*
 * Checks how the store settles a journal that the device reports, by recovering it or setting it
 * aside, and how this ties in with restoring the original. Each test scripts the fake device's
 * answers, calls the store, lets the queued work run with runDrain, then compares the writes that
 * were made with the store's state. A journal failure is kept both in the store's unrecovered map,
 * under the device id, and in the defaults, under the unit's key. The read-back that follows a
 * write brings the scripted notes into the link, so the script has to be set up before the drain.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/LogCapture.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using JournalMouse = FakeDevice<PointerDevice, NotedDevice, JournaledDevice, RestorableDevice>;

// A mouse with a unit (so its failure is also kept in the defaults) whose journal notes are
// scripted.
struct JournalFixture : WriteFixture {
    // The same script goes to the mouse and to the base fixture, so failures and notes set through
    // the fixture reach the device under test.
    explicit JournalFixture(std::vector<DeviceNote> notes = {DeviceNote::journalPending},
                            std::shared_ptr<FakeScript> given = std::make_shared<FakeScript>())
        : WriteFixture(editable(mouseSettings()), std::make_shared<JournalMouse>(given), given) {
        // The notes are needed twice: the script's copy is what a later read-back reports, the
        // link's copy is what the store goes by until then. Tests change the script's copy alone
        // to make a journal disappear on read-back.
        script->notes = notes;
        store->links.change([&](auto& links) {
            links[0].device.state.notes = notes;
            links[0].device.unit = UnitKey(0x1532, 0x0001, "S1");
        });
    }
    // Needs a link whose device has a unit, since the optional is dereferenced unchecked; the
    // constructor sets one.
    [[nodiscard]] std::string unitKey() const { return "journal." + link().device.unit->text(); }
    [[nodiscard]] std::optional<std::string> stored() const { return defaults->string(unitKey()); }
};

}  // namespace

// Every case starts from a recorded "unrecovered" failure. A stale answer turns it into
// "journal.foreign", a timeout leaves it as "journal.unrecovered", and a success clears it from
// both the map and the defaults.
TEST(DeviceStoreJournal, RecoveryRecordsHowItWent) {
    struct Case {
        const char* name;
        std::vector<PeripheralError> failures;
        std::optional<std::string> failure;  // the journal failure shown afterwards
    };
    const Case cases[] = {
        {"stale", {PeripheralError::stale}, "journal.foreign"},
        {"timeout", {PeripheralError::timeout}, "journal.unrecovered"},
        {"success", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        JournalFixture f;
        f.store->setJournalFailure(JournalFailure::unrecovered, f.id);
        // An empty list scripts no failure, which is how the success row recovers.
        f.script->failures["recoverJournal"] = c.failures;
        f.store->recoverJournal();
        ASSERT_TRUE(f.runDrain()) << c.name;
        // A single write is expected even after a timeout, so a failed recovery is not repeated by
        // itself.
        EXPECT_EQ(f.writes(), std::vector<std::string>{"recoverJournal"}) << c.name;
        EXPECT_EQ(f.store->journalFailure(), c.failure) << c.name;
        EXPECT_EQ(f.stored().has_value(), c.failure.has_value()) << c.name;
        EXPECT_EQ(f.store->unrecovered.get().contains(f.id), c.failure.has_value()) << c.name;
        // A recorded failure allows setting the journal aside.
        EXPECT_EQ(f.store->journalExits(f.link().device).canSetAside, c.failure.has_value())
            << c.name;
    }
}

// The notice after a recovery says whether the interrupted change now stands, was taken back or
// never reached the device, and the store's log says the same.
TEST(DeviceStoreJournal, ARecoveryTellsWhetherTheChangeWasCompletedUndoneOrNeverMade) {
    const struct {
        Recovery recovery;
        const char* notice;
        const char* logged;
    } rows[] = {
        {Recovery::completed, "journal.completed", "cambio interrumpido completado"},
        {Recovery::rolledBack, "journal.undone", "cambio interrumpido deshecho"},
        {Recovery::untouched, "journal.untouched", "cambio interrumpido sin empezar"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(toText(row.recovery));
        JournalFixture f;
        // The capture has to exist before the recovery runs, or the lines logged during the drain
        // would be missed.
        LogCapture log;
        f.script->recovery = row.recovery;
        f.store->recoverJournal();
        ASSERT_TRUE(f.runDrain());
        EXPECT_EQ(f.store->notice(), row.notice);
        const auto lines = log.messages("deteccion");
        EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) {
            return line.find(row.logged) != std::string::npos;
        }));
    }
}

// A restore is not offered beside the journal; once the journal is recovered or set aside, the
// read-back after it offers the restore again.
TEST(DeviceStoreJournal, TheRestoreIsOfferedAgainOnceTheJournalIsResolved) {
    const struct {
        const char* name;
        Journal::State journal;
        DeviceNote note;
        // A pointer to the store's method lets both ways of resolving the journal run through the
        // same steps.
        void (DeviceStore::*resolve)();
    } rows[] = {
        {"recovered", Journal::Pending{}, DeviceNote::journalPending, &DeviceStore::recoverJournal},
        {"set aside", Journal::Unreadable{}, DeviceNote::journalUnreadable,
         &DeviceStore::setJournalAside},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JournalFixture f({row.note});
        // Emptied after the constructor has filled it: the link still shows the note, while the
        // next read-back will report none.
        f.script->notes = {};
        f.script->journal = row.journal;
        f.script->canRestore = true;
        // The lambda is stored in the script itself, so it captures a raw pointer; a shared one
        // would form a cycle and the script would never be freed.
        f.script->afterWrite = [script = f.script.get()](const std::string&) {
            script->journal = Journal::None{};
        };
        // The script already allows a restore, but the link only learns of it from the read-back.
        EXPECT_FALSE(f.link().device.state.canRestore);
        (f.store.get()->*row.resolve)();
        ASSERT_TRUE(f.runDrain());
        EXPECT_TRUE(f.link().device.state.notes.empty());
        EXPECT_TRUE(f.link().device.state.canRestore);
    }
}

TEST(DeviceStoreJournal, SettingAsideNeedsAFailureOrAnUnreadableJournal) {
    JournalFixture pending;
    EXPECT_TRUE(pending.store->journalExits(pending.link().device).canRecover);
    pending.store->setJournalAside();
    // Checked without draining: with a pending journal and no recorded failure, the call is
    // refused before anything is queued.
    EXPECT_TRUE(pending.store->queued.isEmpty());

    JournalFixture unreadable({DeviceNote::journalUnreadable});
    unreadable.store->setJournalFailure(JournalFailure::foreign, unreadable.id);
    // While the journal is unreadable, a failure set for it is not shown, and setting it aside is
    // allowed regardless.
    EXPECT_EQ(unreadable.store->journalFailure(), std::nullopt);
    unreadable.store->setJournalAside();
    ASSERT_TRUE(unreadable.runDrain());
    EXPECT_EQ(unreadable.writes(), std::vector<std::string>{"setJournalAside"});
    EXPECT_FALSE(unreadable.store->unrecovered.get().contains(unreadable.id));
    EXPECT_EQ(unreadable.stored(), std::nullopt);
}

TEST(DeviceStoreJournal, SettingAsideReplacesAWaitingRecovery) {
    JournalFixture f;
    // Without a recorded failure the pending journal could not be set aside, and the recovery
    // would stay in the queue.
    f.store->setJournalFailure(JournalFailure::unrecovered, f.id);
    f.store->recoverJournal();
    f.store->setJournalAside();
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setJournalAside"});
}

TEST(DeviceStoreJournal, AFailedSetAsideOrRestoreKeepsTheFailure) {
    JournalFixture f;
    f.store->setJournalFailure(JournalFailure::foreign, f.id);
    f.script->failures["setJournalAside"] = {PeripheralError::failure};
    f.script->failures["restoreOriginal"] = {PeripheralError::busy};
    f.store->setJournalAside();
    f.store->restoreOriginal();
    ASSERT_TRUE(f.runDrain());
    // Both writes are sent, so the failed first one does not hold back the restore.
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setJournalAside", "restoreOriginal"}));
    EXPECT_EQ(f.store->journalFailure(), "journal.foreign");
    // The defaults hold the bare name "foreign"; the failure shown to the user carries the
    // "journal." prefix.
    EXPECT_EQ(f.stored(), "foreign");
    EXPECT_TRUE(f.store->restored.get().empty());
}

// A written restore is counted for its device, so the views that read its memory read it again.
TEST(DeviceStoreJournal, AWrittenRestoreIsCountedForItsDevice) {
    JournalFixture f;
    f.store->restoreOriginal();
    ASSERT_TRUE(f.runDrain());
    // Comparing the whole map also proves that no other device was counted.
    EXPECT_EQ(f.store->restored.get(), (std::map<std::string, int>{{f.id, 1}}));
}

TEST(DeviceStoreJournal, AResolvedJournalForgetsItsFailure) {
    JournalFixture f;
    f.store->setJournalFailure(JournalFailure::unrecovered, f.id);
    // After a restart the failure is read from the unit's entry.
    EXPECT_EQ(f.stored(), "unrecovered");
    f.store->unrecovered.set({});
    EXPECT_EQ(f.store->journalFailure(), "journal.unrecovered");
    // The read-back after some write shows the journal gone.
    f.script->notes = {};
    // The DPI write has nothing to do with the journal; it is there for the read-back it causes,
    // which clears the failure from memory and defaults alike.
    f.store->setDPI(1600, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.store->journalFailure(), std::nullopt);
    EXPECT_EQ(f.stored(), std::nullopt);
}

// This fixture has no device selected, so each call must return without queuing work or reaching
// for a link.
TEST(DeviceStoreJournal, NothingSelectedNothingHappens) {
    StoreFixture f;
    f.store->recoverJournal();
    f.store->setJournalAside();
    f.store->restoreOriginal();
    EXPECT_TRUE(f.store->queued.isEmpty());
    EXPECT_EQ(f.store->journalFailure(), std::nullopt);
}
