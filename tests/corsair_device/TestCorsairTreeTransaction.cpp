/*
 * Exercises the tree of files below a mouse profile on an emulated device: listing its parts,
 * copying them to new ids and committing changes to them. treeConfig() builds the file store,
 * open() puts it behind the fixture's device, and rewrite() and commit() then send changes through
 * one files session. The results are judged from three sides: the returned status, the device's
 * files and write counters, and what the originals store in the test folder holds. The model
 * number must be the same in treeConfig() and in unit(), since originals are looked up for that
 * unit. The last tests leave the tree and cover the record of created ids and a store that cannot
 * be written.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include "CorsairDeviceFixture.h"

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/FileBytes.h"
#include "emulators/corsair/CorsairPresets.h"
#include "files/BragiFileMap.h"
#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

namespace {

using testing::bragiListFile;
using testing::bragiProfileFile;
using TreeChange = CorsairPeripheral::Change;

// The ids of the tree stay well below 0x6D60, the first id a copy takes, so they never disturb the
// ids that the copy test expects.
constexpr std::uint16_t treeProfile = 0x0100;
constexpr std::uint16_t treeProperties = 0x0101;
constexpr std::uint16_t treeKeys = 0x0102;
constexpr std::uint16_t treeLights = 0x0103;
constexpr std::uint16_t treeEffect = 0x0104;
constexpr std::uint16_t treeAssignments = 0x0106;
constexpr std::uint16_t treeAction = 0x0107;
// An effect file in the program's own range, in use.
constexpr std::uint16_t ownEffect = 0x6D61;

// The tag is the last byte and the sole difference between two effect files, which lets a test
// tell which effect a copy came from.
Bytes treeEffectFile(std::uint8_t tag) {
    return {0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, tag};
}

// The count sits in one byte at offset 2, and four bytes follow per effect, the id low byte first.
// Naming only 0x0104 gives 00 00 01 00 01 00 04 01.
Bytes lightsNaming(const std::vector<std::uint16_t>& effects) {
    Bytes file{0x00, 0x00, static_cast<std::uint8_t>(effects.size()), 0x00};
    for (const std::uint16_t id : effects)
        file.insert(file.end(), {0x01, 0x00, static_cast<std::uint8_t>(id),
                                 static_cast<std::uint8_t>(id >> 8)});
    return file;
}

// A v1 assignments file with one record (slot 2) pointing at `action`.
Bytes assignmentsNaming(std::uint16_t action) {
    // The record starts at offset 4 with its slot and its part count; the action id is at offsets
    // 8 and 9, low byte first, so 0x0107 is written 07 01.
    return {0x3D,
            0xAC,
            0x00,
            0x00,
            0x02,
            0x01,
            0x00,
            0x00,
            static_cast<std::uint8_t>(action),
            static_cast<std::uint8_t>(action >> 8),
            0x01,
            0x00};
}

// One property, 0x18, with a four-byte value, low byte first. Only the two low bytes are filled
// from the argument, so it must stay below 65536: 800 is 0x0320 and gives 20 03 00 00.
Bytes treePropertiesFile(std::uint32_t first) {
    return {0x00,
            0x00,
            0x01,
            0x00,
            0x18,
            0x00,
            static_cast<std::uint8_t>(first),
            static_cast<std::uint8_t>(first >> 8),
            0x00,
            0x00};
}

// A mouse whose one profile has properties, keys, lights (two effects) and assignments (one
// action); a second profile shares the lights file when asked.
BragiEmulator::Config treeConfig(bool sharesLights = false) {
    auto config = CorsairPresets::model(0x2B1C, true);
    // The preset's own files go first, so the store holds exactly the files set below and a test
    // can rely on which ids are free.
    config.files.clear();
    config.peripheral[0x006E] = 0;
    // The keys of this map are byte offsets in the profile file. The effects and the action are
    // absent here because a profile reaches them only through its lights and assignments files.
    const Bytes profile = bragiProfileFile(
        {{6, treeAssignments}, {8, treeProperties}, {12, treeLights}, {14, treeKeys}}, "One");
    config.files[BragiProfile::listFile] =
        sharesLights ? bragiListFile({treeProfile, 0x0200}) : bragiListFile({treeProfile});
    config.files[treeProfile] = profile;
    // The second profile names nothing but the lights file, so that is the one part with two
    // owners.
    if (sharesLights) config.files[0x0200] = bragiProfileFile({{12, treeLights}}, "Two");
    config.files[treeProperties] = treePropertiesFile(800);
    config.files[treeKeys] = {0x00, 0x00, 0x01, 0x01, 0x01};
    config.files[treeLights] = lightsNaming({treeEffect, ownEffect});
    config.files[treeEffect] = treeEffectFile(1);
    config.files[ownEffect] = treeEffectFile(2);
    config.files[treeAssignments] = assignmentsNaming(treeAction);
    config.files[treeAction] = Bytes(12, 0x42);
    return config;
}

}  // namespace

class CorsairFileTreeTest : public CorsairDeviceFixture {
  protected:
    // Defaults to a plain change of a file that exists already. The region is the id in hex
    // without leading zeros, so 0x0101 gives "0-101". Empty wanted bytes ask for the file to be
    // deleted. A test that needs a new or restoring change sets those fields on the result.
    TreeChange rewrite(std::uint16_t id, Bytes wanted, Kind kind) const {
        return TreeChange{.id = id,
                          .region = "0-" + fmt::format("{:x}", id),
                          .wanted = std::move(wanted),
                          .kind = kind,
                          .isNew = false,
                          .restores = false,
                          .releasing = TreeChange::Release::reference()};
    }
    // The Tree is built anew on each call, inside the files session it reads through, so a second
    // commit in one test does not work from what an earlier one had read.
    Status commit(const std::vector<TreeChange>& changes) {
        return inFiles([&](BragiLink::Files& files) -> Status {
            CorsairPeripheral::Tree tree(files);
            return CorsairPeripheral::commit(changes, tree, unit(0x2B1C), files);
        });
    }
};

// Fails if a part is missing, listed twice or out of order.
TEST_F(CorsairFileTreeTest, TreeListsThePartsOnceInTheirOrder) {
    auto config = treeConfig();
    // The lights file names the same effect twice: one file, listed once.
    config.files[treeLights] = lightsNaming({treeEffect, ownEffect, treeEffect});
    auto& mouse = open(config);
    CorsairPeripheral::Listing listing;
    ASSERT_TRUE(inFiles([&](BragiLink::Files& files) -> Status {
        auto found = CorsairPeripheral::tree(device->files()[treeProfile], files);
        if (!found) return fail(found.error());
        listing = *found;
        return ok();
    }));
    (void)mouse;
    // A file comes after the files it names: both effects before the lights, the action before the
    // assignments. The profile itself is not in the listing.
    EXPECT_EQ(listing, (CorsairPeripheral::Listing{{treeProperties, Kind::properties},
                                                   {treeKeys, Kind::keys},
                                                   {treeEffect, Kind::effect},
                                                   {ownEffect, Kind::effect},
                                                   {treeLights, Kind::lights},
                                                   {treeAction, Kind::action},
                                                   {treeAssignments, Kind::assignments}}));
}

// Eight is the seven listed parts plus the profile, which comes last because it names the others.
// A change's index therefore tells which copy it is, and the checks below depend on that.
TEST_F(CorsairFileTreeTest, CopyMakesEightFilesAtFreeIdsPointingAtTheCopies) {
    open(treeConfig());
    std::vector<TreeChange> changes;
    ASSERT_TRUE(inFiles([&](BragiLink::Files& files) -> Status {
        CorsairPeripheral::Tree tree(files);
        auto copied = CorsairPeripheral::copy(device->files()[treeProfile], tree, files);
        if (!copied) return fail(copied.error());
        changes = *copied;
        return ok();
    }));
    ASSERT_EQ(changes.size(), 8u);
    const std::vector<Kind> kinds{Kind::properties, Kind::keys,   Kind::effect,      Kind::effect,
                                  Kind::lights,     Kind::action, Kind::assignments, Kind::profile};
    // 0x6D61 is in use: skipped.
    const std::vector<std::uint16_t> ids{0x6D60, 0x6D62, 0x6D63, 0x6D64,
                                         0x6D65, 0x6D66, 0x6D67, 0x6D68};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].kind, kinds[i]);
        EXPECT_EQ(changes[i].id, ids[i]);
        // New files get a region of their own form, "file-" and the id, where a rewritten part has
        // "0-" and the id.
        EXPECT_EQ(changes[i].region, fmt::format("file-{:x}", ids[i]));
        EXPECT_TRUE(changes[i].isNew);
    }
    // Index 4 is the lights copy. It must name the ids of changes 2 and 3, not the source's 0x0104
    // and 0x6D61, or both profiles would go on sharing their effects.
    EXPECT_EQ(BragiProfile::effectFiles(changes[4].wanted),
              (std::vector<std::uint16_t>{0x6D63, 0x6D64}));
    EXPECT_EQ(BragiProfile::actions(changes[6].wanted), std::vector<std::uint16_t>{0x6D66});
    // The profile copy is held to the same rule: its ids are those of changes 0, 1, 4 and 6.
    const auto parts = BragiProfile::partsOf(changes[7].wanted);
    EXPECT_EQ(parts.properties, 0x6D60);
    EXPECT_EQ(parts.keys, 0x6D62);
    EXPECT_EQ(parts.lights, 0x6D65);
    EXPECT_EQ(parts.assignments, 0x6D67);
    // Effects name no other file, so their bytes are copied as they are, in the order the lights
    // file names them.
    EXPECT_EQ(changes[2].wanted, treeEffectFile(1));
    EXPECT_EQ(changes[3].wanted, treeEffectFile(2));
}

// Both wanted contents equal what treeConfig() stored, so there is nothing to send and no original
// to keep.
TEST_F(CorsairFileTreeTest, CommitOfUnchangedFilesWritesNothingAndLeavesTheJournalAlone) {
    open(treeConfig());
    ASSERT_TRUE(commit({rewrite(treeProperties, treePropertiesFile(800), Kind::properties),
                        rewrite(treeKeys, {0x00, 0x00, 0x01, 0x01, 0x01}, Kind::keys)}));
    EXPECT_EQ(fileWrites(), 0);
    EXPECT_TRUE(cobaltine::testing::namesIn(folder.store()).empty());
}

TEST_F(CorsairFileTreeTest, SharedFilesAreNotDeleted) {
    // Empty wanted bytes make both of these deletions.
    auto action = rewrite(treeAction, {}, Kind::action);
    auto lights = rewrite(treeLights, {}, Kind::lights);
    // The lights file is released on behalf of the first profile alone; the second still names it.
    lights.releasing = TreeChange::Release::ofProfile(0);
    // The action file is used by two records here; the lights file by both profiles.
    auto config = treeConfig(true);
    // A second record, for slot 3, is appended with the same action id, so releasing one use of
    // the action still leaves another.
    Bytes twice = assignmentsNaming(treeAction);
    twice[2] = 0;
    twice.insert(twice.end(), {0x03, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(treeAction),
                               static_cast<std::uint8_t>(treeAction >> 8), 0x01, 0x00});
    config.files[treeAssignments] = twice;
    open(config);
    // A file that stays because it is in use does not count as a failure: the commit succeeds and
    // simply sends no write.
    ASSERT_TRUE(commit({action, lights}));
    EXPECT_EQ(fileWrites(), 0);
    EXPECT_TRUE(device->files().contains(treeAction));
    EXPECT_TRUE(device->files().contains(treeLights));
}

TEST_F(CorsairFileTreeTest, NewAndRestoringChanges) {
    // A new id that holds content is refused before anything is written.
    auto taken = rewrite(0x6D70, treeEffectFile(3), Kind::effect);
    // The same change without this flag would be an ordinary rewrite of a file that exists. As a
    // new file it must not replace the content already held at 0x6D70.
    taken.isNew = true;
    taken.region = "file-6d70";
    auto config = treeConfig();
    config.files[0x6D70] = treeEffectFile(9);
    open(config);
    EXPECT_EQ(commit({taken}), fail(PeripheralError::notSupported));
    EXPECT_EQ(fileWrites(), 0);

    // A deleted file comes back only from a restoring change.
    config = treeConfig();
    config.files.erase(ownEffect);
    // The lights file stops naming the erased effect as well, so the store is consistent and the
    // missing file is the one thing under test.
    config.files[treeLights] = lightsNaming({treeEffect});
    open(config);
    auto back = rewrite(ownEffect, treeEffectFile(2), Kind::effect);
    // A plain rewrite expects its file to exist. When it is gone the commit fails and must not
    // create it as a side effect.
    EXPECT_EQ(commit({back}), fail(PeripheralError::failure));
    EXPECT_FALSE(device->files().contains(ownEffect));
    back.restores = true;
    ASSERT_TRUE(commit({back}));
    EXPECT_EQ(device->files()[ownEffect], treeEffectFile(2));
}

TEST_F(CorsairFileTreeTest, RepeatedChangesOfOneFile) {
    open(treeConfig());
    const auto once = rewrite(treeProperties, treePropertiesFile(1600), Kind::properties);
    // Two equal changes of one file collapse into one, hence a single file start below.
    ASSERT_TRUE(commit({once, once}));
    EXPECT_EQ(device->files()[treeProperties], treePropertiesFile(1600));
    EXPECT_EQ(fileStarts(), 1);

    // Resets the counters, so the zero expected below covers the second commit alone.
    device->clearRequests();
    // Two different contents for one file contradict each other. The whole commit is refused, and
    // the file keeps 1600 instead of taking either 3200 or 400.
    EXPECT_EQ(commit({rewrite(treeProperties, treePropertiesFile(3200), Kind::properties),
                      rewrite(treeProperties, treePropertiesFile(400), Kind::properties)}),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(fileWrites(), 0);
    EXPECT_EQ(device->files()[treeProperties], treePropertiesFile(1600));
}

TEST_F(CorsairFileTreeTest, MadeRecordKeepsCreatedIds) {
    open(treeConfig());
    const UnitOriginals originals = unit(0x2B1C);
    // The record is a run of two-byte ids, low byte first: 60 6D is 0x6D60.
    ASSERT_TRUE(PersistentStore(originals).setMade(Bytes{0x60, 0x6D}));
    // The second argument adds ids and the third removes them, in one update: 0x6D61 replaces
    // 0x6D60 in the record.
    CorsairPeripheral::note(originals, {0x6D61}, {0x6D60});
    EXPECT_EQ(PersistentStore(originals).made(), (Bytes{0x61, 0x6D}));
    EXPECT_EQ(CorsairPeripheral::made(originals), std::set<std::uint16_t>{0x6D61});
    CorsairPeripheral::note(originals, {}, {0x6D61});
    EXPECT_TRUE(PersistentStore(originals).made().empty());
    // A damaged record with an odd byte still reads its whole ids.
    ASSERT_TRUE(PersistentStore(originals).setMade(Bytes{0x62, 0x6D, 0x01}));
    // The leftover 0x01 is half an id and is ignored; the pair 62 6D before it still gives 0x6D62.
    EXPECT_EQ(CorsairPeripheral::made(originals), std::set<std::uint16_t>{0x6D62});
}

TEST_F(CorsairFileTreeTest, KeepFailsBeforeAnyWriteWhenTheStoreCannotKeep) {
    // A regular file where the store's folder should be.
    cobaltine::testing::writeFile(folder.store(), Bytes{1});
    open(treeConfig());
    // The original has to be kept before the file is changed, so a store that cannot take it stops
    // the commit with the device untouched.
    EXPECT_EQ(commit({rewrite(treeProperties, treePropertiesFile(1600), Kind::properties)}),
              fail(PeripheralError::failure));
    EXPECT_EQ(fileWrites(), 0);
    // Keeping the original directly, without a commit around it, reports the same failure.
    EXPECT_EQ(inFiles([&](BragiLink::Files& files) {
                  return CorsairPeripheral::keep(treeProperties, "0-101", unit(0x2B1C), files);
              }),
              fail(PeripheralError::failure));
}

}  // namespace cobaltine::corsair
