// The input editing model's edits: recording, staging and planning them, writing them as one
// batch, profile operations, assignment files and identify mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "peripherals/files/UserFiles.h"
#include "peripherals/input/KeyFunction.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

using EditingTest = InputsModelFixture;

// Neither this action nor the next is what the loaded table holds in slot 2, so setting either
// there counts as a real edit.
const InputAction disabledAction = InputAction::disabled();
const InputAction dpiUpAction = InputAction::device(DeviceAction::dpiUp);

// Pending edits are a map from slot to action, held beside the table. A second set on a slot
// replaces the first, and a set that equals the table's own action erases the edit instead of
// keeping one that changes nothing.
TEST_F(EditingTest, SetRecordsOrRemovesAnEditAndToggleFlipsTheSelection) {
    auto model = loadedModel();
    model->setMessage("kept");
    model->set(2, disabledAction);
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, disabledAction}}));
    model->set(2, dpiUpAction);
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, dpiUpAction}}));
    // shown() lays the pending edits over the table. Entries are in slot order from 1, so index 1
    // is slot 2.
    EXPECT_EQ(model->shown()[1], (InputEntry{2, dpiUpAction}));
    // The action the table holds removes the edit; the message stays.
    model->set(2, InputAction::mouse(MouseButton::right));
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(model->message(), "kept");

    model->toggle(3);
    model->toggle(1);
    // The selection keeps the order of the toggles, 3 before 1, and is not sorted by slot.
    EXPECT_EQ(model->selected(), (std::vector<int>{3, 1}));
    // selection() names a slot only while exactly one is selected; with 3 and 1 both selected it
    // has no value.
    EXPECT_EQ(model->selection(), std::nullopt);
    model->toggle(1);
    EXPECT_EQ(model->selected(), std::vector<int>{3});
    EXPECT_EQ(model->selection(), 3);
    model->toggle(3);
    EXPECT_TRUE(model->selected().empty());
}

// Set 1 is the active profile, set 3 a layer of it and set 2 another profile. The cases keep two
// questions apart: whether the loaded set may be edited now, and whether the assignments are
// locked altogether.
TEST_F(EditingTest, EditsAreTakenOnlyForTheActiveProfileAndItsLayersOfAnUnlockedDevice) {
    struct Case {
        const char* name;
        int set;
        InputLayout layout;
        // Every case must give a verdict, since the loop dereferences it without a check.
        std::optional<Finding> verdict;  // on the device's input assignments
        bool isEditable;
        // Being read-only is not yet a lock: another profile, or a layout with no active set,
        // refuses edits while lock() stays empty.
        bool isLocked = false;  // the device policies lock the assignments
    };
    const std::vector<Case> cases{
        {"the active profile", 1, editedLayout(), Finding::editable, true},
        {"a layer of it", 3, editedLayout(), Finding::editable, true},
        {"another profile", 2, editedLayout(), Finding::editable, false},
        {"no active set", 1, editedLayout(std::nullopt), Finding::editable, false},
        {"nothing editable", 1, InputLayout([] {
             // The layout is rebuilt from a changed copy of its fields. With nothing left in the
             // editable kinds the model reports a lock, even though the verdict is still editable.
             auto fields = editedLayout().fields();
             fields.editable.clear();
             return fields;
         }()),
         Finding::editable, false, true},
        {"locked by a rejection", 1, editedLayout(), Finding::rejected, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->device = editedDevice(c.layout);
        store->device->findings->verdicts[Stored::inputs.name()] = *c.verdict;
        auto model = makeModel(c.layout);
        // The table served must belong to the set that is loaded next, so it is chosen per case.
        store->table = editedTable(c.set);
        ASSERT_TRUE(run(model->load(c.set)));
        EXPECT_EQ(model->isEditable(), c.isEditable);
        EXPECT_EQ(model->lock().has_value(), c.isLocked);
        model->set(2, disabledAction);
        // On a set that cannot be edited, set() drops the edit, so callers cannot rely on it
        // having been recorded.
        EXPECT_EQ(model->pending().size(), c.isEditable ? 1U : 0U);
    }
}

// stage() compares a whole list of entries with the table and keeps only the differences as
// pending edits. Locked slots are passed over with a message; any other broken rule refuses the
// entire batch and leaves the earlier pending edits alone.
TEST_F(EditingTest, StagePlansTheEntriesAndSaysWhyABatchIsRefused) {
    // The second argument locks slot 1 in this layout.
    auto model = loadedModel(editedLayout(1, {1}));
    auto table = editedTable().entries;
    model->setMessage("earlier");
    // These are the table's own entries, so no edit results. Unlike set(), a successful stage also
    // clears the earlier message.
    model->stage(table);
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(model->message(), std::nullopt);

    // A locked slot is skipped, the rest staged.
    table[0].action = disabledAction;
    table[1].action = dpiUpAction;
    // Slots 1 and 2 both differ from the table now, but slot 1 is locked, so only the edit of slot
    // 2 is left.
    model->stage(table);
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, dpiUpAction}}));
    EXPECT_EQ(model->message(), "buttons.skippedProtected");

    struct Case {
        const char* name;
        std::vector<InputEntry> entries;
        const char* message;
    };
    // Nothing is locked in this model. With slot 1 locked, the left click case would be skipped as
    // protected and never reach the rule it is meant to break.
    auto unlocked = loadedModel();
    // Each batch breaks one rule: slot 9 is not in the layout, slot 2 appears twice, the macro is
    // not an action on offer, and disabling slot 1 would take away the left click.
    const std::vector<Case> cases{
        {"unknown slot", {{9, disabledAction}}, "buttons.unknownButton"},
        {"duplicate", {{2, disabledAction}, {2, dpiUpAction}}, "buttons.duplicateButton"},
        {"action", {{2, InputAction::macro(1)}}, "buttons.unknownAction"},
        {"left click", {{1, disabledAction}}, "buttons.noLeftClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is an edit of slot 4, which no case touches. One pending edit afterwards means
        // the refused batch neither cleared the old edits nor added its own.
        unlocked->setPending({{4, disabledAction}});
        unlocked->stage(c.entries);
        EXPECT_EQ(unlocked->message(), c.message);
        EXPECT_EQ(unlocked->pending().size(), 1U);  // left as they were
    }

    // The requirement of a named key and of any other action.
    for (const auto& [requirement, message] : std::vector<std::pair<InputAction, const char*>>{
             {InputAction::named(KeyFunction::fn), "keys.noFn"},
             {InputAction::mouse(MouseButton::right), "input.required"}}) {
        // Fn has to be both an editable kind and an offered choice here, so that the batch can
        // only fail on the requirement.
        auto fields = editedLayout().fields();
        fields.editable.insert(InputAction::Kind::named);
        fields.choices.push_back(InputAction::named(KeyFunction::fn));
        fields.required = {InputLayout::Requirement(requirement, {1})};
        auto required = makeModel(InputLayout(fields));
        store->table = editedTable();
        // Slot 4 becomes the holder of Fn before the load, so the loaded table meets the
        // requirement until the batch is staged.
        store->table->entries[3].action = InputAction::named(KeyFunction::fn);
        ASSERT_TRUE(run(required->load(1)));
        // The batch disables slot 4, which holds Fn, and slot 2, which holds the right click. The
        // same entries therefore break whichever requirement the layout carries, and only the
        // message differs: a named key has its own, other actions share a general one.
        required->stage({{4, disabledAction}, {2, disabledAction}});
        EXPECT_EQ(required->message(), message);
    }
}

// apply() sends all pending edits as one write and then sorts the slots by the result. Applied
// edits leave the pending map, unverified ones stay and cause a new read, and the message is put
// together from the counts.
TEST_F(EditingTest, ApplyWritesThePendingBatchAndFoldsTheAppliedEntriesIn) {
    auto model = loadedModel();
    model->set(2, disabledAction);
    model->set(3, dpiUpAction);
    model->set(4, InputAction::mouse(MouseButton::forward));
    model->set(5, InputAction::media(0xCD));
    // This table still holds the old actions. Finding it in the model afterwards shows that a new
    // read replaces the table as a whole, and that applied edits are dropped because the result
    // names them, not because the table matches.
    const auto reread = editedTable();
    store->results = {InputResult{.applied = {{2, disabledAction},
                                              {3, dpiUpAction},
                                              {4, InputAction::mouse(MouseButton::forward)}},
                                  .unverified = {5}}};
    store->tables = {reread};
    ASSERT_TRUE(run(model->apply()));
    ASSERT_EQ(store->writes.size(), 1U);
    // All four edits travel in a single write, addressed to set 1.
    EXPECT_EQ(store->writes[0].first.size(), 4U);
    EXPECT_EQ(store->writes[0].second, 1);
    // The unverified slot made the table read again, and its edit stays.
    EXPECT_EQ(store->tableReads, std::vector<int>{1});
    EXPECT_EQ(model->table(), reread);
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{5, InputAction::media(0xCD)}}));
    // The brackets hold counts: slots 2, 3 and 4 were applied, slot 5 was not verified.
    EXPECT_EQ(model->message(), "buttons.applied[3] buttons.unconfirmed[1]");
    EXPECT_FALSE(model->busy());

    // Every part of a result, in order; the applied entries fold into the table.
    model->setPending({{2, disabledAction}});
    // The slots in the result need not be in the batch, since the message only counts them. Note
    // the wording: rejected slots are told as "unverified", while the unverified ones above are
    // told as "unconfirmed".
    store->results = {InputResult{.applied = {{2, disabledAction}},
                                  .rejected = {3, 4},
                                  .withheld = {1},
                                  .interruption = PeripheralError::timeout}};
    ASSERT_TRUE(run(model->apply()));
    EXPECT_EQ(model->table()->entries[1], (InputEntry{2, disabledAction}));
    EXPECT_EQ(model->message(),
              "buttons.applied[1] buttons.unverified[2] buttons.withheld[1] buttons.interrupted");

    // A batch stopped by the journal of the device's other connection says what ends it.
    model->setPending({{2, dpiUpAction}});
    store->results = {InputResult{.interruption = PeripheralError::damaged}};
    store->shownNotice = "change.elsewhere.wireless";
    ASSERT_TRUE(run(model->apply()));
    // The store's notice takes the place of the general "interrupted" text. The applied count is
    // given even when it is 0.
    EXPECT_EQ(model->message(), "buttons.applied[0] change.elsewhere.wireless");
    // So does one stopped by the device's own pending journal.
    store->results = {InputResult{.interruption = PeripheralError::damaged}};
    store->shownNotice = "change.journalPending";
    // Nothing was applied the last time, so the edit of slot 2 is still pending and there is a
    // batch to send again.
    ASSERT_TRUE(run(model->apply()));
    EXPECT_EQ(model->message(), "buttons.applied[0] change.journalPending");
}

TEST_F(EditingTest, ApplyDoesNothingBeforeTheOriginalsOfAnArchiveDeviceAreKnown) {
    store->isArchive = true;
    // The snapshot read fails while the table read succeeds, which leaves a loaded, editable model
    // whose originals are unknown.
    store->snapshots = {std::unexpected(PeripheralError::timeout)};
    auto model = makeModel();
    store->table = editedTable();
    ASSERT_TRUE(run(model->load(1)));
    ASSERT_EQ(model->message(), "buttons.noOriginal");
    model->set(2, disabledAction);
    // Clearing the message first makes the check below meaningful: apply() returns without a write
    // and without a word, and keeps the edit.
    model->setMessage(std::nullopt);
    ASSERT_TRUE(run(model->apply()));
    EXPECT_TRUE(store->writes.empty());
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(model->pending().size(), 1U);

    // A refused plan writes nothing either, and says why.
    store->isArchive = false;
    // Slot 2 is still pending and valid, yet nothing is written: one edit that breaks a rule holds
    // back the whole batch.
    model->set(1, disabledAction);
    ASSERT_TRUE(run(model->apply()));
    EXPECT_TRUE(store->writes.empty());
    EXPECT_EQ(model->message(), "buttons.noLeftClick");
}

// Here the write fails as a whole, with an error instead of a result. The edits survive every
// error listed except stale, which means they were made against a profile that is no longer the
// active one.
TEST_F(EditingTest, AFailedWriteSaysWhyAndAStaleProfileReloadsTheDefaultSet) {
    struct Case {
        PeripheralError error;
        const char* message;
        bool keepsEdits;
        std::optional<std::string> notice = std::nullopt;  // the store's, after the write
    };
    // For a damaged error the message depends on the notice. Those about the other connection or
    // the journal are repeated as they are; with no notice, or an unrelated one such as
    // "change.rejected", the model falls back to "buttons.noOriginal".
    const Case cases[] = {
        {PeripheralError::damaged, "buttons.noOriginal", true},
        // Refused for the journal of the device's other connection: said as the notice says.
        {PeripheralError::damaged, "change.elsewhere.wired", true, "change.elsewhere.wired"},
        // Refused for the device's own journal, pending or unreadable: said as the notice says.
        {PeripheralError::damaged, "change.journalPending", true, "change.journalPending"},
        {PeripheralError::damaged, "change.journalUnreadable", true, "change.journalUnreadable"},
        {PeripheralError::damaged, "buttons.noOriginal", true, "change.rejected"},
        {PeripheralError::invalidValue, "buttons.unknownAction", true},
        {PeripheralError::timeout, "buttons.interrupted", true},
        {PeripheralError::notSupported, "buttons.interrupted", true},
        {PeripheralError::stale, "buttons.profileChanged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto model = loadedModel(editedLayout());
        // The stale write finds the layer shown; the reload goes to the active profile.
        store->table = editedTable(3);
        ASSERT_TRUE(run(model->load(3)));
        store->tableReads.clear();
        // The table of set 1 is put in place only after layer 3 has loaded, so a model that shows
        // it later must have reloaded.
        store->table = editedTable(1);
        model->set(2, disabledAction);
        store->results = {std::unexpected(c.error)};
        store->shownNotice = c.notice;
        ASSERT_TRUE(run(model->apply()));
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(model->pending().size(), c.keepsEdits ? 1U : 0U);
        if (!c.keepsEdits) {
            // The reload leaves layer 3 for the active profile, set 1.
            EXPECT_EQ(model->table(), editedTable(1));
        }
        EXPECT_FALSE(model->busy());
    }
}

TEST_F(EditingTest, AnEditMadeWhileTheBatchIsOnTheWireStaysPending) {
    auto model = loadedModel();
    model->set(2, disabledAction);
    model->set(3, dpiUpAction);
    // The held write keeps apply() from finishing, so run() returns false and the model stays busy
    // until release().
    store->hold = "setInputs";
    ASSERT_FALSE(run(model->apply()));
    ASSERT_TRUE(model->busy());
    // The user changes their mind about slot 2 while the write runs; apply is refused meanwhile.
    model->set(2, InputAction::mouse(MouseButton::forward));
    // The second apply() ends at once instead of queueing, and the write count stays at 1.
    ASSERT_TRUE(run(model->apply()));
    EXPECT_EQ(store->writes.size(), 1U);
    store->release();
    executor.runUntilIdle();
    EXPECT_FALSE(model->busy());
    // The table takes the value that was sent, not the one the user has chosen since.
    EXPECT_EQ(model->table()->entries[1], (InputEntry{2, disabledAction}));
    // An applied edit is dropped only if it still equals what was sent. Slot 3 does and goes; slot
    // 2 was changed from disabled to forward in the meantime and stays for the next apply.
    EXPECT_EQ(model->pending(),
              (std::map<int, InputAction>{{2, InputAction::mouse(MouseButton::forward)}}));
    EXPECT_EQ(model->message(), "buttons.applied[2]");
}

TEST_F(EditingTest, AProfileOperationReloadsAndSaysWhenItFailed) {
    auto model = loadedModel();
    store->table = editedTable(2);
    for (const bool succeeds : {true, false}) {
        store->profileOperationSucceeds = succeeds;
        // The table is read again whether or not the operation succeeds; a failure only adds the
        // message.
        ASSERT_TRUE(run(model->manageProfile([](ProfileDevice&) { return Status{}; }, 2)));
        EXPECT_EQ(model->table(), editedTable(2));
        EXPECT_EQ(model->message(),
                  succeeds ? std::nullopt : std::optional<std::string>("profile.failed"));
        EXPECT_FALSE(model->busy());
    }
    EXPECT_EQ(store->profileOperations, 2);
}

TEST_F(EditingTest, BadFilesLoadNothingAndLeaveThePendingEditsAsTheyWere) {
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("buttons.json").toStdString();
    // Truncating gives the file exactly the size asked for. The content is never meant to parse,
    // because the decoded entries come from the store.
    const auto write = [&path](std::size_t size) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    };
    auto model = loadedModel();
    using Decoded = Result<std::vector<InputEntry>>;
    struct Case {
        const char* name;
        std::size_t size;
        // No value marks the file that is refused for its size before the store is asked to decode
        // it.
        std::optional<Result<std::vector<InputEntry>>> decoded;  // none: not asked
        const char* message;
    };
    const std::vector<Case> cases{
        {"one byte over 1 MiB", UserFiles::maximumSize + 1, std::nullopt, "buttons.file.tooLarge"},
        {"no archive", 10, Decoded(std::unexpected(PeripheralError::invalidResponse)),
         "buttons.file.malformed"},
        {"no archive device", 10, Decoded(std::unexpected(PeripheralError::notSupported)),
         "buttons.file.unsupportedVersion"},
        {"refused by the device", 10, Decoded(std::vector<InputEntry>{{1, disabledAction}}),
         "buttons.noLeftClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.size);
        model->setPending({{3, dpiUpAction}});
        if (c.decoded) store->decoded = {*c.decoded};
        ASSERT_TRUE(runOff(model->open(path)));
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{3, dpiUpAction}}));
        // A result left over from this case must not be handed to the next one.
        store->decoded.clear();
    }
    // A missing file is unreadable; a good one is staged.
    ASSERT_TRUE(runOff(model->open(folder.filePath("missing").toStdString())));
    EXPECT_EQ(model->message(), "buttons.file.unreadable");
    // A file of exactly the maximum size is accepted; the first case above, one byte larger, was
    // not.
    write(UserFiles::maximumSize);
    store->decoded = {std::vector<InputEntry>{{2, disabledAction}}};
    ASSERT_TRUE(runOff(model->open(path)));
    // The edit of slot 3 left by the loop is gone: a good file replaces the pending edits and is
    // not merged with them.
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, disabledAction}}));
    EXPECT_EQ(model->message(), std::nullopt);

    // Without a table nothing is read.
    auto empty = makeModel();
    ASSERT_TRUE(runOff(empty->open(path)));
    EXPECT_EQ(empty->message(), std::nullopt);
}

TEST_F(EditingTest, SaveWritesTheShownEntriesOwnerOnly) {
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("saved.json").toStdString();
    auto empty = makeModel();
    ASSERT_TRUE(runOff(empty->save(path)));
    // Without a table there is nothing to encode, so saving fails with a message and creates no
    // file.
    EXPECT_EQ(empty->message(), "buttons.file.unwritable");
    EXPECT_FALSE(std::filesystem::exists(path));

    auto model = loadedModel();
    model->set(2, disabledAction);
    store->archives = {Bytes{1, 2, 3}};
    ASSERT_TRUE(runOff(model->save(path)));
    // The entries saved are those shown, with the pending edit of slot 2 included, not the table
    // as last read.
    EXPECT_EQ(store->encoded.back().first, model->shown());
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(UserFiles::read(path), (Bytes{1, 2, 3}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // An encoding refused, and a folder that is a regular file.
    store->archives = {std::unexpected(PeripheralError::notSupported)};
    ASSERT_TRUE(runOff(model->save(path)));
    EXPECT_EQ(model->message(), "buttons.file.unwritable");
    // Both failures give the same text, so it is cleared to let the second one prove itself.
    model->setMessage(std::nullopt);
    store->archives = {Bytes{1}};
    // The path is the regular file saved above, so nothing can be created beneath it.
    ASSERT_TRUE(runOff(model->save(path / "inside")));
    EXPECT_EQ(model->message(), "buttons.file.unwritable");
}

// Identify mode turns a raw input into an action and looks for the slots that hold it. A match
// selects the first such slot; an input without a match leaves the selection alone and says so.
TEST_F(EditingTest, IdentifySelectsTheSlotOfThePressedButtonOrKey) {
    auto model = loadedModel();
    model->setIdentifying(true);
    ASSERT_TRUE(model->isIdentifying());
    EXPECT_EQ(listening_->device, (std::pair<int, int>{0x1532, 0x00A8}));
    EXPECT_EQ(listening_->location, 0x0103'0000'0000'0000);  // that unit, not another of its model
    EXPECT_EQ(model->message(), "buttons.identify.hint");
    EXPECT_FALSE(model->needsInputMonitoring());

    struct Case {
        RawInput input;
        std::vector<int> selected;
        const char* message;
    };
    // The order of the cases matters: the last two expect slot 4 still selected from the second.
    const std::vector<Case> cases{
        // The key A assigned with ⌘, pressed alone.
        {{RawInput::keyboardPage, 0x04, false}, {5}, "buttons.identify.hint"},
        {{RawInput::buttonPage, 4, false}, {4}, "buttons.identify.hint"},
        {{RawInput::consumerPage, 0xE2, false}, {4}, "buttons.identify.none"},
        // The left button is ignored.
        {{RawInput::buttonPage, 1, false}, {4}, "buttons.identify.none"},
    };
    for (const Case& c : cases) {
        listening_->onInput(c.input);
        EXPECT_EQ(model->selected(), c.selected) << c.input.usage;
        EXPECT_EQ(model->message(), c.message) << c.input.usage;
        // Presetting the "none" text shows that a match brings the hint back, and that the ignored
        // left button leaves the message untouched.
        model->setMessage("buttons.identify.none");
    }
    // Two slots with the action: the first, and how many.
    model->set(3, InputAction::mouse(MouseButton::right));
    auto twice = editedTable();
    twice.entries[2].action = InputAction::mouse(MouseButton::right);
    store->table = twice;
    // Loading drops the pending edit, so the two right clicks found below are those of the table,
    // in slots 2 and 3.
    ASSERT_TRUE(run(model->load(1)));
    listening_->onInput({RawInput::buttonPage, 2, false});
    EXPECT_EQ(model->selected(), std::vector<int>{2});
    EXPECT_EQ(model->message(), "buttons.identify.several[2]");
    EXPECT_TRUE(model->isIdentifying());

    // Switching off stops the listener; every write stops the running one first.
    model->setIdentifying(false);
    EXPECT_TRUE(listening_->isStopped);
    model->setIdentifying(true);
    model->setIdentifying(true);
    // One start at the top of the test and one for each of the two writes just above, though the
    // second of them changed nothing.
    EXPECT_EQ(listening_->starts, 3);

    // Releasing the model stops its listener, and a late input reaches nothing.
    auto onInput = listening_->onInput;
    EXPECT_FALSE(listening_->isStopped);
    model.reset();
    EXPECT_TRUE(listening_->isStopped);
    onInput({RawInput::buttonPage, 2, false});
}

TEST_F(EditingTest, AnIdentifyStartThatFailsSwitchesBackOff) {
    auto model = loadedModel();
    listenerStarts = false;
    model->setIdentifying(true);
    EXPECT_FALSE(model->isIdentifying());
    // The flag for missing access is raised only when the listener itself could not start.
    EXPECT_TRUE(model->needsInputMonitoring());
    EXPECT_EQ(model->message(), "buttons.identify.failed");

    // No selected device: a failed start too, though no access is missing.
    listenerStarts = true;
    store->device.reset();
    model->setIdentifying(true);
    EXPECT_FALSE(model->isIdentifying());
    // The flag from the first failure must be lowered again, or the user would be sent to fix an
    // access that is not the cause.
    EXPECT_FALSE(model->needsInputMonitoring());
    EXPECT_EQ(model->message(), "buttons.identify.failed");
    // Only the first attempt reached the listener; with no device selected it is not asked.
    EXPECT_EQ(listening_->starts, 1);
}

// An emulated device has no input nodes: identify says a real device is needed, listens to
// nothing (no real device that shares its ids), and offers no access help.
TEST_F(EditingTest, IdentifyOnAnEmulatedDeviceNeedsARealOneAndOffersNoAccessHelp) {
    isEmulated = true;
    auto model = loadedModel();
    model->setIdentifying(true);
    EXPECT_FALSE(model->isIdentifying());
    EXPECT_FALSE(model->needsInputMonitoring());
    EXPECT_EQ(model->message(), "buttons.identify.emulated");
    // The emulated case is decided before the listener is involved, so no start is counted at all.
    EXPECT_EQ(listening_->starts, 0);
}

TEST_F(EditingTest, OnlyChangedValuesNotifyButEveryIdentifyWriteReacts) {
    auto model = loadedModel();
    int changes = 0;
    auto tracking = track(
        [&] {
            (void)model->message();
            (void)model->pending();
        },
        [&changes] { ++changes; });
    // After the load the message is already empty and nothing is pending, so neither write changes
    // a value and the observer is not called.
    model->setMessage(std::nullopt);
    model->setPending({});
    EXPECT_EQ(changes, 0);
    model->setMessage("x");
    EXPECT_EQ(changes, 1);

    model->setIdentifying(true);
    // This observer is registered once identify is already on, so only the repeated write below
    // could reach it.
    auto identifying = track([&] { (void)model->isIdentifying(); }, [&changes] { ++changes; });
    model->setIdentifying(true);  // unchanged: nobody hears, but the listener starts anew
    // The count stays at 1 although the first switch moved the message from "x" to the hint: the
    // earlier observer was used up by its first call and does not fire again.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(listening_->starts, 2);
}

}  // namespace
}  // namespace cobaltine
