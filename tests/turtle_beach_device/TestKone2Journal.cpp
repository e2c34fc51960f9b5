// The Kone II's journaled block writes: a power cut at every report of a write, recovery from
// the journal a new mouse object finds, and a stuck journal set aside.
#include <gtest/gtest.h>

#include <functional>

#include "Kone2Rig.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

struct Kone2JournalCase {
    const char* name;
    std::function<Status(Kone2Mouse&)> operation;
    // The block written, as the mouse holds it.
    std::function<Bytes(const Kone2Emulator&)> block;
    // The report that begins the transaction's writes: the select before a profile block, or the
    // global block itself.
    std::uint8_t firstWrite;
};

// The index in the traffic of the first set report with this id.
std::size_t kone2JournalFirstSet(const Kone2Emulator& mouse, std::uint8_t id) {
    const auto traffic = mouse.traffic();
    for (std::size_t i = 0; i < traffic.size(); ++i)
        if (traffic[i].second && traffic[i].first == id) return i;
    return traffic.size();
}

TEST(Kone2Journal, APowerCutLeavesTheBlockWholeOrItsJournalToRecover) {
    const std::vector<Kone2JournalCase> cases{
        {"setDPI on the active profile, with its reload",
         [](Kone2Mouse& m) { return m.setDPI(1200, std::nullopt); },
         [](const Kone2Emulator& e) { return e.settings(1); }, 0x06},
        {"setSwitch", [](Kone2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 8); },
         [](const Kone2Emulator& e) { return e.global(); }, 0x11},
    };
    for (const Kone2JournalCase& row : cases) {
        SCOPED_TRACE(row.name);
        Kone2Rig clean;
        clean.mouse->setActiveProfile(1);
        const Bytes before = row.block(*clean.mouse);
        ASSERT_TRUE(row.operation(*clean.device).has_value());
        const Bytes after = row.block(*clean.mouse);
        ASSERT_NE(before, after);
        const std::size_t reports = clean.mouse->traffic().size();
        std::size_t firstWrite = kone2JournalFirstSet(*clean.mouse, row.firstWrite);
        // The select before a profile block, and its status read.
        if (row.firstWrite == 0x06) firstWrite -= 2;
        ASSERT_LT(firstWrite, reports);

        int pendings = 0;
        for (std::size_t k = 0; k < reports; ++k) {
            SCOPED_TRACE(k);
            Kone2Rig cut;
            cut.mouse->setActiveProfile(1);
            cut.mouse->cutPowerAfter(static_cast<int>(k));
            EXPECT_FALSE(row.operation(*cut.device).has_value());
            cut.mouse->powerCycle();
            cut.reopen();

            const auto state = cut.device->journalState();
            ASSERT_TRUE(state.has_value());
            const bool pending = std::holds_alternative<Journal::Pending>(*state);
            // The journal is written once every read is done, just before the first write.
            EXPECT_EQ(pending, k >= firstWrite);
            if (pending) {
                ++pendings;
                ASSERT_TRUE(cut.device->recoverJournal().has_value());
                EXPECT_TRUE(std::holds_alternative<Journal::None>(*cut.device->journalState()));
            }
            EXPECT_EQ(row.block(*cut.mouse), before);
        }
        EXPECT_GT(pendings, 0);
    }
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
