// The input editing model reads a set: the table with its retries, the snapshots and their
// failures; follows new layouts; and polls the active profile.
#include <gtest/gtest.h>

#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

using LoadingTest = InputsModelFixture;

ProfileState loadingTestProfiles(int active) {
    ProfileState state{};  // value-initialized: every field compares defined
    state.active = active;
    return state;
}

TEST_F(LoadingTest, ALoadReadsTheTableAndBothSnapshotsOfTheDefaultSet) {
    auto model = makeModel();
    EXPECT_TRUE(model->busy());
    store->table = editedTable();
    const std::vector<InputEntry> original{{1, InputAction::mouse(MouseButton::left)}};
    store->snapshots = {original, std::optional<std::vector<InputEntry>>{}};
    model->setPending({{2, InputAction::disabled()}});
    model->setSelected({4});
    ASSERT_TRUE(run(model->load(std::nullopt)));
    EXPECT_EQ(store->tableReads, std::vector<int>{1});  // the active set
    EXPECT_EQ(model->table(), editedTable());
    EXPECT_EQ(model->original(), original);
    EXPECT_TRUE(model->factory().empty());  // none given
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(model->selected(), std::vector<int>{4});  // kept
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_FALSE(model->busy());

    // Without an active set the first set is read; a layout without sets reads nothing.
    auto inactive = makeModel(editedLayout(std::nullopt));
    ASSERT_TRUE(run(inactive->load(std::nullopt)));
    EXPECT_EQ(store->tableReads.back(), 1);
    auto empty = makeModel(InputLayout({.slots = {1}}));
    const auto reads = store->tableReads.size();
    ASSERT_TRUE(run(empty->load(std::nullopt)));
    EXPECT_EQ(store->tableReads.size(), reads);
    EXPECT_EQ(empty->table(), std::nullopt);
    EXPECT_EQ(empty->message(), "buttons.unreadable");
    EXPECT_FALSE(empty->busy());
}

TEST_F(LoadingTest, ATableThatKeepsFailingIsReadSixTimesOneSecondApart) {
    auto model = makeModel();
    auto task = model->load(2);
    ASSERT_FALSE(run(std::move(task)));
    EXPECT_EQ(store->tableReads.size(), 1U);
    for (int pause = 1; pause <= InputsModel::tableRetries; ++pause) {
        executor.advance(Seconds{0.99});
        EXPECT_EQ(store->tableReads.size(), static_cast<std::size_t>(pause));
        executor.advance(Seconds{0.01});
        EXPECT_EQ(store->tableReads.size(), static_cast<std::size_t>(pause + 1));
    }
    EXPECT_EQ(store->tableReads, std::vector<int>(6, 2));
    EXPECT_EQ(model->message(), "buttons.unreadable");
    EXPECT_EQ(model->table(), std::nullopt);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(executor.pendingTimers(), 0U);

    // A read that succeeds on the third try ends the retries.
    store->tableReads.clear();
    store->tables = {std::nullopt, std::nullopt, editedTable(2)};
    ASSERT_FALSE(run(model->load(2)));
    executor.advance(Seconds{2});
    EXPECT_EQ(store->tableReads.size(), 3U);
    EXPECT_EQ(model->table(), editedTable(2));
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(LoadingTest, ACancelledLoadEndsAtOnceDuringItsPause) {
    auto model = makeModel();
    std::stop_source stop;
    auto done = std::make_shared<bool>(false);
    spawn(executor, finishing(model->load(1, stop.get_token()), done), stop.get_token());
    executor.runUntilIdle();
    executor.advance(Seconds{1.5});  // the second read failed too, the second pause runs
    ASSERT_EQ(store->tableReads.size(), 2U);
    stop.request_stop();
    executor.runUntilIdle();
    EXPECT_TRUE(*done);
    EXPECT_EQ(store->tableReads.size(), 2U);
    EXPECT_EQ(model->message(), "buttons.unreadable");
    EXPECT_FALSE(model->busy());
}

TEST_F(LoadingTest, ASnapshotFailureSaysWhichAndKeepsTheTableUnlessTheReplyWasInvalid) {
    struct Case {
        PeripheralError error;
        bool atFactory;  // the original read, the factory one fails
        bool keepsTable;
        const char* message;
    };
    const Case cases[] = {
        {PeripheralError::invalidResponse, false, false, "buttons.unreadable"},
        {PeripheralError::damaged, false, true, "buttons.badOriginal"},
        {PeripheralError::timeout, false, true, "buttons.noOriginal"},
        {PeripheralError::damaged, true, true, "buttons.badOriginal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        auto model = makeModel();
        store->table = editedTable();
        store->snapshots.clear();
        if (c.atFactory) store->snapshots.push_back(std::vector<InputEntry>{});
        store->snapshots.push_back(std::unexpected(c.error));
        store->snapshotReads.clear();
        ASSERT_TRUE(run(model->load(1)));
        EXPECT_EQ(model->table().has_value(), c.keepsTable);
        EXPECT_EQ(model->message(), c.message);
        EXPECT_FALSE(model->busy());
        // A failed original read is not followed by the factory read.
        EXPECT_EQ(store->snapshotReads.size(), c.atFactory ? 2U : 1U);
    }
}

TEST_F(LoadingTest, AdoptFollowsTheDeviceOnlyWhereTheEditorShowedItsActiveProfile) {
    const InputLayout withoutLayer = InputLayout([] {
        auto fields = editedLayout().fields();
        fields.sets.pop_back();
        return fields;
    }());
    struct Case {
        const char* name;
        int shown;                    // the set loaded before
        InputLayout next;             // the layout adopted
        bool knowsOriginals;          // the originals were read
        bool isArchive;               // the device keeps an archive
        std::optional<int> reloaded;  // the set read again, none: no reload
        const char* message;          // with an edit pending
    };
    const std::vector<Case> cases{
        {"unchanged", 1, editedLayout(), true, true, std::nullopt, "pending"},
        {"unchanged, no archive", 1, editedLayout(), false, false, std::nullopt, "pending"},
        {"originals tried again", 1, editedLayout(), false, true, 1, "buttons.profileChanged"},
        {"a layer of the active profile follows it", 3, editedLayout(2), true, false, 2,
         "buttons.profileChanged"},
        {"the active profile follows", 1, editedLayout(2), true, false, 2,
         "buttons.profileChanged"},
        {"a profile the user picked stays", 2, editedLayout(1), true, false, std::nullopt,
         "pending"},
        {"the set vanished", 3, withoutLayer, true, false, 1, "buttons.profileChanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        store->table = editedTable(c.shown);
        store->snapshots = {c.knowsOriginals ? Result<std::optional<std::vector<InputEntry>>>(
                                                   std::vector<InputEntry>{})
                                             : std::unexpected(PeripheralError::timeout)};
        ASSERT_TRUE(run(model->load(c.shown)));
        store->snapshots.clear();
        store->tableReads.clear();
        store->isArchive = c.isArchive;
        store->table = editedTable(c.reloaded.value_or(c.shown));
        model->setPending({{2, InputAction::disabled()}});
        model->setMessage("pending");
        ASSERT_TRUE(run(model->adopt(c.next)));
        EXPECT_EQ(model->layout(), c.next);
        if (c.reloaded) {
            EXPECT_EQ(store->tableReads, std::vector<int>{*c.reloaded});
            EXPECT_TRUE(model->pending().empty());
        } else {
            EXPECT_TRUE(store->tableReads.empty());
            EXPECT_EQ(model->pending().size(), 1U);
        }
        EXPECT_EQ(model->message(), c.message);
    }
}

// What the device holds changed under a pending edit: a restore the user wrote says so; new
// profiles, with or without the same layout, say the device changed its profile.
TEST_F(LoadingTest, EditsDroppedByARestoreAreToldAsARestore) {
    using Underneath = InputsModel::Underneath;
    struct Case {
        const char* name;
        Underneath now;
        const char* message;
    };
    const Underneath before{.profiles = loadingTestProfiles(1), .restores = 0};
    const std::vector<Case> cases{
        {"a restore", {.profiles = loadingTestProfiles(1), .restores = 1}, "buttons.restored"},
        {"a restore that moved the profile",
         {.profiles = loadingTestProfiles(2), .restores = 1},
         "buttons.restored"},
        {"new profiles",
         {.profiles = loadingTestProfiles(2), .restores = 0},
         "buttons.profileChanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeModel();
        store->table = editedTable();
        ASSERT_TRUE(run(model->adopt(editedLayout(), {}, before)));
        model->setPending({{2, InputAction::mouse(MouseButton::forward)}});
        ASSERT_TRUE(run(model->adopt(editedLayout(), {}, c.now)));
        EXPECT_TRUE(model->pending().empty());
        EXPECT_EQ(model->message(), c.message);
    }
}

TEST_F(LoadingTest, AdoptWhileBusyOnlyStoresTheLayoutAndTheFirstAdoptLoads) {
    auto model = makeModel();
    store->table = editedTable();
    // The first layout loads, since the model starts without a table.
    ASSERT_TRUE(run(model->adopt(editedLayout())));
    EXPECT_EQ(store->tableReads, std::vector<int>{1});
    EXPECT_FALSE(model->busy());

    // While a write is on the wire a moved profile is stored, not followed.
    store->hold = "setInputs";
    model->set(2, InputAction::disabled());
    ASSERT_FALSE(run(model->apply()));
    ASSERT_TRUE(model->busy());
    ASSERT_TRUE(run(model->adopt(editedLayout(2))));
    EXPECT_EQ(model->layout(), editedLayout(2));
    EXPECT_EQ(store->tableReads, std::vector<int>{1});
    store->release();
    executor.runUntilIdle();
    EXPECT_FALSE(model->busy());
}

TEST_F(LoadingTest, TheWatchPollsEveryTwoSecondsSkipsWhileBusyAndRefreshesOnAMovedProfile) {
    auto model = loadedModel();
    store->profiles = loadingTestProfiles(1);
    std::stop_source stop;
    auto done = std::make_shared<bool>(false);
    spawn(executor, finishing(model->watchActiveSet(stop.get_token()), done), stop.get_token());
    executor.runUntilIdle();
    executor.advance(Seconds{1.9});
    EXPECT_EQ(store->profileReads, 0);
    executor.advance(Seconds{0.1});
    EXPECT_EQ(store->profileReads, 1);
    EXPECT_EQ(store->refreshes, 0);  // the same profile

    // Busy: the cycle is skipped.
    store->hold = "setInputs";
    model->set(2, InputAction::disabled());
    ASSERT_FALSE(run(model->apply()));
    executor.advance(Seconds{2});
    EXPECT_EQ(store->profileReads, 1);
    store->release();
    executor.runUntilIdle();

    // No state (no device, no profile capability, a failed read): nothing more.
    store->profiles.reset();
    executor.advance(Seconds{2});
    EXPECT_EQ(store->profileReads, 2);
    EXPECT_EQ(store->refreshes, 0);

    // Another active profile: one refresh, whose layout the page adopts.
    store->profiles = loadingTestProfiles(2);
    store->onRefresh = [&] {
        store->table = editedTable(2);
        spawn(executor, model->adopt(editedLayout(2)));
    };
    executor.advance(Seconds{2});
    EXPECT_EQ(store->refreshes, 1);
    EXPECT_EQ(model->table(), editedTable(2));
    executor.advance(Seconds{2});
    EXPECT_EQ(store->refreshes, 1);

    stop.request_stop();
    executor.runUntilIdle();
    EXPECT_TRUE(*done);
    EXPECT_EQ(executor.pendingTimers(), 0U);
}

}  // namespace
}  // namespace cobaltine
