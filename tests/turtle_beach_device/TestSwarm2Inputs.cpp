#include <gtest/gtest.h>

#include "Swarm2Rig.h"

namespace cobaltine::turtlebeach::testing {
namespace {

// The table orders (buttons 0x15, layer 0x16) set since the mark, as (order, profile).
std::vector<std::pair<int, int>> swarm2TableWrites(const Swarm2Rig& rig, std::size_t mark) {
    std::vector<std::pair<int, int>> list;
    for (const Bytes& report : rig.sentSince(mark))
        if (report[1] == 0x15 || report[1] == 0x16) list.emplace_back(report[1], report[2]);
    return list;
}

TEST(Swarm2Inputs, ThreeProfilesGiveThreeProfileSetsAndThreeLayers) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    rig.mouse->setProfiles(0, 3, 0);
    const auto layout = rig.device()->inputLayout();
    ASSERT_TRUE(layout && *layout);
    std::vector<int> ids;
    for (const InputSet& set : (*layout)->sets())
        ids.push_back(set.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 17, 18, 19}));
    const InputSet& layer = (*layout)->sets()[4];
    EXPECT_EQ(layer.label, "Easy-Shift");
    EXPECT_EQ(layer.ordinal, 2);
    EXPECT_EQ(layer.parent, 2);
    EXPECT_EQ((*layout)->locked(), (std::set<int>{0}));
    EXPECT_EQ((*layout)->slots().size(), 8u);
    const auto& choices = (*layout)->choices();
    EXPECT_EQ(std::ranges::count(choices, InputAction::profile(4)), 0);
    EXPECT_EQ(std::ranges::count(choices, InputAction::profile(5)), 0);
    EXPECT_EQ(std::ranges::count(choices, InputAction::profile(3)), 1);
}

TEST(Swarm2Inputs, TablesAreReadBySetAndOutsideSetsAreRefused) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    Bytes layer = rig.mouse->table(1, true);
    layer[2] = 0x07;  // scroll left on slot 0 of profile 2's layer
    rig.mouse->setTable(1, true, layer);
    const auto device = rig.device();
    const auto table = device->inputTable(18);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->entries.at(0).action, InputAction::scroll(ScrollDirection::left));
    EXPECT_EQ(device->inputTable(6).error(), PeripheralError::invalidValue);
    EXPECT_EQ(device->inputTable(22).error(), PeripheralError::invalidValue);
}

TEST(Swarm2Inputs, AssignmentsWithoutARecordOutsideTheProvenListOrOnTheLockedSlotAreRefused) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    const auto mark = rig.mark();
    for (const InputAction& action :
         {InputAction::profile(6), InputAction::layerToggle(17), InputAction::layerHold(18)})
        EXPECT_EQ(device->setInput(InputEntry{3, action}, 1).error(), PeripheralError::invalidValue)
            << "in set 1";
    // Slot 0 keeps its left click.
    EXPECT_EQ(device->setInput(InputEntry{0, InputAction::mouse(MouseButton::right)}, 1).error(),
              PeripheralError::invalidValue);
    EXPECT_TRUE(swarm2TableWrites(rig, mark).empty());
}

TEST(Swarm2Inputs, AHoldForTheLayerIsWrittenInItsOwnProfile) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    ASSERT_TRUE(device->setInput(InputEntry{7, InputAction::layerHold(18)}, 2));
    const Bytes table = rig.mouse->table(1, false);
    EXPECT_EQ(Bytes(table.begin() + 28, table.end()), (Bytes{0x00, 0x00, 0x01, 0x0A}));
    EXPECT_EQ(rig.device()->setInput(InputEntry{7, InputAction::layerHold(18)}, 1).error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(
        rig.original("b2"),
        std::optional(Swarm2Emulator::make(Swarm2Emulator::Connection::cable)->table(1, false)));
    // The same action again writes nothing.
    const auto mark = rig.mark();
    ASSERT_TRUE(device->setInput(InputEntry{7, InputAction::layerHold(18)}, 2));
    EXPECT_TRUE(swarm2TableWrites(rig, mark).empty());
}

TEST(Swarm2Inputs, ARestoreRewritesOnlyTheTablesThatChanged) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    EXPECT_EQ(device->restoreOriginal().error(), PeripheralError::notSupported);
    const Bytes factory = rig.mouse->table(0, false);
    ASSERT_TRUE(device->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 1));
    auto mark = rig.mark();
    ASSERT_TRUE(device->restoreOriginal());
    EXPECT_EQ(swarm2TableWrites(rig, mark), (std::vector<std::pair<int, int>>{{0x15, 0}}));
    EXPECT_EQ(rig.mouse->table(0, false), factory);
    mark = rig.mark();
    ASSERT_TRUE(device->restoreOriginal());
    EXPECT_TRUE(swarm2TableWrites(rig, mark).empty());
}

// The restore is offered exactly while a table differs from its kept original: not on a fresh
// mouse, nor after a probe rewrote its tables unchanged, nor once the restore put them back.
TEST(Swarm2Inputs, TheRestoreIsOfferedOnlyWhileATableDiffersFromItsOriginal) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto device = rig.device();
    EXPECT_EQ(device->canRestore(), false);
    ASSERT_TRUE(device->rewrite(Stored::inputs));
    ASSERT_TRUE(rig.original("b1"));
    EXPECT_EQ(device->canRestore(), false);
    ASSERT_TRUE(device->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 17));
    EXPECT_EQ(device->canRestore(), true);
    ASSERT_TRUE(device->restoreOriginal());
    EXPECT_EQ(device->canRestore(), false);
}

TEST(Swarm2Inputs, AKeptOriginalOfTheWrongSizeIsRefusedBeforeAnythingIsSent) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    ASSERT_TRUE(rig.originals->keep(Bytes(12, 0x01), "swarm2-10f5-5027-shared-b1"));
    const auto device = rig.device();
    const auto mark = rig.mark();
    EXPECT_EQ(device->restoreOriginal().error(), PeripheralError::invalidValue);
    EXPECT_TRUE(swarm2TableWrites(rig, mark).empty());
}

// Two mice on cables with their own serials: each restore puts back that mouse's own tables.
TEST(Swarm2Inputs, TwoCabledMiceWithTheirOwnSerialsKeepTheirOwnOriginals) {
    Swarm2Rig first(Swarm2Rig::Connection::cable);
    Swarm2Rig second(Swarm2Rig::Connection::cable);
    second.originals = first.originals;
    const Bytes firstFactory = first.mouse->table(0, false);
    Bytes secondFactory = second.mouse->table(0, false);
    secondFactory[14] = 0x07;  // slot 3: scroll left
    second.mouse->setTable(0, false, secondFactory);

    const auto one = first.device("AAA111");
    const auto two = second.device("BBB222");
    ASSERT_TRUE(one->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 1));
    ASSERT_TRUE(two->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiDown)}, 1));
    ASSERT_TRUE(two->restoreOriginal());
    EXPECT_EQ(second.mouse->table(0, false), secondFactory);
    ASSERT_TRUE(one->restoreOriginal());
    EXPECT_EQ(first.mouse->table(0, false), firstFactory);
    EXPECT_EQ(first.originals->original("swarm2-10f5-BBB222-b1"), secondFactory);
}

// Cable and receiver reach one memory: a journal left by a cut on a cable without a usable
// serial is pending through the receiver and recovers there. The cut came after the table was
// stored, so the memory holds the whole change: it is left as it stands and nothing is written.
TEST(Swarm2Inputs, CableAndReceiverShareTheirOriginalsAndJournal) {
    const InputEntry entry{3, InputAction::device(DeviceAction::dpiUp)};
    // Where the table order comes among the reports of the write.
    std::size_t tableOrder = 0;
    {
        Swarm2Rig twin(Swarm2Rig::Connection::cable);
        ASSERT_TRUE(twin.device("000000")->setInput(entry, 1));
        const auto orders = twin.ordersSince(0);
        tableOrder = static_cast<std::size_t>(std::ranges::find(orders, 0x15) - orders.begin());
    }
    Swarm2Rig cable(Swarm2Rig::Connection::cable);
    const Bytes factory = cable.mouse->table(0, false);
    // The table order arrives, its confirmation does not.
    cable.mouse->cutPowerAfter(static_cast<int>(tableOrder) + 1);
    EXPECT_FALSE(cable.device("000000")->setInput(entry, 1));
    const Bytes changed = cable.mouse->table(0, false);
    ASSERT_NE(changed, factory);

    Swarm2Rig receiver(Swarm2Rig::Connection::receiver);
    receiver.originals = cable.originals;
    receiver.mouse->setTable(0, false, changed);
    const auto device = receiver.device();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*device->journalState()));
    const auto mark = receiver.mark();
    ASSERT_TRUE(device->recoverJournal());
    EXPECT_EQ(receiver.mouse->table(0, false), changed);
    EXPECT_TRUE(swarm2TableWrites(receiver, mark).empty());
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*device->journalState()));
}

// A table that another writer changes between the read a write was built from and the write
// itself (here: while the mouse answers the next read, of the profiles or of the layer table) is
// refused with stale, and the other writer's change stays: the assignment, the restore and the
// inputs probe each write only over the table they read.
TEST(Swarm2Inputs, ATableChangedUnderAWriteIsRefusedNeverOverwritten) {
    struct Write {
        const char* name;
        std::function<Status(Swarm2Mouse&)> run;
        bool needsOriginal;
    };
    const InputEntry slotThree{3, InputAction::device(DeviceAction::dpiUp)};
    const std::vector<Write> writes{
        {"setInput", [slotThree](Swarm2Mouse& m) { return m.setInput(slotThree, 1); }, false},
        {"restoreOriginal", [](Swarm2Mouse& m) { return m.restoreOriginal(); }, true},
        {"rewrite inputs", [](Swarm2Mouse& m) { return m.rewrite(Stored::inputs); }, false},
    };
    for (const Write& write : writes) {
        Swarm2Rig rig(Swarm2Rig::Connection::cable);
        // Both tables of the profile changed, so the restore reads the layer table in between.
        if (write.needsOriginal) {
            ASSERT_TRUE(rig.device()->setInput(slotThree, 1)) << write.name;
            ASSERT_TRUE(rig.device()->setInput(slotThree, 17)) << write.name;
        }
        Bytes elsewhere = rig.mouse->table(0, false);
        elsewhere[26] = 0x07;  // slot 6: scroll left
        // Every read waits for one poll, so each read pauses once after its request is sent.
        rig.mouse->setReplyPolls(1);
        bool tableRead = false;
        bool changed = false;
        const auto pause = [&rig, &tableRead, &changed, &elsewhere](Seconds) {
            const auto sent = rig.mouse->received();
            const Bytes& last = sent.back();
            if (last[1] != 0x1C || changed) return;
            if (last[3] == 0x15 && last[4] == 0) {
                tableRead = true;
            } else if (tableRead) {
                rig.mouse->setTable(0, false, elsewhere);
                changed = true;
            }
        };
        Swarm2Mouse device(rig.exchange, false, rig.mouse->productID(), "Turtle Beach Burst II Pro",
                           "", rig.originals, pause, rig.clock, rig.schedule());
        const auto mark = rig.mark();
        EXPECT_EQ(write.run(device).error(), PeripheralError::stale) << write.name;
        EXPECT_TRUE(changed) << write.name;
        EXPECT_TRUE(swarm2TableWrites(rig, mark).empty()) << write.name;
        EXPECT_EQ(rig.mouse->table(0, false), elsewhere) << write.name;
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*device.journalState())) << write.name;
    }
}

// A power cut after each report of the inputs probe, which writes both tables of the active
// profile with the bytes they hold, on a cable without a usable serial: the journal is pending
// whenever the cut came inside the transaction, and recovery leaves no journal and both tables as
// they were. (The journaled writes that change a table go through the cut sweep.)
TEST(Swarm2Inputs, EveryCutInsideTheInputsProbeRecovers) {
    const auto probe = [](Swarm2Mouse& m) { return m.rewrite(Stored::inputs); };
    // How many reports the whole probe sends.
    int reports = 0;
    {
        Swarm2Rig rig(Swarm2Rig::Connection::cable);
        const auto mark = rig.mark();
        ASSERT_TRUE(probe(*rig.device()));
        reports = static_cast<int>(rig.mark() - mark);
    }
    int recovered = 0;
    for (int k = 1; k < reports; ++k) {
        Swarm2Rig rig(Swarm2Rig::Connection::cable);
        const Bytes buttons = rig.mouse->table(0, false);
        const Bytes layer = rig.mouse->table(0, true);
        rig.mouse->cutPowerAfter(k);
        const auto mark = rig.mark();
        const Status result = probe(*rig.device());
        const bool tableSent = std::ranges::any_of(
            rig.sentSince(mark), [](const Bytes& r) { return r[1] == 0x15 || r[1] == 0x16; });
        rig.mouse->powerCycle();
        const auto device = rig.device();
        const auto state = device->journalState();
        ASSERT_TRUE(state);
        if (!result && tableSent) {
            ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*state)) << "cut after " << k;
            ASSERT_TRUE(device->recoverJournal()) << "cut after " << k;
            ++recovered;
        }
        EXPECT_EQ(rig.mouse->table(0, false), buttons) << "cut after " << k;
        EXPECT_EQ(rig.mouse->table(0, true), layer) << "cut after " << k;
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*device->journalState()))
            << "cut after " << k;
    }
    EXPECT_GT(recovered, 0);
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
