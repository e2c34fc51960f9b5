#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Swarm2Rig.h"

namespace cobaltine::turtlebeach::testing {
namespace {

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

// The shared store's name of a cable's file.
std::string swarm2CableFile(const std::string& name) {
    return "swarm2-10f5-" + swarm2CableSerial + "-" + name;
}

// A write on the cable and how the power is cut inside it: after a number of reports, or while
// the mouse stores the table (a part of its records taking the new value).
struct Swarm2CableCut {
    std::string name;
    std::function<void(Swarm2Mouse&)> prepare;
    std::function<Status(Swarm2Mouse&)> write;
    std::function<void(Swarm2Emulator&)> cut;
};

std::vector<Swarm2CableCut> swarm2CableCuts() {
    const auto nothing = [](Swarm2Mouse&) {};
    const auto assign = [](Swarm2Mouse& m) { return m.setInput(swarm2CableChange, 1); };
    // How many reports the uncut assignment sends.
    int reports = 0;
    {
        Swarm2Rig rig(Swarm2Rig::Connection::cable);
        EXPECT_TRUE(assign(*rig.device(swarm2CableSerial)));
        reports = static_cast<int>(rig.mark());
    }
    std::vector<Swarm2CableCut> cuts;
    for (int k = 1; k < reports; ++k)
        cuts.push_back({"assignment cut after report " + std::to_string(k), nothing, assign,
                        [k](Swarm2Emulator& m) { m.cutPowerAfter(k); }});
    for (const int records : {0, 8})
        cuts.push_back({"assignment cut after storing " + std::to_string(records) + " records",
                        nothing, assign,
                        [records](Swarm2Emulator& m) { m.cutPowerWithinNextTable(records); }});
    // A restore of two changed slots, cut between them: the table is half old, half new.
    cuts.push_back({"restore cut between its records",
                    [](Swarm2Mouse& m) {
                        ASSERT_TRUE(m.setInput(swarm2CableChange, 1));
                        ASSERT_TRUE(
                            m.setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 1));
                    },
                    [](Swarm2Mouse& m) { return m.restoreOriginal(); },
                    [](Swarm2Emulator& m) { m.cutPowerWithinNextTable(4); }});
    return cuts;
}

// Cut a table write on the cable, go on through the receiver, plug the cable back: the change
// made through the receiver stands, and the receiver keeps a whole table as its original, never
// one the cut left half-written.
TEST(Swarm2Journal, AChangeThroughTheReceiverOutlivesACutOnTheCable) {
    for (const Swarm2CableCut& cut : swarm2CableCuts()) {
        // The table before and after the write when nothing cuts it.
        Bytes before;
        Bytes after;
        {
            Swarm2Rig twin(Swarm2Rig::Connection::cable);
            cut.prepare(*twin.device(swarm2CableSerial));
            before = twin.mouse->table(0, false);
            ASSERT_TRUE(cut.write(*twin.device(swarm2CableSerial))) << cut.name;
            after = twin.mouse->table(0, false);
        }
        Swarm2Rig cable(Swarm2Rig::Connection::cable);
        cut.prepare(*cable.device(swarm2CableSerial));
        cut.cut(*cable.mouse);
        (void)cut.write(*cable.device(swarm2CableSerial));

        Swarm2Rig receiver(Swarm2Rig::Connection::receiver);
        receiver.originals = cable.originals;
        swarm2CarryTables(*cable.mouse, *receiver.mouse);
        ASSERT_TRUE(receiver.device()->setInput(swarm2ReceiverChange, 1)) << cut.name;
        const Bytes changed = receiver.mouse->table(0, false);
        const auto record = Swarm2::Button::record(swarm2ReceiverChange.action, 0);
        ASSERT_TRUE(record);
        EXPECT_EQ(Bytes(changed.begin() + 24, changed.begin() + 28),
                  Bytes(record->begin(), record->end()))
            << cut.name;
        const auto kept = receiver.original("b1");
        ASSERT_TRUE(kept) << cut.name;
        EXPECT_TRUE(*kept == before || *kept == after) << cut.name;

        swarm2CarryTables(*receiver.mouse, *cable.mouse);
        cable.mouse->powerCycle();
        const auto back = cable.device(swarm2CableSerial);
        if (std::holds_alternative<Journal::Pending>(*back->journalState()))
            (void)back->recoverJournal();
        EXPECT_EQ(cable.mouse->table(0, false), changed) << cut.name;
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*back->journalState())) << cut.name;
    }
}

// A cut on the cable, then a table that holds bytes of neither side of the cut write (changed by
// the maker's tool): through the receiver the journal stays pending and blocks table writes,
// its recovery is refused with a line in the reading log, and once set aside the receiver
// writes again.
TEST(Swarm2Journal, TheReceiverLeavesAForeignCableJournalToTheUser) {
    Swarm2Rig cable(Swarm2Rig::Connection::cable);
    cable.mouse->cutPowerWithinNextTable(8);
    EXPECT_FALSE(cable.device(swarm2CableSerial)->setInput(swarm2CableChange, 1));

    Swarm2Rig receiver(Swarm2Rig::Connection::receiver);
    receiver.originals = cable.originals;
    Bytes elsewhere = Swarm2Emulator::make(Swarm2Rig::Connection::cable)->table(0, false);
    elsewhere[14] = 0x07;  // slot 3: scroll left
    receiver.mouse->setTable(0, false, elsewhere);
    const auto device = receiver.device();
    auto mark = receiver.mark();
    EXPECT_EQ(device->setInput(swarm2ReceiverChange, 1).error(), PeripheralError::damaged);
    EXPECT_EQ(device->restoreOriginal().error(), PeripheralError::damaged);
    EXPECT_FALSE(receiver.original("b1"));
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*device->journalState()));
    EXPECT_EQ(device->recoverJournal().error(), PeripheralError::stale);
    EXPECT_TRUE(std::ranges::any_of(device->readings().lines(), [](const std::string& line) {
        return line.find("interrupted write left pending") != std::string::npos;
    }));
    for (const Bytes& report : receiver.sentSince(mark))
        EXPECT_NE(report[1], 0x15) << "no table is written";
    EXPECT_EQ(receiver.mouse->table(0, false), elsewhere);

    ASSERT_TRUE(device->setJournalAside());
    EXPECT_TRUE(receiver.originals->original(swarm2CableFile("journal.1")));
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*device->journalState()));
    ASSERT_TRUE(device->setInput(swarm2ReceiverChange, 1));
    EXPECT_EQ(receiver.original("b1"), elsewhere);
}

// The cable's own recovery: a table holding bytes of only the cut write's two sides is put back;
// one holding other bytes (a change it cannot know of, made through the receiver before the
// cable listed its journals) is left alone and the journal stays pending for the user.
TEST(Swarm2Journal, TheCableRecoversOnlyATableItsCutWriteLeft) {
    struct Case {
        const char* name;
        bool changedElsewhere;
    };
    for (const Case& c : {Case{"half-written", false}, Case{"changed elsewhere", true}}) {
        Swarm2Rig cable(Swarm2Rig::Connection::cable);
        const auto first = cable.device(swarm2CableSerial);
        ASSERT_TRUE(first->setInput(swarm2CableChange, 1));
        ASSERT_TRUE(first->setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 1));
        const Bytes before = cable.mouse->table(0, false);
        cable.mouse->cutPowerWithinNextTable(4);
        EXPECT_FALSE(cable.device(swarm2CableSerial)->restoreOriginal()) << c.name;
        cable.mouse->powerCycle();
        if (c.changedElsewhere) {
            // A journal from before the cable listed it: the receiver cannot see it.
            ASSERT_TRUE(cable.originals->setJournal(std::nullopt, "swarm2-10f5-5027-shared-made"));
            Swarm2Rig receiver(Swarm2Rig::Connection::receiver);
            receiver.originals = cable.originals;
            swarm2CarryTables(*cable.mouse, *receiver.mouse);
            ASSERT_TRUE(receiver.device()->setInput(swarm2ReceiverChange, 1)) << c.name;
            swarm2CarryTables(*receiver.mouse, *cable.mouse);
        }
        const Bytes found = cable.mouse->table(0, false);
        const auto device = cable.device(swarm2CableSerial);
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*device->journalState())) << c.name;
        const Status recovered = device->recoverJournal();
        if (c.changedElsewhere) {
            EXPECT_EQ(recovered.error(), PeripheralError::stale);
            EXPECT_EQ(cable.mouse->table(0, false), found);
            EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*device->journalState()));
        } else {
            EXPECT_TRUE(recovered);
            EXPECT_EQ(cable.mouse->table(0, false), before);
        }
    }
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
