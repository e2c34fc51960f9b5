// The Swarm II mouse's two paths, the cable and the receiver, each with a journal of its own: a
// journal is recovered only through the path that wrote it, and while one path's journal is
// pending the other keeps no original and writes no table. A journal in the store that every
// unit shares is rolled back only onto memory that shows its cut write. A path's first write of a
// table keeps the other path's original only for a mouse whose table shows that path's last write
// or set-aside journal, so one mouse used both ways is restored to its factory table, and another
// mouse keeps its own; and the two paths write one at a time.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Swarm2Rig.h"
#include "Swarm2TwoMice.h"
#include "peripherals/policies/DeviceReading.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::turtlebeach::testing {
namespace {

using Swarm2Path = Swarm2Rig::Connection;

const std::string swarm2CableSerial = "CABLE01";
const InputEntry swarm2CableChange{3, InputAction::device(DeviceAction::dpiUp)};
const InputEntry swarm2ReceiverChange{6, InputAction::mouse(MouseButton::middle)};

// The cable and receiver rigs are two emulators of one mouse: moving from one path to the other
// carries the memory across.
void swarm2CarryTables(const Swarm2Emulator& from, Swarm2Emulator& to) {
    for (int profile = 0; profile < Swarm2Emulator::profileLimit; ++profile)
        for (const bool isLayer : {false, true})
            to.setTable(profile, isLayer, from.table(profile, isLayer));
}

// The name of a cable's file in the originals folder.
std::string swarm2CableFile(const std::string& name) {
    return "swarm2-10f5-" + swarm2CableSerial + "-" + name;
}

// The mouse object of a rig on its path: the cable with the serial (by default a usable one),
// the receiver without.
std::unique_ptr<Swarm2Mouse> swarm2Device(Swarm2Rig& rig,
                                          const std::string& serial = swarm2CableSerial) {
    return rig.mouse->connection() == Swarm2Path::cable ? rig.device(serial) : rig.device();
}

bool swarm2IsPending(Swarm2Mouse& device) {
    return std::holds_alternative<Journal::Pending>(*device.journalState());
}

bool swarm2WroteATable(const Swarm2Rig& rig, std::size_t mark) {
    return std::ranges::any_of(rig.sentSince(mark),
                               [](const Bytes& r) { return r[1] == 0x15 || r[1] == 0x16; });
}

// A table write on one path and how the power is cut inside it: after a number of reports, or
// while the mouse stores the table (a part of its records taking the new value).
struct Swarm2Cut {
    std::string name;
    std::function<void(Swarm2Mouse&)> prepare;
    std::function<Status(Swarm2Mouse&)> write;
    std::function<void(Swarm2Emulator&)> cut;
};

std::vector<Swarm2Cut> swarm2Cuts(Swarm2Path path, const InputEntry& change) {
    const auto nothing = [](Swarm2Mouse&) {};
    const auto assign = [change](Swarm2Mouse& m) { return m.setInput(change, 1); };
    // How many reports the uncut assignment sends.
    int reports = 0;
    {
        Swarm2Rig rig(path);
        EXPECT_TRUE(assign(*swarm2Device(rig)));
        reports = static_cast<int>(rig.mark());
    }
    std::vector<Swarm2Cut> cuts;
    for (int k = 1; k < reports; ++k)
        cuts.push_back({"assignment cut after report " + std::to_string(k), nothing, assign,
                        [k](Swarm2Emulator& m) { m.cutPowerAfter(k); }});
    for (const int records : {0, 8})
        cuts.push_back({"assignment cut after storing " + std::to_string(records) + " records",
                        nothing, assign,
                        [records](Swarm2Emulator& m) { m.cutPowerWithinNextTable(records); }});
    // A restore of two changed slots, cut between them: the table is half old, half new.
    cuts.push_back({"restore cut between its records",
                    [change](Swarm2Mouse& m) {
                        ASSERT_TRUE(m.setInput(change, 1));
                        ASSERT_TRUE(
                            m.setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 1));
                    },
                    [](Swarm2Mouse& m) { return m.restoreOriginal(); },
                    [](Swarm2Emulator& m) { m.cutPowerWithinNextTable(4); }});
    return cuts;
}

// A cut write on one path, as it leaves the mouse; on a cable with the given serial.
struct Swarm2CutWrite {
    Swarm2Rig rig;
    Bytes before;  // the table before the write
    Bytes after;   // the table the write leaves when nothing cuts it
    bool isPending = false;

    Swarm2CutWrite(Swarm2Path path, const Swarm2Cut& cut,
                   const std::string& serial = swarm2CableSerial)
        : rig(path) {
        {
            Swarm2Rig whole(path);
            cut.prepare(*swarm2Device(whole, serial));
            EXPECT_TRUE(cut.write(*swarm2Device(whole, serial))) << cut.name;
            after = whole.mouse->table(0, false);
        }
        cut.prepare(*swarm2Device(rig, serial));
        before = rig.mouse->table(0, false);
        cut.cut(*rig.mouse);
        (void)cut.write(*swarm2Device(rig, serial));
        rig.mouse->powerCycle();
        isPending = swarm2IsPending(*swarm2Device(rig, serial));
    }

    // What recovery leaves: the whole change where the cut left it all, else the table before.
    [[nodiscard]] Bytes recovered(const Bytes& cut) const { return cut == after ? after : before; }
};

// Mouse A's write is cut on A's cable. Another Burst II Pro, B, at factory settings, is used
// through a receiver: nothing of A's journal reaches B, B keeps no original and takes no
// change while that journal is pending, and it is told to connect by cable. A's cable then
// recovers A, after which B takes its change and keeps its own factory table.
TEST(Swarm2Journal, ACableJournalNeverLandsOnAMouseBehindTheReceiver) {
    int pending = 0;
    for (const Swarm2Cut& cut : swarm2Cuts(Swarm2Path::cable, swarm2CableChange)) {
        Swarm2CutWrite a(Swarm2Path::cable, cut);
        Swarm2Rig b(Swarm2Path::receiver);
        b.originals = a.rig.originals;
        const Bytes factory = b.mouse->table(0, false);
        const auto device = b.device();
        const auto mark = b.mark();
        const Status changed = device->setInput(swarm2ReceiverChange, 1);
        if (!a.isPending) {
            EXPECT_TRUE(changed) << cut.name;
            continue;
        }
        ++pending;
        EXPECT_EQ(changed.error(), PeripheralError::damaged) << cut.name;
        EXPECT_EQ(device->rewrite(Stored::inputs).error(), PeripheralError::damaged) << cut.name;
        EXPECT_EQ(device->recoverJournal().error(), PeripheralError::damaged) << cut.name;
        EXPECT_FALSE(swarm2WroteATable(b, mark)) << cut.name;
        EXPECT_EQ(b.mouse->table(0, false), factory) << cut.name;
        EXPECT_FALSE(b.original("b1")) << cut.name;
        // The page shows the cable's journal, to be recovered by cable or set aside.
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*device->journalState())) << cut.name;
        EXPECT_EQ(*device->journalElsewhere(), Connection::wired) << cut.name;
        const auto shown = state(*device);
        ASSERT_TRUE(shown) << cut.name;
        EXPECT_EQ(std::ranges::count(shown->notes, DeviceNote::journalElsewhereWired), 1)
            << cut.name;
        EXPECT_EQ(shown->journalExits(std::nullopt), (JournalExits{false, true, std::nullopt, true}))
            << cut.name;

        const auto cable = a.rig.device(swarm2CableSerial);
        ASSERT_TRUE(swarm2IsPending(*cable)) << cut.name;
        ASSERT_TRUE(cable->recoverJournal()) << cut.name;
        EXPECT_EQ(a.rig.mouse->table(0, false), a.before) << cut.name;
        EXPECT_EQ(*device->journalElsewhere(), std::nullopt) << cut.name;
        ASSERT_TRUE(device->setInput(swarm2ReceiverChange, 1)) << cut.name;
        EXPECT_EQ(b.original("b1"), factory) << cut.name;
    }
    EXPECT_GT(pending, 2);
}

// A write cut through the receiver, the mouse then on its cable: the cable keeps no original
// (never a table the cut left half-written) and writes nothing while the receiver's journal is
// pending, so the receiver's recovery undoes no change made on the cable. Once recovered there
// (a table the cut left between both sides rolled back, one holding a whole side left as it is),
// the cable's change is made and stands. The table shows the receiver's write, so the cable keeps
// the receiver's original, the table before the program first wrote to it: neither the table the
// receiver changed nor one the cut left.
TEST(Swarm2Journal, AReceiverJournalHoldsTheCableUntilRecoveredThroughTheReceiver) {
    int pending = 0;
    for (const Swarm2Cut& cut : swarm2Cuts(Swarm2Path::receiver, swarm2ReceiverChange)) {
        Swarm2CutWrite receiver(Swarm2Path::receiver, cut);
        Swarm2Rig cable(Swarm2Path::cable);
        cable.originals = receiver.rig.originals;
        swarm2CarryTables(*receiver.rig.mouse, *cable.mouse);
        const Bytes found = cable.mouse->table(0, false);
        const auto device = cable.device(swarm2CableSerial);
        const auto mark = cable.mark();
        const Status changed = device->setInput(swarm2CableChange, 1);
        if (!receiver.isPending) {
            EXPECT_TRUE(changed) << cut.name;
            continue;
        }
        ++pending;
        EXPECT_EQ(changed.error(), PeripheralError::damaged) << cut.name;
        EXPECT_FALSE(device->restoreOriginal()) << cut.name;
        EXPECT_FALSE(swarm2WroteATable(cable, mark)) << cut.name;
        EXPECT_EQ(cable.mouse->table(0, false), found) << cut.name;
        EXPECT_FALSE(cable.originals->original(swarm2CableFile("b1"))) << cut.name;
        EXPECT_EQ(*device->journalElsewhere(), Connection::wireless) << cut.name;
        EXPECT_EQ(device->recoverJournal().error(), PeripheralError::damaged) << cut.name;
        EXPECT_EQ(cable.mouse->table(0, false), found) << cut.name;

        swarm2CarryTables(*cable.mouse, *receiver.rig.mouse);
        ASSERT_TRUE(receiver.rig.device()->recoverJournal()) << cut.name;
        const Bytes recovered = receiver.recovered(found);
        EXPECT_EQ(receiver.rig.mouse->table(0, false), recovered) << cut.name;

        swarm2CarryTables(*receiver.rig.mouse, *cable.mouse);
        ASSERT_TRUE(device->setInput(swarm2CableChange, 1)) << cut.name;
        const Bytes changedTable = cable.mouse->table(0, false);
        const auto shared = receiver.rig.original("b1");
        ASSERT_TRUE(shared) << cut.name;
        EXPECT_EQ(cable.originals->original(swarm2CableFile("b1")), shared) << cut.name;
        swarm2CarryTables(*cable.mouse, *receiver.rig.mouse);
        const auto back = receiver.rig.device();
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*back->journalState())) << cut.name;
        EXPECT_EQ(*back->journalElsewhere(), std::nullopt) << cut.name;
        // Nothing is left to roll back: the cable's change stands.
        EXPECT_FALSE(back->recoverJournal()) << cut.name;
        EXPECT_EQ(receiver.rig.mouse->table(0, false), changedTable) << cut.name;
    }
    EXPECT_GT(pending, 2);
}

// Through the receiver the cable's journal is set aside only when the user asks: it is kept
// under a numbered name, and the receiver then writes again, restore included.
TEST(Swarm2Journal, TheReceiverSetsACableJournalAsideOnlyWhenAsked) {
    Swarm2Rig receiver(Swarm2Path::receiver);
    const Bytes factory = receiver.mouse->table(0, false);
    ASSERT_TRUE(receiver.device()->setInput(swarm2ReceiverChange, 1));
    Swarm2Rig cable(Swarm2Path::cable);
    cable.originals = receiver.originals;
    swarm2CarryTables(*receiver.mouse, *cable.mouse);
    cable.mouse->cutPowerWithinNextTable(8);
    EXPECT_FALSE(cable.device(swarm2CableSerial)->setInput(swarm2CableChange, 1));
    swarm2CarryTables(*cable.mouse, *receiver.mouse);
    const Bytes cut = receiver.mouse->table(0, false);

    const auto device = receiver.device();
    const auto mark = receiver.mark();
    EXPECT_EQ(device->restoreOriginal().error(), PeripheralError::damaged);
    EXPECT_EQ(device->recoverJournal().error(), PeripheralError::damaged);
    EXPECT_FALSE(swarm2WroteATable(receiver, mark));
    EXPECT_EQ(receiver.mouse->table(0, false), cut);

    ASSERT_TRUE(device->setJournalAside());
    EXPECT_TRUE(receiver.originals->original(swarm2CableFile("journal.1")));
    EXPECT_EQ(*device->journalElsewhere(), std::nullopt);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*cable.device(swarm2CableSerial)->journalState()));
    ASSERT_TRUE(device->restoreOriginal());
    EXPECT_EQ(receiver.mouse->table(0, false), factory);
}

// On the cable the receiver's journal is likewise set aside only when asked, and the cable
// then writes.
TEST(Swarm2Journal, TheCableSetsAReceiverJournalAsideOnlyWhenAsked) {
    Swarm2Rig receiver(Swarm2Path::receiver);
    receiver.mouse->cutPowerWithinNextTable(0);
    EXPECT_FALSE(receiver.device()->setInput(swarm2ReceiverChange, 1));
    Swarm2Rig cable(Swarm2Path::cable);
    cable.originals = receiver.originals;
    const auto device = cable.device(swarm2CableSerial);
    EXPECT_EQ(device->setInput(swarm2CableChange, 1).error(), PeripheralError::damaged);
    ASSERT_TRUE(device->setJournalAside());
    EXPECT_TRUE(receiver.originals->original("swarm2-10f5-5027-shared-journal.1"));
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*receiver.device()->journalState()));
    EXPECT_TRUE(device->setInput(swarm2CableChange, 1));
}

// The cable's own recovery: a table whose every record is one of the cut write's two sides is put
// back. One holding another record is left alone and the journal stays pending for the user: a
// change it cannot know of, made through the receiver before the cable listed its journals, or a
// record mixing bytes of both sides, which the mouse, storing whole records, never leaves.
TEST(Swarm2Journal, TheCableRecoversOnlyATableItsCutWriteLeft) {
    enum class Since { nothing, changedElsewhere, mixedRecord };
    struct Case {
        const char* name;
        Since since;
    };
    for (const Case& c : {Case{"half-written", Since::nothing},
                          Case{"changed elsewhere", Since::changedElsewhere},
                          Case{"a record of both sides", Since::mixedRecord}}) {
        Swarm2Rig cable(Swarm2Path::cable);
        const auto first = cable.device(swarm2CableSerial);
        ASSERT_TRUE(first->setInput(swarm2CableChange, 1));
        ASSERT_TRUE(first->setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 1));
        const Bytes before = cable.mouse->table(0, false);
        cable.mouse->cutPowerWithinNextTable(4);
        EXPECT_FALSE(cable.device(swarm2CableSerial)->restoreOriginal()) << c.name;
        cable.mouse->powerCycle();
        if (c.since == Since::changedElsewhere) {
            // A journal from before the cable listed it: the receiver cannot see it.
            ASSERT_TRUE(cable.originals->setJournal(std::nullopt, "swarm2-10f5-5027-shared-made"));
            Swarm2Rig receiver(Swarm2Path::receiver);
            receiver.originals = cable.originals;
            swarm2CarryTables(*cable.mouse, *receiver.mouse);
            ASSERT_TRUE(receiver.device()->setInput(swarm2ReceiverChange, 1)) << c.name;
            swarm2CarryTables(*receiver.mouse, *cable.mouse);
        }
        if (c.since == Since::mixedRecord) {
            // Slot 3, put back by the cut restore: its last byte back to the changed record's.
            Bytes table = cable.mouse->table(0, false);
            ASSERT_NE(table[15], before[15]);
            ASSERT_NE(table[14], before[14]);
            table[15] = before[15];
            cable.mouse->setTable(0, false, table);
        }
        const Bytes found = cable.mouse->table(0, false);
        const auto device = cable.device(swarm2CableSerial);
        ASSERT_TRUE(swarm2IsPending(*device)) << c.name;
        const auto recovered = device->recoverJournal();
        if (c.since == Since::nothing) {
            EXPECT_TRUE(recovered) << c.name;
            EXPECT_EQ(cable.mouse->table(0, false), before) << c.name;
            continue;
        }
        EXPECT_EQ(recovered.error(), PeripheralError::stale) << c.name;
        EXPECT_EQ(cable.mouse->table(0, false), found) << c.name;
        EXPECT_TRUE(swarm2IsPending(*device)) << c.name;
        EXPECT_TRUE(std::ranges::any_of(device->readings().lines(), [](const std::string& l) {
            return l.find("interrupted write left pending") != std::string::npos;
        })) << c.name;
    }
}

// Through a store that every Burst II Pro shares (behind the receiver, or on a cable without a
// usable serial) mouse A changes slot 5 from its factory table, or restores slots 3 and 5 it
// changed before; the write is cut after each record of the table, so the changed slots fall on
// both sides of the cut. (A's own recovery is the cut sweep's.) Another mouse, B, at its factory
// table or with a change of its own in another slot, behind the receiver or on such a cable,
// whichever path A was on, is sent no table by a recovery there and keeps its table: its memory
// never shows A's cut write. At the factory table it holds one whole side, so the journal goes;
// with its own change it holds bytes of neither side, so the journal stays.
TEST(Swarm2Journal, ASharedJournalIsRolledBackOnlyOntoMemoryThatShowsTheCut) {
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    std::vector<Swarm2Cut> cuts;
    for (int records = 0; records <= Swarm2Emulator::slots; ++records) {
        const auto cut = [records](Swarm2Emulator& m) { m.cutPowerWithinNextTable(records); };
        const std::string after = " cut after " + std::to_string(records) + " records";
        cuts.push_back({"change" + after, [](Swarm2Mouse&) {},
                        [slotFive](Swarm2Mouse& m) { return m.setInput(slotFive, 1); }, cut});
        cuts.push_back({"restore" + after,
                        [slotFive](Swarm2Mouse& m) {
                            ASSERT_TRUE(m.setInput(swarm2CableChange, 1));
                            ASSERT_TRUE(m.setInput(slotFive, 1));
                        },
                        [](Swarm2Mouse& m) { return m.restoreOriginal(); }, cut});
    }
    const std::string noSerial;
    for (const Swarm2Path pathOfA : {Swarm2Path::receiver, Swarm2Path::cable}) {
        for (const Swarm2Cut& cut : cuts) {
            const std::string name =
                cut.name + (pathOfA == Swarm2Path::cable ? " on the cable" : " by receiver");
            for (const Swarm2Path pathOfB : {Swarm2Path::receiver, Swarm2Path::cable}) {
                for (const bool hasOwnChange : {false, true}) {
                    Swarm2CutWrite a(pathOfA, cut, noSerial);
                    ASSERT_TRUE(a.isPending) << name;
                    Swarm2Rig b(pathOfB);
                    b.originals = a.rig.originals;
                    Bytes table = b.mouse->table(0, false);
                    if (hasOwnChange) table[26] = 0x07;  // slot 6: scroll left
                    b.mouse->setTable(0, false, table);
                    const auto device = swarm2Device(b, noSerial);
                    const auto mark = b.mark();
                    const auto recovered = device->recoverJournal();
                    const std::string what = name + (hasOwnChange ? ", B changed" : ", B factory");
                    EXPECT_FALSE(swarm2WroteATable(b, mark)) << what;
                    EXPECT_EQ(b.mouse->table(0, false), table) << what;
                    if (hasOwnChange) {
                        EXPECT_EQ(recovered.error(), PeripheralError::stale) << what;
                        EXPECT_TRUE(swarm2IsPending(*device)) << what;
                    } else {
                        EXPECT_TRUE(recovered) << what;
                        EXPECT_FALSE(swarm2IsPending(*device)) << what;
                    }
                }
            }
        }
    }
}

// While the other path's journal is pending the restore is refused, so it is not offered; once
// that journal is set aside it is offered again.
TEST(Swarm2Journal, TheRestoreIsNotOfferedWhileTheOtherPathsJournalIsPending) {
    for (const Swarm2Path cutPath : {Swarm2Path::cable, Swarm2Path::receiver}) {
        const Swarm2Path path =
            cutPath == Swarm2Path::cable ? Swarm2Path::receiver : Swarm2Path::cable;
        Swarm2Rig rig(path);
        ASSERT_TRUE(swarm2Device(rig)->setInput(swarm2ReceiverChange, 1));
        Swarm2Rig cut(cutPath);
        cut.originals = rig.originals;
        swarm2CarryTables(*rig.mouse, *cut.mouse);
        cut.mouse->cutPowerWithinNextTable(8);
        EXPECT_FALSE(swarm2Device(cut)->setInput(swarm2CableChange, 1));
        swarm2CarryTables(*cut.mouse, *rig.mouse);

        const auto device = swarm2Device(rig);
        ASSERT_TRUE(*device->journalElsewhere());
        EXPECT_EQ(device->canRestore(), false);
        EXPECT_EQ(device->restoreOriginal().error(), PeripheralError::damaged);
        ASSERT_TRUE(device->setJournalAside());
        EXPECT_EQ(device->canRestore(), true);
    }
}

TEST(Swarm2Journal, TheRestoreIsNotOfferedWhileThePathsOwnJournalIsPendingOrUnreadable) {
    for (const Swarm2Path path : {Swarm2Path::cable, Swarm2Path::receiver}) {
        SCOPED_TRACE(path == Swarm2Path::cable ? "cable" : "receiver");
        Swarm2Rig rig(path);
        ASSERT_TRUE(swarm2Device(rig)->setInput(swarm2CableChange, 1));
        rig.mouse->cutPowerWithinNextTable(8);
        ASSERT_FALSE(swarm2Device(rig)->setInput(swarm2ReceiverChange, 1));
        rig.mouse->powerCycle();
        const auto device = swarm2Device(rig);
        ASSERT_TRUE(swarm2IsPending(*device));
        const std::string journal = path == Swarm2Path::cable ? swarm2CableFile("journal")
                                                              : "swarm2-10f5-5027-shared-journal";
        cobaltine::testing::expectNoRestoreOfferBesideJournal(*device,
                                                              rig.folder.store() / journal);
    }
}

// The kept original of a table on a rig's path: the cable's under its serial, the shared one
// through the receiver.
std::optional<Bytes> swarm2OriginalOn(const Swarm2Rig& rig, const std::string& region) {
    return rig.mouse->connection() == Swarm2Path::cable
               ? rig.originals->original(swarm2CableFile(region))
               : rig.original(region);
}

// A restore cut on one path after some of its table's records leaves its journal pending and the
// table before, after or between the two sides. Whichever path sets that journal aside (the other
// path, which keeps no original of that table yet, or the writing path itself), the other path's
// first change finds the table that journal names and keeps the original the writing path kept
// before its first write, never the table the cut left: the factory table, which its restore
// writes back.
TEST(Swarm2Journal, ACutTableSetAsideOnEitherPathNeverBecomesAnOriginal) {
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    for (const Swarm2Path writer : {Swarm2Path::receiver, Swarm2Path::cable}) {
        for (const bool isAsideOnWriter : {false, true}) {
            for (const int records : {0, 2, 4, 6, 8}) {
                const std::string name =
                    (writer == Swarm2Path::cable ? "cable" : "receiver") +
                    std::string(" cut after ") + std::to_string(records) +
                    (isAsideOnWriter ? ", set aside there" : ", set aside on the other path");
                Swarm2Rig writing(writer);
                Swarm2Rig rig(writing.mouse->otherPath());
                rig.originals = writing.originals;
                const Bytes factory = writing.mouse->table(0, false);
                ASSERT_TRUE(swarm2Device(writing)->setInput(swarm2CableChange, 1)) << name;
                ASSERT_TRUE(swarm2Device(writing)->setInput(slotFive, 1)) << name;
                writing.mouse->cutPowerWithinNextTable(records);
                EXPECT_FALSE(swarm2Device(writing)->restoreOriginal()) << name;
                writing.mouse->powerCycle();

                const auto device = swarm2Device(rig);
                if (isAsideOnWriter) {
                    ASSERT_TRUE(swarm2Device(writing)->setJournalAside()) << name;
                } else {
                    EXPECT_EQ(device->setInput(swarm2ReceiverChange, 1).error(),
                              PeripheralError::damaged)
                        << name;
                    ASSERT_FALSE(swarm2OriginalOn(rig, "b1")) << name;
                    ASSERT_TRUE(device->setJournalAside()) << name;
                }
                ASSERT_TRUE(device->setInput(swarm2ReceiverChange, 1)) << name;
                EXPECT_EQ(swarm2OriginalOn(rig, "b1"), factory) << name;
                ASSERT_TRUE(device->restoreOriginal()) << name;
                EXPECT_EQ(rig.mouse->table(0, false), factory) << name;
            }
        }
    }
}

// One mouse changed through one path, then through the other: the second path's first change
// finds the table the first path last wrote, so it keeps the first path's original, the factory
// table, never the table changed through the first path. Or changed through the first path only:
// the second path, which never wrote, offers the restore too. Either way the second path's
// restore puts the factory table back, after which neither path offers a restore.
TEST(Swarm2Journal, OneMouseChangedOnOneOrBothPathsIsRestoredToItsFactoryTable) {
    for (const Swarm2Path first : {Swarm2Path::receiver, Swarm2Path::cable}) {
        for (const bool isSecondChanging : {true, false}) {
            const std::string name =
                (first == Swarm2Path::cable ? "cable first" : "receiver first") +
                std::string(isSecondChanging ? ", then the other" : " only");
            Swarm2Rig firstRig(first);
            Swarm2Rig secondRig(firstRig.mouse->otherPath());
            secondRig.originals = firstRig.originals;
            const Bytes factory = firstRig.mouse->table(0, false);
            const auto firstDevice = swarm2Device(firstRig);
            const auto secondDevice = swarm2Device(secondRig);
            EXPECT_EQ(secondDevice->canRestore(), false) << name;
            ASSERT_TRUE(firstDevice->setInput(swarm2CableChange, 1)) << name;
            if (isSecondChanging) {
                ASSERT_TRUE(secondDevice->setInput(swarm2ReceiverChange, 1)) << name;
                EXPECT_EQ(swarm2OriginalOn(secondRig, "b1"), factory) << name;
            }
            EXPECT_EQ(secondDevice->canRestore(), true) << name;
            ASSERT_TRUE(secondDevice->restoreOriginal()) << name;
            EXPECT_EQ(secondRig.mouse->table(0, false), factory) << name;
            EXPECT_EQ(secondDevice->canRestore(), false) << name;
            EXPECT_EQ(firstDevice->canRestore(), false) << name;
        }
    }
}

// Through the first path slot 3 of profile 1's buttons and slot 5 of its layer are changed; then,
// through the second path, slot 6 of its buttons. On one mouse the second path's restore puts
// back both tables, the layer with the first path's original, which the second path then keeps
// too, and neither path offers a restore any more. Another mouse behind the receiver, whose layer
// holds a record the first path's write never saw (slot 2: the middle button), is the first or
// the second: a restore through the second path leaves its layer or the cable mouse's as it is.
TEST(Swarm2Journal, ARestoreOnEitherPathPutsBackWhatBothPathsChangedOnOneMouse) {
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    for (const Swarm2Path first : {Swarm2Path::receiver, Swarm2Path::cable}) {
        for (const bool isSameMouse : {true, false}) {
            const std::string name = (first == Swarm2Path::cable ? "cable" : "receiver") +
                                     std::string(" first, ") +
                                     (isSameMouse ? "one mouse" : "another mouse");
            const Swarm2Path second =
                first == Swarm2Path::cable ? Swarm2Path::receiver : Swarm2Path::cable;
            Swarm2Rig firstRig(first);
            Swarm2Rig secondRig =
                isSameMouse ? Swarm2Rig(firstRig.mouse->otherPath()) : Swarm2Rig(second);
            secondRig.originals = firstRig.originals;
            if (!isSameMouse) {
                Swarm2Rig& behindReceiver = first == Swarm2Path::receiver ? firstRig : secondRig;
                Bytes layer = behindReceiver.mouse->table(0, true);
                const auto middle =
                    Swarm2::Button::record(InputAction::mouse(MouseButton::middle), 0);
                ASSERT_TRUE(middle);
                std::ranges::copy(*middle, layer.begin() + 2 * 4);
                behindReceiver.mouse->setTable(0, true, layer);
            }
            const Bytes buttons = secondRig.mouse->table(0, false);
            const Bytes layer = secondRig.mouse->table(0, true);
            const auto firstDevice = swarm2Device(firstRig);
            const auto secondDevice = swarm2Device(secondRig);
            ASSERT_TRUE(firstDevice->setInput(swarm2CableChange, 1)) << name;
            ASSERT_TRUE(firstDevice->setInput(slotFive, 17)) << name;
            ASSERT_TRUE(secondDevice->setInput(swarm2ReceiverChange, 1)) << name;
            ASSERT_EQ(secondRig.mouse->table(0, true) != layer, isSameMouse) << name;

            ASSERT_TRUE(secondDevice->restoreOriginal()) << name;
            EXPECT_EQ(secondRig.mouse->table(0, false), buttons) << name;
            EXPECT_EQ(secondRig.mouse->table(0, true), layer) << name;
            EXPECT_EQ(secondDevice->canRestore(), false) << name;
            // The other mouse still holds the first path's changes, and may still be restored.
            EXPECT_EQ(firstDevice->canRestore(), !isSameMouse) << name;
            if (isSameMouse) {
                EXPECT_EQ(swarm2OriginalOn(secondRig, "e1"), layer) << name;
            }
        }
    }
}

// B is changed behind its receiver first, so the shared store keeps B's buttons as their
// original. Then A's buttons are changed behind A's receiver, and A's layer on A's cable.
// Whichever of A's paths is asked, the restore puts back A's layer and leaves A's buttons as
// they are: the only original kept of them is B's, which the program cannot tie to A. Neither of
// A's paths offers a restore afterwards, and B is untouched. Without B's change (one mouse with
// its originals alone in the store) the restore puts both tables back over either path.
TEST(Swarm2Journal, ARestoreWritesIntoAMouseOnlyOriginalsTakenFromThatMouse) {
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    for (const bool isBChanged : {false, true}) {
        for (const Swarm2Path asked : {Swarm2Path::cable, Swarm2Path::receiver}) {
            const std::string name =
                std::string(isBChanged ? "B changed first" : "one mouse changed") + ", asked " +
                (asked == Swarm2Path::cable ? "on A's cable" : "behind A's receiver");
            Swarm2TwoMice mice;
            if (isBChanged) {
                ASSERT_TRUE(mice.b.device()->setInput(swarm2ReceiverChange, 1)) << name;
            }
            const Bytes bNow = mice.b.mouse->table(0, false);
            const auto receiver = mice.aReceiver.device();
            const auto cable = mice.aCable.device(swarm2CableSerial);
            ASSERT_TRUE(receiver->setInput(swarm2CableChange, 1)) << name;
            const Bytes changed = mice.aReceiver.mouse->table(0, false);
            ASSERT_TRUE(cable->setInput(slotFive, 17)) << name;

            Swarm2Mouse& device = asked == Swarm2Path::cable ? *cable : *receiver;
            EXPECT_EQ(device.canRestore(), true) << name;
            ASSERT_TRUE(device.restoreOriginal()) << name;
            EXPECT_EQ(mice.aReceiver.mouse->table(0, false), isBChanged ? changed : mice.aButtons)
                << name;
            EXPECT_EQ(mice.aReceiver.mouse->table(0, true), mice.aLayer) << name;
            EXPECT_EQ(cable->canRestore(), false) << name;
            EXPECT_EQ(receiver->canRestore(), false) << name;
            EXPECT_EQ(mice.b.mouse->table(0, false), bNow) << name;
        }
    }
}

// The same two mice, B changed first and then A's buttons behind A's receiver: A's cable then
// changes A's buttons for the first time. Neither B's original nor A's table, which shows the
// program's write over it, is A's table as it was before the program wrote to it: the cable
// restores neither, and A's slot 7 never takes B's record.
TEST(Swarm2Journal, AFirstWriteOnTheCableTakesNoOtherMousesOriginalFromTheSharedStore) {
    Swarm2TwoMice mice;
    ASSERT_TRUE(mice.b.device()->setInput(swarm2ReceiverChange, 1));
    ASSERT_TRUE(mice.aReceiver.device()->setInput(swarm2CableChange, 1));
    const auto cable = mice.aCable.device(swarm2CableSerial);
    ASSERT_TRUE(cable->setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 1));
    const Bytes changed = mice.aCable.mouse->table(0, false);
    EXPECT_NE(mice.aCable.originals->original(swarm2CableFile("b1")), mice.bButtons);
    EXPECT_EQ(cable->canRestore(), false);
    EXPECT_EQ(cable->restoreOriginal().error(), PeripheralError::notSupported);
    EXPECT_EQ(mice.aCable.mouse->table(0, false), changed);
}

// Mouse B's restore is cut behind the receiver. On a cable with its serial, the shared journal
// could be this mouse's own: it is refused until the user sets that journal aside there. The
// same mouse B, whose table shows that journal, then keeps the shared original, its factory
// table. Another mouse A, whose slot 6 was set to the middle button before the program wrote to
// it, holds a record of neither side: it keeps its own table, and its restore puts that back.
TEST(Swarm2Journal, OnlyTheMouseWhoseTableShowsTheSharedJournalTakesItsOriginal) {
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    for (const bool isSameMouse : {true, false}) {
        const std::string name = isSameMouse ? "the same mouse" : "another mouse";
        Swarm2Rig b(Swarm2Path::receiver);
        const Bytes factory = b.mouse->table(0, false);
        ASSERT_TRUE(b.device()->setInput(swarm2CableChange, 1)) << name;
        ASSERT_TRUE(b.device()->setInput(slotFive, 1)) << name;
        b.mouse->cutPowerWithinNextTable(4);
        EXPECT_FALSE(b.device()->restoreOriginal()) << name;
        b.mouse->powerCycle();

        Swarm2Rig a(Swarm2Path::cable);
        a.originals = b.originals;
        if (isSameMouse) {
            swarm2CarryTables(*b.mouse, *a.mouse);
        } else {
            Bytes own = a.mouse->table(0, false);
            const auto middle = Swarm2::Button::record(InputAction::mouse(MouseButton::middle), 0);
            ASSERT_TRUE(middle);
            std::ranges::copy(*middle, own.begin() + 6 * 4);
            a.mouse->setTable(0, false, own);
        }
        const Bytes before = a.mouse->table(0, false);
        const auto device = a.device(swarm2CableSerial);
        EXPECT_EQ(device->setInput(swarm2CableChange, 1).error(), PeripheralError::damaged)
            << name;
        ASSERT_TRUE(device->setJournalAside()) << name;
        ASSERT_TRUE(device->setInput(swarm2CableChange, 1)) << name;
        const Bytes original = isSameMouse ? factory : before;
        EXPECT_EQ(a.originals->original(swarm2CableFile("b1")), original) << name;
        ASSERT_TRUE(device->restoreOriginal()) << name;
        EXPECT_EQ(a.mouse->table(0, false), original) << name;
    }
}

// Two mice written through their cables: A, whose slot 6 held the middle button, set back to the
// back button; B changed in slot 3. Behind the receiver a mouse at the factory table shows both
// writes, and their originals differ: neither is surely this mouse's, so it keeps its own table.
TEST(Swarm2Journal, TwoCablesWhoseWritesOneTableShowsGiveNoOriginal) {
    Swarm2Rig b(Swarm2Path::cable);
    const Bytes factory = b.mouse->table(0, false);
    ASSERT_TRUE(b.device("CABLE02")->setInput(swarm2CableChange, 1));
    Swarm2Rig a(Swarm2Path::cable);
    a.originals = b.originals;
    Bytes own = factory;
    const auto middle = Swarm2::Button::record(InputAction::mouse(MouseButton::middle), 0);
    ASSERT_TRUE(middle);
    std::ranges::copy(*middle, own.begin() + 6 * 4);
    a.mouse->setTable(0, false, own);
    ASSERT_TRUE(a.device("CABLE01")->setInput(InputEntry{6, InputAction::mouse(MouseButton::back)}, 1));
    ASSERT_EQ(a.mouse->table(0, false), factory);

    Swarm2Rig receiver(Swarm2Path::receiver);
    receiver.originals = a.originals;
    ASSERT_TRUE(receiver.device()->setInput(swarm2ReceiverChange, 1));
    EXPECT_EQ(receiver.original("b1"), factory);
}

// One mouse on its cable and behind its receiver at once, each path on a thread of its own
// changing its own slot over and over: one path writes the memory at a time, so every change
// reports success and is on the mouse afterwards, and no journal is left. Each path's writes
// start from the other's, all from one original: the receiver's restore still puts back the
// factory table.
TEST(Swarm2Journal, TwoPathsChangingOneMouseAtOnceLoseNoChange) {
    Swarm2Rig cable(Swarm2Path::cable);
    Swarm2Rig receiver(cable.mouse->otherPath());
    receiver.originals = cable.originals;
    const Bytes factory = cable.mouse->table(0, false);
    const auto wired = cable.device(swarm2CableSerial);
    const auto wireless = receiver.device();
    struct Lane {
        Swarm2Mouse& device;
        int slot;
        std::array<InputAction, 2> actions;
        std::optional<InputAction> last;
        int changed = 0;
    };
    constexpr int rounds = 40;
    std::array<Lane, 2> lanes{
        Lane{*wired,
             3,
             {InputAction::device(DeviceAction::dpiUp), InputAction::device(DeviceAction::dpiDown)},
             std::nullopt},
        Lane{*wireless,
             6,
             {InputAction::mouse(MouseButton::middle), InputAction::scroll(ScrollDirection::left)},
             std::nullopt},
    };
    const auto run = [](Lane& lane) {
        for (int round = 0; round < rounds; ++round) {
            const InputAction& action = lane.actions[static_cast<std::size_t>(round % 2)];
            if (lane.device.setInput(InputEntry{lane.slot, action}, 1)) {
                lane.last = action;
                ++lane.changed;
            }
        }
    };
    std::thread first(run, std::ref(lanes[0]));
    std::thread second(run, std::ref(lanes[1]));
    first.join();
    second.join();

    const auto table = wired->inputTable(1);
    ASSERT_TRUE(table);
    for (const Lane& lane : lanes) {
        EXPECT_EQ(lane.changed, rounds) << "slot " << lane.slot;
        ASSERT_TRUE(lane.last) << "slot " << lane.slot;
        EXPECT_EQ(table->entries.at(static_cast<std::size_t>(lane.slot)).action, *lane.last)
            << "slot " << lane.slot;
    }
    for (Swarm2Mouse* device : {wired.get(), wireless.get()}) {
        EXPECT_FALSE(swarm2IsPending(*device));
        EXPECT_EQ(*device->journalElsewhere(), std::nullopt);
    }
    ASSERT_TRUE(wireless->restoreOriginal());
    EXPECT_EQ(receiver.mouse->table(0, false), factory);
    EXPECT_EQ(wired->canRestore(), false);
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
