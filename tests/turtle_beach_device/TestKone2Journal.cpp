// The Kone II's write journal: entries that are not sound blocks, recovery from the journal a new
// mouse object finds, and a stuck journal set aside.
#include <gtest/gtest.h>

#include "Kone2Rig.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// How many reports the mouse answered from report `start` up to and with the first set of report
// `id`; 0 where none came.
int reportsUpToSet(const Kone2Emulator& mouse, std::size_t start, std::uint8_t id) {
    const auto traffic = mouse.traffic();
    for (std::size_t i = start; i < traffic.size(); ++i)
        if (traffic[i] == std::pair<std::uint8_t, bool>{id, true})
            return static_cast<int>(i - start + 1);
    return 0;
}

// How many reports a DPI change on profile 0 takes up to and with its settings block.
int reportsUpToSettingsBlock() {
    Kone2Rig probe;
    const std::size_t start = probe.mouse->traffic().size();
    EXPECT_TRUE(probe.device->setDPI(1600, std::nullopt).has_value());
    return reportsUpToSet(*probe.mouse, start, 0x06);
}

TEST(Kone2Journal, AnUnsoundJournalEntryIsNeverWrittenBack) {
    Kone2Rig rig;
    const Bytes before = rig.mouse->global();
    rig.mouse->cutPowerAfter(7);  // after the new global block is taken
    EXPECT_FALSE(rig.device->setSwitch(SwitchSetting::debounce, 8).has_value());
    rig.mouse->powerCycle();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));

    // A journal naming a region the mouse does not have.
    const auto entries = std::get<Journal::Pending>(*rig.device->journalState()).entries;
    ASSERT_EQ(entries.size(), 1u);
    auto store = rig.device->store();
    UnitOriginals files = *store.copies();
    std::vector<Journal::Entry> spoiled = entries;
    spoiled[0].previous[5] ^= 1;  // the sum no longer fits
    ASSERT_TRUE(files.setJournal(*Journal::bytes(spoiled), PersistentStore::journal));
    const std::size_t sets = rig.mouse->received().size();
    EXPECT_EQ(rig.device->recoverJournal().error(), PeripheralError::damaged);
    EXPECT_EQ(rig.mouse->received().size(), sets);
    EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));

    spoiled = entries;
    spoiled[0].region = "s5";
    ASSERT_TRUE(files.setJournal(*Journal::bytes(spoiled), PersistentStore::journal));
    EXPECT_EQ(rig.device->recoverJournal().error(), PeripheralError::damaged);
    EXPECT_EQ(rig.mouse->received().size(), sets);

    // A pending journal blocks every later write until it is set aside.
    EXPECT_EQ(rig.device->setSwitch(SwitchSetting::debounce, 6).error(), PeripheralError::damaged);
    ASSERT_TRUE(rig.device->setJournalAside().has_value());
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    EXPECT_TRUE(store.original("journal.1").has_value());
    EXPECT_NE(rig.mouse->global(), before);
    ASSERT_TRUE(rig.device->setSwitch(SwitchSetting::debounce, 4).has_value());
    EXPECT_EQ(rig.mouse->global(), before);
}

TEST(Kone2Journal, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    Kone2Rig rig;
    ASSERT_TRUE(rig.device->setDPI(1200, std::nullopt).has_value());
    rig.mouse->cutPowerAfter(7);  // after the new global block is taken
    ASSERT_FALSE(rig.device->setSwitch(SwitchSetting::debounce, 8).has_value());
    rig.mouse->powerCycle();
    rig.reopen();
    const std::string prefix = rig.device->store().copies()->prefix();
    cobaltine::testing::expectNoRestoreOfferBesideJournal(
        *rig.device, rig.folder.store() / (prefix + "journal"));
}

// A settings write whose re-activation and the switch back both land on profile 3 leaves a
// pending journal. Recovering it, even from a new mouse object, puts profile 0's block back; the
// mouse runs profile 3 then, which it cannot tell from a profile the user chose, so it stays there.
// A stages write that moves the active stage of profile 1 from 1 to 3 alone, cut once its block
// is stored; the mouse then answers the recovery's write of the old block done and keeps the new
// one. Stage 3 is no press from the stage written back: the recovery is not taken for whole.
TEST(Kone2Journal, ARecoveryWhoseWriteTheMouseDroppedIsNotWhole) {
    const auto stagesWrite = [](Kone2Mouse& mouse) {
        std::vector<DPIStages::Stage> stages;
        for (std::uint8_t id = 1; id <= 5; ++id)
            stages.emplace_back(id, 400 << (id - 1));
        return mouse.setDPIStages(DPIStages(4, std::move(stages)));
    };
    Kone2Rig probe;
    probe.mouse->setActiveProfile(1);
    const std::size_t start = probe.mouse->traffic().size();
    ASSERT_TRUE(stagesWrite(*probe.device).has_value());
    ASSERT_EQ(probe.mouse->settings(1)[Kone2::Settings::stageByte], 3);
    const int upToBlock = reportsUpToSet(*probe.mouse, start, 0x06);
    ASSERT_GT(upToBlock, 0);

    Kone2Rig rig;
    rig.mouse->setActiveProfile(1);
    const Bytes before = rig.mouse->settings(1);
    ASSERT_EQ(before[Kone2::Settings::stageByte], 1);
    rig.mouse->cutPowerAfter(upToBlock);
    (void)stagesWrite(*rig.device);
    rig.mouse->powerCycle();
    rig.reopen();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
    ASSERT_EQ(rig.mouse->settings(1)[Kone2::Settings::stageByte], 3);
    rig.mouse->setDroppedWrites(1);
    EXPECT_EQ(rig.device->recoverJournal(), fail(PeripheralError::damaged));
    EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
    // Once the mouse takes the write, the next recovery ends the write whole.
    EXPECT_EQ(rig.device->recoverJournal(), Recovery::rolledBack);
    EXPECT_EQ(rig.mouse->settings(1), before);
}

TEST(Kone2Journal, RecoveryAfterAStrayActivationLeavesTheRunningProfile) {
    for (const int strays : {2, 3, 4}) {  // activations that land on profile 3
        SCOPED_TRACE(strays);
        Kone2Rig rig;
        const Bytes before = rig.mouse->settings(0);
        rig.mouse->setStrayActivations(3, strays);
        const Status written = rig.device->setDPI(1600, std::nullopt);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), PeripheralError::damaged);
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
        ASSERT_EQ(rig.mouse->activeProfile(), 3);

        rig.reopen();
        EXPECT_EQ(rig.device->recoverJournal(), Recovery::rolledBack);
        EXPECT_EQ(rig.mouse->activations(), (std::vector<int>{3, 3}));
        EXPECT_EQ(rig.mouse->settings(0), before);
        EXPECT_EQ(rig.mouse->activeProfile(), 3);
        EXPECT_EQ(rig.mouse->effective(), rig.mouse->settings(3));
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
}

// A DPI change on profile 0 cut once its block is stored; before the recovery the user chooses
// profile 1 on the mouse. Completed (no serial) or rolled back (a serial), the recovery leaves
// the mouse on profile 1, and takes profile 0 again only where the mouse still runs it.
TEST(Kone2Journal, RecoveryLeavesTheProfileTheUserChose) {
    const int upToBlock = reportsUpToSettingsBlock();
    ASSERT_GT(upToBlock, 0);
    struct Kone2ChoiceCase {
        std::string unit;
        int chosen;  // the profile the user runs before the recovery
        Recovery outcome;
    };
    for (const Kone2ChoiceCase& row : {
             Kone2ChoiceCase{Kone2Rig::serial, 1, Recovery::rolledBack},
             Kone2ChoiceCase{"", 1, Recovery::completed},
             Kone2ChoiceCase{Kone2Rig::serial, 0, Recovery::rolledBack},
             Kone2ChoiceCase{"", 0, Recovery::completed},
         }) {
        SCOPED_TRACE(row.unit + " on profile " + std::to_string(row.chosen));
        Kone2Rig rig(Kone2Emulator::productID, row.unit);
        const Bytes before = rig.mouse->settings(0);
        rig.mouse->cutPowerAfter(upToBlock);
        EXPECT_FALSE(rig.device->setDPI(1600, std::nullopt).has_value());
        rig.mouse->powerCycle();
        const Bytes cut = rig.mouse->settings(0);
        ASSERT_NE(cut, before);
        rig.mouse->setActiveProfile(row.chosen);
        const std::size_t activated = rig.mouse->activations().size();

        rig.reopen();
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
        EXPECT_EQ(rig.device->recoverJournal(), row.outcome);
        EXPECT_EQ(rig.mouse->settings(0), row.outcome == Recovery::completed ? cut : before);
        EXPECT_EQ(rig.mouse->activeProfile(), row.chosen);
        EXPECT_EQ(rig.mouse->effective(), rig.mouse->settings(row.chosen));
        // Profile 0 running takes its recovered block once; profile 1 is not switched at all.
        EXPECT_EQ(rig.mouse->activations().size() - activated, row.chosen == 0 ? 1u : 0u);
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
}

// A DPI change on profile 0 cut once its block is stored; the recovery puts the block back and
// takes profile 0 again, and the mouse lands on another profile: by itself, or as the user
// presses the profile button right after the activation. No read tells the two apart, so the
// recovery ends with the mouse on that profile, running what its memory holds, and does not
// take profile 0 a second time over the user's pick.
TEST(Kone2Journal, ARecoveryLeavesTheProfileItsActivationLandsOn) {
    const int upToBlock = reportsUpToSettingsBlock();
    ASSERT_GT(upToBlock, 0);
    const auto cutWrite = [upToBlock](Kone2Rig& rig) {
        rig.mouse->cutPowerAfter(upToBlock);
        EXPECT_FALSE(rig.device->setDPI(1600, std::nullopt).has_value());
        rig.mouse->powerCycle();
        rig.reopen();
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
    };
    // How many reports the recovery takes up to and with its activation.
    const int upToActivation = [&cutWrite] {
        Kone2Rig probe;
        cutWrite(probe);
        const std::size_t start = probe.mouse->traffic().size();
        EXPECT_EQ(probe.device->recoverJournal(), Recovery::rolledBack);
        return reportsUpToSet(*probe.mouse, start, 0x05);
    }();
    ASSERT_GT(upToActivation, 0);
    for (const bool isPressed : {false, true}) {
        SCOPED_TRACE(isPressed ? "the user's press" : "a stray activation");
        Kone2Rig rig;
        const Bytes before = rig.mouse->settings(0);
        cutWrite(rig);
        const int landed = isPressed ? 1 : 3;
        if (isPressed) {
            rig.mouse->afterReports(upToActivation, [&rig] { rig.mouse->pressProfileButton(); });
        } else {
            rig.mouse->setStrayActivations(landed, 1);
        }
        const std::size_t activated = rig.mouse->activations().size();
        EXPECT_EQ(rig.device->recoverJournal(), Recovery::rolledBack);
        EXPECT_EQ(rig.mouse->activations().size() - activated, 1u) << "taken again over it";
        EXPECT_EQ(rig.mouse->settings(0), before);
        EXPECT_EQ(rig.mouse->activeProfile(), landed);
        EXPECT_EQ(rig.mouse->effective(), rig.mouse->settings(landed));
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
}

TEST(Kone2Journal, WithoutAnOriginalsStoreNothingIsWritten) {
    Kone2Rig rig;
    Kone2Mouse bare(rig.exchange, Kone2Emulator::productID, "Kone II", "", nullptr, rig.pause());
    EXPECT_EQ(bare.setSwitch(SwitchSetting::debounce, 8).error(), PeripheralError::failure);
    EXPECT_TRUE(rig.mouse->received().empty());
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*bare.journalState()));
    EXPECT_EQ(bare.setJournalAside().error(), PeripheralError::failure);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
