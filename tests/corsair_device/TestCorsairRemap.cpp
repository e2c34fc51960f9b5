/*
 * Checks how remapping a slot becomes file edits on emulated Corsair devices: which files are
 * created, written and deleted, in what order, and what is kept to undo it. Tests edit with
 * setInput, which takes an entry and a set number from 1, or with remap, which takes a profile
 * position from 0. They then compare the file deeds, the device's files, the originals in the
 * store and the table read back through shownAction. The last test cuts the power during such
 * edits.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "CorsairCut.h"
#include "CorsairDeviceFixture.h"
#include "CorsairFileDeeds.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

namespace {

constexpr int remapMouseProduct = 0x2B43;
// Parts lie at fixed distances from their profile file: with the profile at 0x0100 the keys file
// is 0x0104.
constexpr std::uint16_t remapProfileFile = CorsairFactoryFiles::firstProfileFile;
constexpr std::uint16_t remapKeysFile = remapProfileFile + CorsairFactoryFiles::keysPart;
constexpr std::uint16_t remapAssignmentsFile =
    remapProfileFile + CorsairFactoryFiles::assignmentsPart;
constexpr std::uint16_t remapFactoryAction = remapProfileFile + CorsairFactoryFiles::actionPart;
// A device's own action file, and one in the program's range that the device came with.
constexpr std::uint16_t remapSharedAction = 0x0150;
// An id in this range may be deleted when its slot lets go of it. The file is still one the device
// came with, so restoring the slot must bring it back under the same id.
constexpr std::uint16_t remapOwnRangeAction = 0x6D70;
// New files take the lowest free ids, so the first file an edit creates gets this one and the
// second the next.
constexpr std::uint16_t remapFirstNew = CorsairPeripheral::firstNewFile;
constexpr std::uint16_t remapSecondNew = CorsairPeripheral::firstNewFile + 1;

const InputAction remapBack = InputAction::mouse(MouseButton::back);
const InputAction remapForward = InputAction::mouse(MouseButton::forward);

}  // namespace

class CorsairRemapTest : public CorsairDeviceFixture {
  protected:
    // The SABRE on its cable with its factory files: six slots, v1 assignments, slot 2 assigned
    // through the device's own action file.
    static Config mouse() { return CorsairPresets::model(remapMouseProduct, true); }
    // The config with `slots` of the active profile assigned `action` through one action file.
    static Config assigning(Config config, const std::vector<int>& slots, std::uint16_t file,
                            const InputAction& action) {
        Bytes& assignments = config.files.at(remapAssignmentsFile);
        // Reading the format from the file lets one helper serve the v1 mouse and the v3 Clipper.
        // The result is dereferenced unchecked, so the config must hold an assignments file of a
        // known format.
        const auto format = BragiProfile::AssignmentFormat::of(assignments);
        config.files[file] = *BragiProfile::file(action);
        // Each slot gets its own record, but the records name the same file: slots 3 and 4 with
        // 0x0150 make that file shared.
        for (const int slot : slots)
            assignments = BragiProfile::assignments(
                assignments, slot, format->assigning(file, action, slot, std::nullopt));
        return config;
    }
    // The Clipper whose active profile names no assignments file.
    static Config unassignedClipper() {
        auto config = CorsairPresets::clipperKeyboard();
        Bytes& profile = config.files.at(remapProfileFile);
        // Offset 6 of the profile file is the assignments id, and 0 there means none. The
        // assignments file and its action file go too, as nothing names them any longer.
        profile = BragiProfile::linking(0, 6, profile);
        config.files.erase(remapAssignmentsFile);
        config.files.erase(remapFactoryAction);
        return config;
    }
    // The unit's originals as the device object files them.
    [[nodiscard]] UnitOriginals originals() {
        auto copies = peripheral->copies();
        EXPECT_TRUE(copies && *copies);
        // A failed reading is already reported by the check above; unit(0) lets the helper return
        // without touching an empty result.
        return copies && *copies ? (*copies)->originals : unit(0);
    }
    // Ids of the files the program created. Files the device came with do not count, even inside
    // the program's id range.
    [[nodiscard]] std::set<std::uint16_t> made() { return CorsairPeripheral::made(originals()); }
    // Empty stands for a failed reading as well as for a slot missing from the table; either way
    // the comparison with an expected action fails.
    [[nodiscard]] std::optional<InputAction> shownAction(int slot) {
        auto table = peripheral->inputTable(1);
        if (!table) return std::nullopt;
        for (const auto& entry : table->entries)
            if (entry.slot == slot) return entry.action;
        return std::nullopt;
    }
};

TEST_F(CorsairRemapTest, ANewActionIsWrittenBeforeItsRecordAndNativeDeletesItLast) {
    auto& peripheral = open(mouse());
    const Bytes keysBefore = device->files().at(remapKeysFile);
    device->clearRequests();
    // Slot 3 starts without an action file. The new file has to be complete before the assignments
    // name it, so an edit broken off in between leaves no record pointing at a missing file.
    ASSERT_TRUE(peripheral.setInput({3, remapBack}, 1));
    EXPECT_EQ(fileDeeds(*device), (FileDeeds{{FileDeed::create, remapFirstNew},
                                             {FileDeed::write, remapFirstNew},
                                             {FileDeed::write, remapAssignmentsFile},
                                             {FileDeed::write, remapKeysFile}}));
    EXPECT_EQ(made(), (std::set<std::uint16_t>{remapFirstNew}));
    EXPECT_EQ(shownAction(3), remapBack);

    // Back to the slot's own function: keys first, then the record, the file deleted last.
    device->clearRequests();
    // Position 0 here is the same profile as set 1 above. The steps run backwards, so the action
    // file is deleted once no record names it.
    ASSERT_TRUE(peripheral.remap(3, InputAction::native(), 0));
    EXPECT_EQ(fileDeeds(*device), (FileDeeds{{FileDeed::write, remapKeysFile},
                                             {FileDeed::write, remapAssignmentsFile},
                                             {FileDeed::remove, remapFirstNew}}));
    EXPECT_FALSE(device->files().contains(remapFirstNew));
    EXPECT_EQ(device->files().at(remapKeysFile), keysBefore);
    EXPECT_TRUE(made().empty());
    EXPECT_EQ(shownAction(3), InputAction::native());
}

TEST_F(CorsairRemapTest, ANewActionOnAProfileWithoutAssignmentsLinksANewFile) {
    auto& peripheral = open(unassignedClipper());
    const auto before = device->files();
    const InputAction letterB = InputAction::key(0, 0x05);
    device->clearRequests();
    // Two files are created, the action and then the assignments that name it. The existing
    // profile file is written after both because it links to the second one.
    ASSERT_TRUE(peripheral.setInput({4, letterB}, 1));
    EXPECT_EQ(fileDeeds(*device), (FileDeeds{{FileDeed::create, remapFirstNew},
                                             {FileDeed::write, remapFirstNew},
                                             {FileDeed::create, remapSecondNew},
                                             {FileDeed::write, remapSecondNew},
                                             {FileDeed::write, remapProfileFile},
                                             {FileDeed::write, remapKeysFile}}));
    EXPECT_EQ(BragiProfile::partsOf(device->files().at(remapProfileFile)).assignments,
              remapSecondNew);
    const auto kept = originals();
    // Originals are looked up by file id in hex. The two changed files that existed before have
    // their earlier bytes kept, while the created ones appear under made() instead.
    EXPECT_EQ(kept.original("0-100"), before.at(remapProfileFile));
    EXPECT_EQ(kept.original("0-104"), before.at(remapKeysFile));
    EXPECT_EQ(made(), (std::set<std::uint16_t>{remapFirstNew, remapSecondNew}));
    EXPECT_EQ(shownAction(4), letterB);
}

TEST_F(CorsairRemapTest, AV1SlotWithAnActionFileRewritesOnlyThatFileAndItsKeys) {
    auto& peripheral = open(mouse());
    const Bytes assignments = device->files().at(remapAssignmentsFile);
    device->clearRequests();
    // Slot 2's record already names an action file that no other slot uses, so new content in that
    // file is enough and the record can stay.
    ASSERT_TRUE(peripheral.setInput({2, remapBack}, 1));
    EXPECT_EQ(fileDeeds(*device),
              (FileDeeds{{FileDeed::write, remapFactoryAction}, {FileDeed::write, remapKeysFile}}));
    EXPECT_EQ(device->files().at(remapAssignmentsFile), assignments);
    EXPECT_EQ(device->files().at(remapFactoryAction), *BragiProfile::file(remapBack));
    EXPECT_TRUE(made().empty());
    EXPECT_EQ(shownAction(2), remapBack);
}

// An action file that two slots name stays theirs: remapping one of them gives it a new file, in
// either format, and the other slot keeps its action.
TEST_F(CorsairRemapTest, ASharedActionFileIsLeftToTheOtherSlot) {
    struct Case {
        const char* format;
        Config config;
        int slot;
        int other;
    };
    const std::vector<Case> cases{
        {"v1", assigning(mouse(), {3, 4}, remapSharedAction, remapBack), 3, 4},
        {"v3", assigning(CorsairPresets::clipperKeyboard(), {4, 5}, remapSharedAction, remapBack),
         4, 5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        store = std::make_shared<OriginalFiles>(folder.root() / row.format);
        auto& peripheral = open(row.config);
        const Bytes shared = device->files().at(remapSharedAction);
        // Overwriting 0x0150 would change both slots: in the v1 case, remapping 3 would also
        // change 4. The remapped slot therefore has to be linked to a new file.
        ASSERT_TRUE(peripheral.remap(row.slot, remapForward, 0));
        EXPECT_EQ(device->files().at(remapSharedAction), shared);
        EXPECT_EQ(device->files().at(remapFirstNew), *BragiProfile::file(remapForward));
        std::optional<std::uint16_t> named;
        for (const auto& record :
             BragiProfile::assignments(device->files().at(remapAssignmentsFile)))
            if (record.slot == row.slot) named = record.action;
        EXPECT_EQ(named, remapFirstNew);
        EXPECT_EQ(made(), (std::set<std::uint16_t>{remapFirstNew}));
        EXPECT_EQ(shownAction(row.slot), remapForward);
        EXPECT_EQ(shownAction(row.other), remapBack);
    }
}

TEST_F(CorsairRemapTest, PuttingOriginalsBackRestoresTheFilesByteForByte) {
    auto& peripheral = open(assigning(mouse(), {3}, remapOwnRangeAction, remapBack));
    const auto before = device->files();

    // Nothing kept yet: restoring a slot writes nothing and is no error.
    device->clearRequests();
    // An empty action asks for the slot's original.
    ASSERT_TRUE(peripheral.remap(3, std::nullopt, 0));
    EXPECT_FALSE(wroteAnything());

    // The device's own action file of slot 2 is unlinked but cannot be deleted; the action
    // file of slot 3 in the program's range is deleted, and put back with the slot.
    ASSERT_TRUE(peripheral.setInput({2, InputAction::disabled()}, 1));
    EXPECT_TRUE(device->files().contains(remapFactoryAction));
    EXPECT_EQ(shownAction(2), InputAction::disabled());
    ASSERT_TRUE(peripheral.setInput({3, InputAction::native()}, 1));
    EXPECT_FALSE(device->files().contains(remapOwnRangeAction));
    EXPECT_EQ(shownAction(3), InputAction::native());

    auto originals = peripheral.originalEntries(1);
    ASSERT_TRUE(originals);
    // The entries are indexed by slot below, so slot 3 needs at least four of them.
    ASSERT_GT(originals->size(), 3U);
    EXPECT_EQ((*originals)[2].action, InputAction::device(DeviceAction::dpiCycle));
    EXPECT_EQ((*originals)[3].action, remapBack);
    // Setting the original entries must bring back the very files and not just an equal behaviour.
    // Slot 3 gets its action file under 0x6D70 again instead of a new id, which is why made() ends
    // up empty.
    ASSERT_TRUE(peripheral.setInput((*originals)[2], 1));
    ASSERT_TRUE(peripheral.setInput((*originals)[3], 1));
    EXPECT_EQ(device->files(), before);
    EXPECT_TRUE(made().empty());
}

TEST_F(CorsairRemapTest, SetInputRefusalsAndUnchangedEntriesWriteNothing) {
    auto& peripheral = open(mouse());
    // The cases share one open mouse, which works because none of them may change it; a case that
    // wrote would disturb those after it.
    ASSERT_TRUE(peripheral.inputTable(1));
    struct Case {
        const char* what;
        InputEntry entry;
        int set;
        std::optional<PeripheralError> error;  // none: succeeds
    };
    // Slots run from 0 to 5, so 6 is the first past the layout. Set 2 exists but is not active and
    // gives stale, while 9 names no set and gives invalidValue.
    const std::vector<Case> cases{
        {"another profile than the active one", {3, remapBack}, 2, PeripheralError::stale},
        {"a set that does not exist", {3, remapBack}, 9, PeripheralError::invalidValue},
        {"the locked left click", {0, remapBack}, 1, PeripheralError::invalidValue},
        {"an action not offered",
         {3, InputAction::scroll(ScrollDirection::up)},
         1,
         PeripheralError::invalidValue},
        {"a slot past the layout", {6, remapBack}, 1, PeripheralError::invalidValue},
        {"the entry the slot holds",
         {2, InputAction::device(DeviceAction::dpiCycle)},
         1,
         std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        device->clearRequests();
        const auto written = peripheral.setInput(row.entry, row.set);
        if (row.error) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), *row.error);
        } else {
            EXPECT_TRUE(written);
        }
        EXPECT_FALSE(wroteAnything());
    }
    // A stale write reads no table: no file is opened.
    device->clearRequests();
    ASSERT_FALSE(peripheral.setInput({3, remapBack}, 2));
    for (const auto& request : device->requests())
        EXPECT_NE(request.order, 0x0D);
}

TEST_F(CorsairRemapTest, RemapRefusalsWriteNothing) {
    Config unknownFormat = mouse();
    unknownFormat.files[remapAssignmentsFile] = {0x12, 0x34, 0x00, 0x00};
    struct Case {
        const char* what;
        Config config;
        bool hasStore;
        int slot;
        std::optional<InputAction> action;
        int profile;
        PeripheralError error;
    };
    // A profile outside the list gives notSupported here, where setInput answers invalidValue for
    // a missing set. Going back to a slot's own function needs its place in the keys file, which
    // slot 10 does not have.
    const std::vector<Case> cases{
        {"no originals store", mouse(), false, 3, remapBack, 0, PeripheralError::notSupported},
        {"a profile outside the list", mouse(), true, 3, remapBack, 7,
         PeripheralError::notSupported},
        {"an assignments file of unknown format", unknownFormat, true, 3, remapBack, 0,
         PeripheralError::notSupported},
        {"an action without an action file", mouse(), true, 3,
         InputAction::scroll(ScrollDirection::up), 0, PeripheralError::invalidValue},
        {"the own function of a slot past the keys file", mouse(), true, 10, InputAction::native(),
         0, PeripheralError::invalidValue},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        store = row.hasStore ? std::make_shared<OriginalFiles>(folder.root() / row.what) : nullptr;
        auto& peripheral = open(row.config);
        // The table has to be readable in each case, even without a store or with the unknown
        // format, so the refusal comes from remap and not from the reading.
        ASSERT_TRUE(peripheral.inputTable(1));
        device->clearRequests();
        const auto written = peripheral.remap(row.slot, row.action, row.profile);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), row.error);
        EXPECT_FALSE(wroteAnything());
    }
}

// A remap that deletes its action file and one that adds an assignments file, through the
// shared power-cut sweep, on a unit with a serial and on one whose serial is filler.
TEST_F(CorsairRemapTest, EveryPowerCutOfARemapIsRecovered) {
    struct Edit {
        const char* name;
        Config config;
        int slot;
        InputAction action;
    };
    // The first edit ends by deleting 0x6D70. The second creates two files and links one into the
    // profile, so cuts fall around a deletion as well as around creations.
    const std::vector<Edit> edits{
        {"native deleting its action file", assigning(mouse(), {3}, remapOwnRangeAction, remapBack),
         3, InputAction::native()},
        {"a new action without assignments file", unassignedClipper(), 4,
         InputAction::key(0, 0x05)},
    };
    for (const Edit& edit : edits)
        for (const bool isShared : {false, true})
            testing::sweepCuts(CorsairCut{
                .name = edit.name,
                .config = [config = edit.config] { return config; },
                .prepare =
                    [](CorsairPeripheral& peripheral) { ASSERT_TRUE(peripheral.inputTable(1)); },
                .edit =
                    [slot = edit.slot, action = edit.action](CorsairPeripheral& peripheral) {
                        // Slot and action are captured by value, so the edit is the same remap
                        // however often the sweep calls it.
                        return peripheral.remap(slot, action, 0);
                    }}.row(isShared, folder.root()));
}

}  // namespace cobaltine::corsair
