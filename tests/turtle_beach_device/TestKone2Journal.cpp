// The Kone II's write journal: entries that are not sound blocks, recovery from the journal a new
// mouse object finds, and a stuck journal set aside.
#include <gtest/gtest.h>

#include "Kone2Rig.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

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
// pending journal; recovering it, even from a new mouse object, must end on the profile the mouse
// was running with its old settings, or say it could not.
TEST(Kone2Journal, RecoveryEndsOnTheProfileTheMouseWasRunning) {
    struct Kone2StrayCase {
        int strays;  // activations that land on profile 3, the write's two first
        std::vector<int> activations;
        std::optional<PeripheralError> recovered;  // none: recovery succeeds
    };
    for (const Kone2StrayCase& row : {
             Kone2StrayCase{2, {3, 3, 0}, std::nullopt},
             Kone2StrayCase{3, {3, 3, 3, 0}, std::nullopt},
             Kone2StrayCase{4, {3, 3, 3, 3}, PeripheralError::damaged},
         }) {
        SCOPED_TRACE(row.strays);
        Kone2Rig rig;
        const Bytes before = rig.mouse->settings(0);
        const Bytes running = rig.mouse->effective();
        rig.mouse->setStrayActivations(3, row.strays);
        const Status written = rig.device->setDPI(1600, std::nullopt);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), PeripheralError::damaged);
        EXPECT_EQ(rig.mouse->settings(0), before);
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));

        rig.reopen();
        const auto recovered = rig.device->recoverJournal();
        EXPECT_EQ(rig.mouse->activations(), row.activations);
        EXPECT_EQ(rig.mouse->settings(0), before);
        if (row.recovered) {
            ASSERT_FALSE(recovered.has_value());
            EXPECT_EQ(recovered.error(), *row.recovered);
            EXPECT_NE(rig.mouse->activeProfile(), 0);
            EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
            // Once the mouse follows again, the journal still brings it back.
            ASSERT_TRUE(rig.device->recoverJournal().has_value());
        } else {
            EXPECT_TRUE(recovered.has_value());
        }
        EXPECT_EQ(rig.mouse->activeProfile(), 0);
        EXPECT_EQ(rig.mouse->effective(), running);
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
