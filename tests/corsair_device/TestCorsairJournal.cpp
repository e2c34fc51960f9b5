#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorsairPowerCuts.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

namespace {

struct JournaledWrite {
    std::string name;
    BragiEmulator::Config (*config)();
    int product;
    std::function<Status(CorsairPeripheral&)> write;
};

BragiEmulator::Config clipperWithTrigger() {
    return CorsairPresets::clipper(true);
}

const std::vector<JournaledWrite>& journaledWrites() {
    static const std::vector<JournaledWrite> writes{
        {"stored stages", CorsairPresets::storedStages, 0x2B1C,
         [](CorsairPeripheral& mouse) {
             return mouse.setDPIStages(
                 DPIStages(1, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600)}, 1));
         }},
        {"hold stage", CorsairPresets::storedStages, 0x2B1C,
         [](CorsairPeripheral& mouse) { return mouse.setHoldStage(HoldStage(500, false)); }},
        {"actuation with release", clipperWithTrigger, 0x2B31,
         [](CorsairPeripheral& keyboard) {
             return keyboard.setActuation(30, std::vector<int>{0x10, 0x11}, 1);
         }},
        {"rapid trigger", clipperWithTrigger, 0x2B31,
         [](CorsairPeripheral& keyboard) {
             return keyboard.setRapidTrigger(RapidTrigger(true, 4), std::vector<int>{0x10}, 1);
         }},
    };
    return writes;
}

}  // namespace

class CorsairJournalTest : public CorsairPowerCutFixture {};

TEST_F(CorsairJournalTest, EveryPowerCutIsRecoveredByteForByte) {
    for (const JournaledWrite& journaled : journaledWrites()) {
        const int partial = expectEveryCutRecovered(CorsairPowerCut{
            .name = journaled.name,
            .config = journaled.config,
            .prepare = nullptr,
            .write = journaled.write,
        });
        // The stored profile's properties file takes two reports: a cut between them leaves a
        // file holding only the bytes received.
        if (journaled.name == "stored stages") {
            EXPECT_GT(partial, 0);
        }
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
