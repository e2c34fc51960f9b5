// The road of a Turtle Beach Burst II Pro behind its receiver while the write its cable began is
// cut and pending: the store's probe of the button assignments is refused there, and the
// assignments stay to be checked. Once that journal is set aside through the receiver, or
// recovered on the cable, the store checks them again at once, without waiting out the pause that
// the refused probes set. And restores: one on the cable for what both paths changed, one on the
// path that never wrote, and one beside another mouse's originals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/Refresh.h"
#include "tests/store/WriteFixture.h"
#include "tests/turtle_beach_device/Swarm2Rig.h"
#include "tests/turtle_beach_device/Swarm2TwoMice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using turtlebeach::testing::Swarm2Rig;
using turtlebeach::testing::Swarm2TwoMice;

namespace {

const std::string cableSerial = "CABLE01";
// Time enough for a refresh to read the state in full again, well within the pause of 30 s that
// a first refused probe sets.
constexpr Seconds wholeReadPeriod{Refresh::shortest + 1};

// One mouse on both paths: its cable's assignment of slot 3 cut before any record was stored,
// so the cable's journal is pending, and its receiver over the same memory and originals folder.
struct CutOnTheCable {
    Swarm2Rig cable{Swarm2Rig::Connection::cable};
    Swarm2Rig receiver{cable.mouse->otherPath()};

    CutOnTheCable() {
        receiver.originals = cable.originals;
        cable.mouse->cutPowerWithinNextTable(0);
        EXPECT_FALSE(cable.device(cableSerial)
                         ->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 1));
        cable.mouse->powerCycle();
    }
};

// Findings that call every setting of the state editable but the button assignments, which are
// still to be checked.
Findings allButInputs(const DeviceState& state) {
    Findings findings;
    for (const auto& [setting, lock] : state.locks(Findings{}, DeviceStore::version()))
        if (setting != Stored::inputs) findings.verdicts[setting.name()] = Finding::editable;
    return findings;
}

// A refresh pass that reads every device in full.
Task<bool> refreshed(DeviceStore* store) {
    co_await store->refresh(DeviceStore::Pace::everything);
    co_return true;
}

std::optional<Lock> inputsLock(const WriteFixture& f) {
    const auto& device = f.link().device;
    const auto locks = device.state.locks(device.findings, DeviceStore::version());
    const auto it = locks.find(Stored::inputs);
    if (it == locks.end()) return std::nullopt;
    return it->second;
}

}  // namespace

TEST(DeviceStoreSwarm2, AssignmentsRefusedForTheCablesJournalAreCheckedOnceItIsResolved) {
    for (const bool isSetAside : {true, false}) {
        SCOPED_TRACE(isSetAside ? "set aside through the receiver" : "recovered on the cable");
        CutOnTheCable mouse;
        std::shared_ptr<Peripheral> receiver = mouse.receiver.device();
        const auto read = state(*receiver);
        ASSERT_TRUE(read);
        WriteFixture f(allButInputs(*read), receiver);
        ASSERT_EQ(std::ranges::count(f.shown().notes, DeviceNote::journalElsewhereWired), 1);

        // No probe while the cable's journal is shown: still to be checked, with no notice of a
        // refused change and probing not put off.
        f.store->discover(f.id, true);
        ASSERT_TRUE(f.drained());
        EXPECT_EQ(inputsLock(f), Lock::checking);
        EXPECT_FALSE(f.store->notices.get().contains(f.id));
        EXPECT_FALSE(f.store->deferred.contains(f.id));
        // A state read meanwhile finds the journal still there and probes nothing.
        f.executor.advance(wholeReadPeriod);
        ASSERT_EQ(f.run(refreshed(f.store.get())), true);
        ASSERT_TRUE(f.drained());
        EXPECT_EQ(inputsLock(f), Lock::checking);

        if (isSetAside) {
            f.store->setJournalAside();
        } else {
            ASSERT_TRUE(mouse.cable.device(cableSerial)->recoverJournal());
            f.executor.advance(wholeReadPeriod);
            ASSERT_EQ(f.run(refreshed(f.store.get())), true);
        }
        // The check runs as soon as the journal is gone.
        ASSERT_TRUE(f.drained());
        EXPECT_EQ(f.shown().notes, std::vector<DeviceNote>{});
        EXPECT_EQ((*f.link().device.findings)[Stored::inputs], Finding::editable);
        EXPECT_EQ(inputsLock(f), std::nullopt);
        EXPECT_FALSE(f.store->deferred.contains(f.id));
        EXPECT_FALSE(f.store->notices.get().contains(f.id));
    }
}

// The button editor's batch on each path of the cut mouse is refused, and the store publishes the
// notice that says which journal to end: on the cable its own pending one (recovered with the
// note's button), on the receiver the cable's. The cable's own used to publish nothing, so the
// editor said the write was interrupted.
TEST(DeviceStoreSwarm2, ABatchRefusedForAPendingJournalPublishesThatJournalsNotice) {
    for (const bool isCable : {true, false}) {
        SCOPED_TRACE(isCable ? "on the cable" : "on the receiver");
        CutOnTheCable mouse;
        std::shared_ptr<Peripheral> device =
            isCable ? mouse.cable.device(cableSerial) : mouse.receiver.device();
        const auto read = state(*device);
        ASSERT_TRUE(read);
        Findings findings = allButInputs(*read);
        findings.verdicts[Stored::inputs.name()] = Finding::editable;
        WriteFixture f(findings, device);
        const auto result =
            f.run(f.store->setInputs({{3, InputAction::device(DeviceAction::dpiDown)}}, 1));
        ASSERT_TRUE(result.has_value());
        const auto stop = *result ? (*result)->interruption : std::optional((*result).error());
        EXPECT_EQ(stop, PeripheralError::damaged);
        const auto& notices = f.store->notices.get();
        ASSERT_TRUE(notices.contains(f.id));
        EXPECT_EQ(notices.at(f.id), isCable ? "change.journalPending" : "change.elsewhere.wired");
    }
}

// One Burst II Pro changed through its receiver (slot 3 of its buttons, slot 5 of its layer) and
// then on its cable (slot 6 of its buttons): the store's restore on the cable puts both tables
// back, and afterwards neither path's state offers a restore.
TEST(DeviceStoreSwarm2, ARestoreOnTheCableLeavesNoRestoreOfferedOnEitherPath) {
    Swarm2Rig receiver{Swarm2Rig::Connection::receiver};
    Swarm2Rig cable{receiver.mouse->otherPath()};
    cable.originals = receiver.originals;
    const Bytes buttons = cable.mouse->table(0, false);
    const Bytes layer = cable.mouse->table(0, true);
    {
        const auto wireless = receiver.device();
        ASSERT_TRUE(wireless->setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 1));
        ASSERT_TRUE(
            wireless->setInput(InputEntry{5, InputAction::device(DeviceAction::dpiDown)}, 17));
    }
    std::shared_ptr<turtlebeach::Swarm2Mouse> wired = cable.device(cableSerial);
    ASSERT_TRUE(wired->setInput(InputEntry{6, InputAction::mouse(MouseButton::middle)}, 1));
    const auto read = state(*wired);
    ASSERT_TRUE(read);
    WriteFixture f(allButInputs(*read), wired);
    ASSERT_TRUE(f.shown().canRestore);

    f.store->restoreOriginal();
    ASSERT_TRUE(f.drained());
    EXPECT_EQ(cable.mouse->table(0, false), buttons);
    EXPECT_EQ(cable.mouse->table(0, true), layer);
    EXPECT_FALSE(f.shown().canRestore);
    const auto wireless = state(*receiver.device());
    ASSERT_TRUE(wireless);
    EXPECT_FALSE(wireless->canRestore);
}

// Mouse A's buttons are changed through one path only, or, beside mouse B whose buttons were
// changed behind its receiver first, A's buttons behind A's receiver and its layer on its cable.
// The path the store is asked on offers the restore, and the restore puts back what it can tie to
// A: everything of one mouse, the layer alone beside B, whose buttons are the only original kept
// of A's. Afterwards neither of A's paths offers a restore, and B's buttons are untouched.
TEST(DeviceStoreSwarm2, ARestoreIsOfferedOnAPathExactlyWhenItPutsBackATableOfThatMouse) {
    const InputEntry slotThree{3, InputAction::device(DeviceAction::dpiUp)};
    const InputEntry slotFive{5, InputAction::device(DeviceAction::dpiDown)};
    using Path = Swarm2Rig::Connection;
    const struct {
        const char* name;
        Path changer;  // the path that changes A's buttons
        Path asked;
        bool isBChanged;
    } cases[] = {
        {"changed behind the receiver, asked on the cable", Path::receiver, Path::cable, false},
        {"changed on the cable, asked behind the receiver", Path::cable, Path::receiver, false},
        {"beside B, asked on the cable", Path::receiver, Path::cable, true},
        {"beside B, asked behind the receiver", Path::receiver, Path::receiver, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Swarm2TwoMice mice;
        if (c.isBChanged) {
            ASSERT_TRUE(mice.b.device()->setInput(
                InputEntry{6, InputAction::mouse(MouseButton::middle)}, 1));
        }
        const Bytes bNow = mice.b.mouse->table(0, false);
        const auto cable = [&mice] { return mice.aCable.device(cableSerial); };
        const auto receiver = [&mice] { return mice.aReceiver.device(); };
        ASSERT_TRUE((c.changer == Path::cable ? cable() : receiver())->setInput(slotThree, 1));
        const Bytes changed = mice.aReceiver.mouse->table(0, false);
        if (c.isBChanged) {
            ASSERT_TRUE(cable()->setInput(slotFive, 17));
        }

        std::shared_ptr<turtlebeach::Swarm2Mouse> asked =
            c.asked == Path::cable ? cable() : receiver();
        const auto read = state(*asked);
        ASSERT_TRUE(read);
        WriteFixture f(allButInputs(*read), asked);
        EXPECT_TRUE(f.shown().canRestore);
        f.store->restoreOriginal();
        ASSERT_TRUE(f.drained());
        EXPECT_EQ(mice.aReceiver.mouse->table(0, false), c.isBChanged ? changed : mice.aButtons);
        EXPECT_EQ(mice.aReceiver.mouse->table(0, true), mice.aLayer);
        EXPECT_FALSE(f.shown().canRestore);
        const auto other = state(*(c.asked == Path::cable ? receiver() : cable()));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->canRestore);
        EXPECT_EQ(mice.b.mouse->table(0, false), bNow);
    }
}
