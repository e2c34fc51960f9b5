#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <variant>
#include <vector>

#include "CorsairCutUnit.h"
#include "CorsairDeviceFixture.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

class CorsairJournalTest : public CorsairDeviceFixture {
  protected:
    // A NIGHTSWORD on its cable with two factory profiles, whose serial is filler: it shares its
    // originals with every unit of its model.
    static Config withoutSerial() {
        Config config = CorsairPresets::model(0x2B1C, true);
        config.files = CorsairFactoryFiles::files(0x2B1C, 2, CorsairCutUnit::fillerSerial);
        return config;
    }
};

// A unit whose serial is filler created its third profile whole, but the journal stayed: the
// device was unplugged right after the last file write, or the program stopped before deleting
// the journal. The device holds the new side whole, so the recovery completes the creation:
// the files the list names stay, and a new device object runs the third profile on them.
TEST_F(CorsairJournalTest, ACompletedCreationKeepsTheFilesTheListNames) {
    store = std::make_shared<OriginalFiles>(folder.root() / "whole");
    ASSERT_TRUE(open(withoutSerial()).createProfile(3));
    const auto created = device->files();
    const auto writes = fileWrites();
    for (const bool isUnplugged : {true, false}) {
        SCOPED_TRACE(isUnplugged ? "unplugged after the last file write"
                                 : "stopped before the journal went");
        store = std::make_shared<OriginalFiles>(folder.root() /
                                                (isUnplugged ? "unplugged" : "stopped"));
        auto& mouse = open(withoutSerial());
        const auto before = device->files();
        ASSERT_TRUE(mouse.profileState());
        device->clearRequests();
        std::vector<Journal::Entry> entries;
        if (isUnplugged) {
            // The host-mode switch, then every file write: the power fails as the last is taken.
            device->setFaults(Faults{.powerCutTaking = device->stateChanges() + 1 + writes});
            EXPECT_FALSE(mouse.createProfile(3));
        } else {
            ASSERT_TRUE(mouse.createProfile(3));
            for (const auto& [id, bytes] : created)
                if (!before.contains(id))
                    entries.push_back(
                        {.region = fmt::format("file-{:x}", id), .previous = {}, .wanted = bytes});
            entries.push_back({.region = "0-f",
                               .previous = before.at(BragiProfile::listFile),
                               .wanted = created.at(BragiProfile::listFile)});
            auto copies = mouse.copies();
            ASSERT_TRUE(copies && *copies);
            ASSERT_TRUE(UnitOriginals((**copies).originals)
                            .setJournal(*Journal::bytes(entries), PersistentStore::journal));
        }
        ASSERT_EQ(device->files(), created);

        device->powerCycle();
        auto& again = reopen();
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*again.journalState()));
        EXPECT_EQ(again.recoverJournal(), Recovery::completed);
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*again.journalState()));
        EXPECT_EQ(device->files(), created);

        auto& next = reopen();
        auto state = next.profileState();
        ASSERT_TRUE(state && *state);
        EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3}));
        ASSERT_TRUE(next.activateProfile(3));
        const auto running = device->runningProfile();
        const auto files = device->files();
        ASSERT_TRUE(running && files.contains(*running));
        EXPECT_EQ(BragiProfile::name(files.at(*running)), "Profile 3");
        EXPECT_TRUE(next.inputTable(3)) << "the third profile's files are there";
    }
}

TEST_F(CorsairJournalTest, AJournalThatCannotBeRecoveredIsSetAside) {
    auto& mouse = open(CorsairPresets::storedStages());
    const auto before = device->files();
    const UnitOriginals originals = unit(0x2B1C);
    // A journal naming a region no file id can be read from, beside a sound one.
    const std::vector<Journal::Entry> entries{
        {.region = "0-101",
         .previous = before.at(CorsairPresets::firstPropertiesFile),
         .wanted = before.at(CorsairPresets::firstPropertiesFile)},
        {.region = "zz-qq", .previous = {0x01}, .wanted = {0x02}},
    };
    ASSERT_TRUE(UnitOriginals(originals).setJournal(*Journal::bytes(entries), "journal"));
    auto state = mouse.journalState();
    ASSERT_TRUE(state);
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*state));
    device->clearRequests();
    EXPECT_EQ(mouse.recoverJournal(), fail(PeripheralError::damaged));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), before);
    EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*mouse.journalState()));

    ASSERT_TRUE(mouse.setJournalAside());
    EXPECT_EQ(originals.original("journal.1"), Journal::bytes(entries));
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*mouse.journalState()));
    EXPECT_EQ(mouse.recoverJournal(), fail(PeripheralError::failure));
}

// What an older version kept beside a restore's journal stays while a journal is pending, for
// its recovery or set-aside to end; with none pending, it goes as the unit is opened.
TEST_F(CorsairJournalTest, AnOlderVersionsRestoreRecordGoesOnceNoJournalIsPending) {
    auto& mouse = open(CorsairPresets::storedStages());
    const auto before = device->files();
    UnitOriginals originals = unit(0x2B1C);
    const Bytes record{0x10, 0x01, 0x10, 0x01, 0x20, 0x01};
    const std::vector<Journal::Entry> entries{
        {.region = "0-101",
         .previous = before.at(CorsairPresets::firstPropertiesFile),
         .wanted = before.at(CorsairPresets::firstPropertiesFile)},
    };
    ASSERT_TRUE(originals.setJournal(*Journal::bytes(entries), "journal"));
    ASSERT_TRUE(originals.setJournal(record, CorsairPeripheral::formerRestoreRecord));
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*mouse.journalState()));
    EXPECT_EQ(originals.journal(CorsairPeripheral::formerRestoreRecord), record);

    ASSERT_TRUE(originals.setJournal(std::nullopt, "journal"));
    auto& again = open(CorsairPresets::storedStages());
    ASSERT_TRUE(std::holds_alternative<Journal::None>(*again.journalState()));
    EXPECT_FALSE(originals.journal(CorsairPeripheral::formerRestoreRecord));
    EXPECT_EQ(device->files(), before);
}

TEST_F(CorsairJournalTest, AStoreThatCannotKeepFailsBeforeAnyWrite) {
    // A regular file where the originals folder should be.
    cobaltine::testing::writeFile(folder.store(), Bytes{1});
    auto& keyboard = open(CorsairPresets::clipper());
    const auto before = device->files();
    EXPECT_EQ(keyboard.setActuation(30, std::vector<int>{0x10}, 1), fail(PeripheralError::failure));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), before);
}

TEST_F(CorsairJournalTest, KindsFromTheDeviceTheOriginalsAndAHalfWrittenJournal) {
    auto& mouse = open(CorsairPresets::storedStages());
    (void)mouse;
    const UnitOriginals originals = unit(0x2B1C);
    const auto files = device->files();
    // The kept profile file names the properties file as its keys file: a kind in doubt.
    Bytes swapped = files.at(CorsairPresets::firstProfileFile);
    std::swap(swapped[8], swapped[14]);
    std::swap(swapped[9], swapped[15]);
    ASSERT_TRUE(UnitOriginals(originals).keep(files.at(BragiProfile::listFile), "0-f"));
    ASSERT_TRUE(UnitOriginals(originals).keep(swapped, "0-100"));
    // A journal that links a new own lights file from the second profile, cut before either was
    // written: the journal alone gives the own files their kinds.
    Bytes linked = files.at(CorsairPresets::secondProfileFile);
    linked[12] = 0x70;
    linked[13] = 0x6D;
    const Bytes lights{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x71, 0x6D};
    const std::vector<Journal::Entry> entries{
        {.region = "file-6d70", .previous = {}, .wanted = lights},
        {.region = "1-200",
         .previous = files.at(CorsairPresets::secondProfileFile),
         .wanted = linked},
    };
    CorsairPeripheral::FileKinds kinds;
    ASSERT_TRUE(inFiles([&](BragiLink::Files& access) -> Status {
        auto found = CorsairPeripheral::kinds(entries, originals, 0x2B1C, access);
        if (!found) return fail(found.error());
        kinds = *found;
        return ok();
    }));
    EXPECT_EQ(kinds, (CorsairPeripheral::FileKinds{
                         {BragiProfile::listFile, Kind::list},
                         {CorsairPresets::firstProfileFile, Kind::profile},
                         {CorsairPresets::secondProfileFile, Kind::profile},
                         {CorsairPresets::secondPropertiesFile, Kind::properties},
                         {0x6D70, Kind::lights},
                         {0x6D71, Kind::effect},
                     }));
}

}  // namespace cobaltine::corsair
