#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CorsairCut.h"
#include "CorsairCutUnit.h"
#include "CorsairKeptOriginals.h"
#include "CorsairProfileFixture.h"
#include "corsair_device/files/BragiAssignmentFormat.h"
#include "corsair_device/files/FileBytes.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::corsair {

// The unit's folder as the program reaches it: once `hasStopped` answers true nothing more
// reaches the disk (the machine went down with the device), and `onJournalDeleted` runs as a
// journal's head is deleted.
class StoppingOriginals final : public OriginalStore {
  public:
    StoppingOriginals(std::shared_ptr<OriginalStore> store, std::function<bool()> hasStopped,
                      std::function<void()> onJournalDeleted)
        : store_(std::move(store)),
          hasStopped_(std::move(hasStopped)),
          onJournalDeleted_(std::move(onJournalDeleted)) {}

    bool keep(ByteView bytes, std::string_view name) override {
        return !hasStopped_() && store_->keep(bytes, name);
    }
    std::optional<Bytes> original(std::string_view name) const override {
        return store_->original(name);
    }
    std::optional<Bytes> journal(std::string_view name) const override {
        return store_->journal(name);
    }
    bool setJournal(std::optional<ByteView> bytes, std::string_view name) override {
        if (hasStopped_() || !store_->setJournal(bytes, name)) return false;
        if (!bytes && name.ends_with(PersistentStore::journal)) onJournalDeleted_();
        return true;
    }

  private:
    std::shared_ptr<OriginalStore> store_;
    std::function<bool()> hasStopped_;
    std::function<void()> onJournalDeleted_;
};

class CorsairRestoreTest : public CorsairProfileFixture {
  protected:
    // The plan a restore of the device would write now.
    std::vector<CorsairPeripheral::Change> plan(CorsairPeripheral& peripheral) {
        auto copies = peripheral.copies();
        EXPECT_TRUE(copies && *copies);
        std::vector<CorsairPeripheral::Change> changes;
        EXPECT_TRUE(inFiles([&](BragiLink::Files& files) -> Status {
            auto planned = CorsairPeripheral::restoration((**copies).originals, nightswordProduct,
                                                          (**copies).stored, files);
            if (!planned) return fail(planned.error());
            changes = std::move(*planned);
            return ok();
        }));
        return changes;
    }

    // Three profiles of which this program made the third at ids from 0x6D67 (a file that was
    // in the way took the ids below).
    Config withOwnProfile() {
        Config config = nightsword(2);
        for (std::uint16_t id = 0x6D60; id <= 0x6D66; ++id)
            config.files[id] = Bytes{0x01};
        config = afterwards(
            config, [](CorsairPeripheral& mouse) { ASSERT_TRUE(mouse.createProfile(3)); }, "own");
        for (std::uint16_t id = 0x6D60; id <= 0x6D66; ++id)
            config.files.erase(id);
        return config;
    }

    // The restore of the device `changed` describes on a unit with a serial, each run starting
    // from the originals kept in the folder `kept`, through the shared power-cut sweep.
    void sweepRestore(const std::string& name, const Config& changed,
                      const std::filesystem::path& kept, std::optional<std::size_t> spread) {
        testing::sweepCuts(CorsairCut{
            .name = name,
            .config = [changed] { return changed; },
            .edit = [](CorsairPeripheral& peripheral) { return peripheral.restoreOriginal(); },
            .spread = spread,
            .kept = kept}
                               .row(false, folder.root() / "cuts"));
    }

    // From the device `withOwnProfile` describes: the own profile deleted (its originals kept),
    // a new one made in its place at other ids, and that one made active.
    static void replaceOwnProfile(CorsairPeripheral& mouse) {
        ASSERT_TRUE(mouse.deleteProfile(3));
        ASSERT_TRUE(mouse.createProfile(3));
        ASSERT_TRUE(mouse.activateProfile(3));
    }
};

TEST_F(CorsairRestoreTest, WithoutAStoreNothingIsAskedAndNothingRestored) {
    store = nullptr;
    auto& mouse = open(nightsword());
    EXPECT_EQ(mouse.canRestore(), false);
    EXPECT_TRUE(device->requests().empty());
    EXPECT_EQ(mouse.restoreOriginal(), fail(PeripheralError::notSupported));
    EXPECT_EQ(device->files(), nightsword().files);
}

TEST_F(CorsairRestoreTest, RestoreIsOfferedWhileAKeptOriginalDiffers) {
    struct Case {
        const char* what;
        bool keepsChanged;
        bool otherHost;
        bool otherVendor;
        bool offered;
    };
    const std::vector<Case> cases{
        {"nothing kept", false, false, false, false},
        {"a changed file", true, false, false, true},
        {"under host control", true, true, false, false},
        {"not a Corsair device", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<OriginalFiles>(folder.root() / c.what);
        auto& mouse = open(nightsword());
        if (c.keepsChanged) {
            Bytes properties = device->files().at(factoryFile(0, 1));
            properties.back() ^= 0x01;
            keepOriginals(mouse, {{factoryFile(0, 1), properties}});
        }
        if (c.otherHost) device->setFaults({.otherHost = true});
        if (c.otherVendor) device->setProperty(0, 0x0011, 0x046D);
        EXPECT_EQ(reopen().canRestore(), c.offered);
    }
}

TEST_F(CorsairRestoreTest, AListKeptAsItIsPlansNothing) {
    auto& mouse = open(nightsword());
    keepOriginals(mouse, {{BragiProfile::listFile, device->files().at(BragiProfile::listFile)}});
    auto copies = mouse.copies();
    ASSERT_TRUE(copies && *copies);
    EXPECT_TRUE(
        CorsairPeripheral::kept((**copies).originals, nightswordProduct, (**copies).stored));
    EXPECT_TRUE(plan(mouse).empty());
    EXPECT_EQ(mouse.canRestore(), false);
    device->clearRequests();
    EXPECT_TRUE(mouse.restoreOriginal());
    EXPECT_FALSE(wroteAnything());
}

// Two factory profiles, the second in use, and a third this program made. However a restore of
// the list stops (the machine going down with the device at any report, before, within or after
// the restore's journal; its recovery left as the device stops answering while it deletes the
// journal; or finished beside a record an older version kept for it), nothing it leaves has a say
// in a later recovery: after a restart the user picks profile 1 and deletes profile 3, whose
// deletion is cut as its last file is written, before its journal goes; that journal's recovery
// leaves profile 1 running.
TEST_F(CorsairRestoreTest, ARestoreStoppedAnywhereSteersNoLaterRecovery) {
    const auto isPending = [](CorsairPeripheral& peripheral) {
        const auto state = peripheral.journalState();
        return state && std::holds_alternative<Journal::Pending>(*state);
    };
    for (const bool isShared : {false, true}) {
        SCOPED_TRACE(isShared ? "without a serial" : "with one");
        Config start = nightsword(2, 1);
        if (isShared) start = CorsairCutUnit::withoutSerial(std::move(start));
        int runs = 0;
        // Set for the recovery that the device stops answering as it deletes the journal.
        bool silencesAtDeletion = false;
        const auto withThirdProfile = [&] {
            store = std::make_shared<OriginalFiles>(
                folder.root() / fmt::format("{} {}", isShared ? "shared" : "own", ++runs));
            through = std::make_shared<StoppingOriginals>(
                store, [this] { return device->isPoweredOff(); },
                [this, &silencesAtDeletion] {
                    if (silencesAtDeletion) device->setFaults({.isSilent = true});
                });
            EXPECT_TRUE(open(start).createProfile(3));
        };

        // The deletion as the user makes it, whole: its file writes, and the files before it.
        withThirdProfile();
        ASSERT_TRUE(peripheral->activateProfile(1));
        const auto beforeDeletion = device->files();
        device->clearRequests();
        ASSERT_TRUE(peripheral->deleteProfile(3));
        const int deletionWrites = fileWrites();

        // After a restart: what is pending recovered, profile 3 made again where the restore
        // removed it, profile 1 picked, and profile 3 deleted with the power failing as the last
        // file write is taken.
        const auto later = [&] {
            device->setFaults({});
            device->powerCycle();
            if (isPending(reopen())) {
                ASSERT_TRUE(peripheral->recoverJournal());
            }
            auto state = reopen().profileState();
            ASSERT_TRUE(state && *state);
            if ((*state)->stored.size() < 3) {
                ASSERT_TRUE(peripheral->createProfile(3));
            }
            ASSERT_TRUE(peripheral->activateProfile(1));
            ASSERT_EQ(device->files(), beforeDeletion);
            device->setFaults(
                Faults{.powerCutTaking = device->stateChanges() + 1 + deletionWrites});
            EXPECT_FALSE(peripheral->deleteProfile(3));
            device->powerCycle();
            ASSERT_TRUE(isPending(reopen())) << "the deletion's journal stays";
            ASSERT_TRUE(peripheral->recoverJournal());
            EXPECT_EQ(device->runningProfile(), factoryFile(0));
        };

        withThirdProfile();
        const int begun = device->stateChanges();
        ASSERT_TRUE(peripheral->restoreOriginal());
        const auto total = static_cast<std::size_t>(device->stateChanges() - begun);
        std::optional<std::size_t> withinJournal;
        for (std::size_t cut = 0; cut <= total; ++cut) {
            SCOPED_TRACE(fmt::format("the restore cut after report {} of {}", cut, total));
            withThirdProfile();
            device->setFaults(
                Faults{.powerCutTaking = device->stateChanges() + static_cast<int>(cut)});
            (void)peripheral->restoreOriginal();
            device->powerCycle();
            if (!withinJournal && isPending(reopen())) withinJournal = cut;
            later();
        }

        ASSERT_TRUE(withinJournal) << "no cut leaves the restore's journal";
        {
            SCOPED_TRACE("the device silent from the recovery's deletion of the journal on");
            withThirdProfile();
            device->setFaults(Faults{.powerCutTaking = device->stateChanges() +
                                                       static_cast<int>(*withinJournal)});
            (void)peripheral->restoreOriginal();
            device->powerCycle();
            ASSERT_TRUE(isPending(reopen()));
            silencesAtDeletion = true;
            (void)peripheral->recoverJournal();
            silencesAtDeletion = false;
            later();
        }
        {
            SCOPED_TRACE("a record an older version kept beside the restore");
            withThirdProfile();
            const auto listed =
                BragiProfile::profileFiles(device->files().at(BragiProfile::listFile));
            ASSERT_EQ(listed.size(), 3U);
            ASSERT_TRUE(peripheral->restoreOriginal());
            // The profile in use, then the list the restore started from, each u16 LE.
            Bytes record;
            for (const std::uint16_t id : {listed[1], listed[0], listed[1], listed[2]})
                FileBytes::appendU16(record, id);
            ASSERT_TRUE(originalsOf(*peripheral).setJournal(record, "restore"));
            later();
            EXPECT_FALSE(originalsOf(*peripheral).journal("restore")) << "the record stays";
        }
    }
}

TEST_F(CorsairRestoreTest, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    auto& mouse = open(withOwnProfile());
    replaceOwnProfile(mouse);
    cobaltine::testing::expectNoRestoreOfferBesideJournal(
        mouse, store->directory / (originalsOf(mouse).prefix() + "journal"));
}

// The kept list is [A, B, own] and the device's [A, B, new], the new profile active: the own
// profile comes back from its originals, the new one goes and the first profile is made active.
TEST_F(CorsairRestoreTest, AProfileGoneFromTheListComesBackAndTheNewOneGoes) {
    const Config original = withOwnProfile();
    auto& mouse = open(original);
    replaceOwnProfile(mouse);
    const Config replaced = [&] {
        Config config = original;
        config.files = device->files();
        config.peripheral[activeProfileProperty] = 2;
        return config;
    }();

    const auto changes = plan(mouse);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().id, 0x6D6D);
    EXPECT_EQ(changes.front().region, "2-6d6d");
    EXPECT_TRUE(changes.front().isNew);
    // The list, then the new profile's file and every file of its tree, released as profile 3's.
    const auto list = std::find_if(changes.begin(), changes.end(), [](const auto& change) {
        return change.id == BragiProfile::listFile;
    });
    ASSERT_NE(list, changes.end());
    std::vector<std::uint16_t> removed;
    for (auto change = list + 1; change != changes.end(); ++change) {
        EXPECT_TRUE(change->deletes());
        EXPECT_EQ(change->releasing, CorsairPeripheral::Change::Release::ofProfile(2));
        removed.push_back(change->id);
    }
    EXPECT_EQ(removed,
              (std::vector<std::uint16_t>{0x6D66, 0x6D60, 0x6D61, 0x6D62, 0x6D63, 0x6D64, 0x6D65}));

    EXPECT_EQ(mouse.canRestore(), true);
    ASSERT_TRUE(mouse.restoreOriginal());
    EXPECT_EQ(device->files(), original.files);
    EXPECT_EQ(device->property(0, activeProfileProperty), 0U);
    EXPECT_EQ(mouse.canRestore(), false);

    // Without the original of the profile to bring back, nothing is written.
    store = std::make_shared<OriginalFiles>(folder.root() / "list only");
    auto& again = open(replaced);
    const UnitOriginals originals = originalsOf(again);
    ASSERT_TRUE(UnitOriginals(originals).keep(original.files.at(BragiProfile::listFile), "0-f"));
    device->clearRequests();
    EXPECT_EQ(again.restoreOriginal(), fail(PeripheralError::failure));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), replaced.files);
}

// A profile had no assignments file; this program added one, with action files of its own.
TEST_F(CorsairRestoreTest, AnAssignmentsFileThisProgramAddedGoesWithItsOwnActions) {
    const BragiProfile::AssignmentFormat v1(BragiProfile::AssignmentFormat::Version::v1);
    const InputAction cycle = InputAction::device(DeviceAction::dpiCycle);
    const InputAction mute = InputAction::media(0x00E2);
    const std::uint16_t profile = factoryFile(0);
    const std::uint16_t keys = factoryFile(0, 4);
    Config original = nightsword(1);
    original.files[profile] = BragiProfile::linking(0, 6, original.files.at(profile));
    original.files.erase(factoryFile(0, 5));
    original.files.erase(factoryFile(0, 6));
    // Slots assigned by this program lose their own function in the keys file.
    const auto assigned = [&](std::vector<std::pair<int, std::uint16_t>> records, bool foreign) {
        Config config = original;
        Bytes assignments = v1.empty();
        for (const auto& [slot, action] : records) {
            assignments = BragiProfile::assignments(
                assignments, slot, v1.assigning(action, cycle, slot, std::nullopt));
            config.files[action] = *BragiProfile::file(cycle);
            config.files[keys][static_cast<std::size_t>(slot) + 2] = 0x00;
        }
        if (foreign) {
            assignments = BragiProfile::assignments(assignments, 4,
                                                    v1.assigning(0x0150, mute, 4, std::nullopt));
            config.files[0x0150] = *BragiProfile::file(mute);
            config.files[keys][6] = 0x00;
        }
        config.files[0x6D61] = assignments;
        config.files[profile] = BragiProfile::linking(0x6D61, 6, config.files.at(profile));
        return config;
    };

    // Only its own actions: the profile file comes back, the assignments file and the action
    // files go (in ascending order) after the keys file is restored.
    auto& mouse = open(assigned({{3, 0x6D62}, {5, 0x6D60}}, false));
    UnitOriginals originals = originalsOf(mouse);
    ASSERT_TRUE(originals.keep(original.files.at(profile), "0-100"));
    ASSERT_TRUE(originals.keep(original.files.at(keys), "0-104"));
    CorsairPeripheral::note(originals, {0x6D60, 0x6D61, 0x6D62}, {});
    mouse.forget();
    device->clearRequests();
    ASSERT_TRUE(mouse.restoreOriginal());
    EXPECT_EQ(writtenFiles(), (std::vector<std::uint16_t>{keys, profile, 0x6D61, 0x6D60, 0x6D62}));
    EXPECT_EQ(device->files(), original.files);
    EXPECT_TRUE(CorsairPeripheral::made(originals).empty());

    // With a record of another action, the profile keeps the file holding that record and the
    // key byte of its slot.
    store = std::make_shared<OriginalFiles>(folder.root() / "foreign");
    const Config mixed = assigned({{3, 0x6D60}}, true);
    auto& other = open(mixed);
    originals = originalsOf(other);
    ASSERT_TRUE(originals.keep(original.files.at(profile), "0-100"));
    ASSERT_TRUE(originals.keep(original.files.at(keys), "0-104"));
    CorsairPeripheral::note(originals, {0x6D60, 0x6D61}, {});
    other.forget();
    ASSERT_TRUE(other.restoreOriginal());
    auto expected = mixed.files;
    expected.erase(0x6D60);
    expected[0x6D61] =
        BragiProfile::assignments(v1.empty(), 4, v1.assigning(0x0150, mute, 4, std::nullopt));
    expected[keys] = original.files.at(keys);
    expected[keys][6] = 0x00;
    EXPECT_EQ(device->files(), expected);
    EXPECT_EQ(CorsairPeripheral::made(originals), std::set<std::uint16_t>{0x6D61});
}

// Two profiles share a lights file and its effect: each is kept under both profiles' names and
// restored once.
TEST_F(CorsairRestoreTest, FilesTheProfilesShareAreRestoredOnce) {
    Config original = nightsword(2);
    original.files[factoryFile(1)] =
        BragiProfile::linking(factoryFile(0, 2), 12, original.files.at(factoryFile(1)));
    original.files.erase(factoryFile(1, 2));
    original.files.erase(factoryFile(1, 3));
    Config changed = original;
    changed.files[factoryFile(0, 3)] =
        CorsairFactoryFiles::effectFile(LightEffect(LightEffect::Kind::fixed, {{0, 0, 0xFF}}));
    ASSERT_NE(changed.files.at(factoryFile(0, 3)), original.files.at(factoryFile(0, 3)));
    auto& mouse = open(changed);
    UnitOriginals originals = originalsOf(mouse);
    for (const char* slot : {"0", "1"})
        for (const std::uint16_t id : {factoryFile(0, 2), factoryFile(0, 3)})
            ASSERT_TRUE(originals.keep(original.files.at(id), fmt::format("{}-{:x}", slot, id)));
    mouse.forget();

    const auto changes = plan(mouse);
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                            [&](const auto& change) { return change.id == factoryFile(0, 3); }),
              1);
    EXPECT_EQ(mouse.canRestore(), true);
    ASSERT_TRUE(mouse.restoreOriginal());
    EXPECT_EQ(device->files(), original.files);
}

// A later edit replaced the first profile's own effect file with another one and removed it:
// the restore brings it back before the lights name it again, then removes the other one.
TEST_F(CorsairRestoreTest, AnEffectFileRemovedSinceComesBack) {
    Config original = nightsword(1);
    const std::uint16_t lightsFile = factoryFile(0, 2);
    const auto relinked = [&](Bytes lights, std::uint16_t effect) {
        FileBytes::putU16(lights, BragiProfile::effectOffsets(lights).at(0), effect);
        return lights;
    };
    original.files[lightsFile] = relinked(original.files.at(lightsFile), 0x6D70);
    original.files[0x6D70] = original.files.at(factoryFile(0, 3));
    original.files.erase(factoryFile(0, 3));
    Config replaced = original;
    replaced.files.erase(0x6D70);
    replaced.files[0x6D71] =
        CorsairFactoryFiles::effectFile(LightEffect(LightEffect::Kind::fixed, {{0, 0, 0xFF}}));
    replaced.files[lightsFile] = relinked(original.files.at(lightsFile), 0x6D71);
    auto& mouse = open(replaced);
    keepOriginals(
        mouse, {{lightsFile, original.files.at(lightsFile)}, {0x6D70, original.files.at(0x6D70)}});
    mouse.forget();
    EXPECT_EQ(mouse.canRestore(), true);
    device->clearRequests();
    ASSERT_TRUE(mouse.restoreOriginal());
    EXPECT_EQ(writtenFiles(), (std::vector<std::uint16_t>{0x6D70, lightsFile, 0x6D71}));
    EXPECT_EQ(device->files(), original.files);
}

// The properties file's original is sound and would come first; the lights file's is not.
TEST_F(CorsairRestoreTest, AKeptOriginalThatIsNotSoundIsNeverWritten) {
    auto& mouse = open(nightsword());
    Bytes properties = device->files().at(factoryFile(0, 1));
    properties.back() ^= 0x01;
    keepOriginals(mouse,
                  {{factoryFile(0, 1), properties}, {factoryFile(0, 2), Bytes{0x01, 0x02, 0x03}}});
    mouse.forget();
    EXPECT_EQ(mouse.canRestore(), true);
    device->clearRequests();
    EXPECT_EQ(mouse.restoreOriginal(), fail(PeripheralError::invalidValue));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), nightsword().files);
}

// Forty-five keys of the CLIPPER remapped, each through an action file of its own: the restore
// reads more files than one bounded transaction may before its first write, and still puts every
// file back byte for byte; a power cut at any of its steps is recovered.
TEST_F(CorsairRestoreTest, ARestoreAfterFortyFiveRemappedKeys) {
    constexpr std::size_t remappedKeys = 45;
    const Config factory = CorsairPresets::clipperKeyboard();
    const auto remapped = folder.root() / "remapped";
    store = std::make_shared<OriginalFiles>(remapped);
    auto& keyboard = open(factory);
    auto layout = keyboard.inputLayout();
    ASSERT_TRUE(layout && *layout);
    const InputAction letterB = InputAction::key(0, 0x05);
    for (const int slot : (*layout)->slots()) {
        if (CorsairPeripheral::made(originalsOf(keyboard)).size() == remappedKeys) break;
        if ((*layout)->isLocked(slot, 1)) continue;
        ASSERT_TRUE(keyboard.setInput({slot, letterB}, 1)) << slot;
    }
    ASSERT_EQ(CorsairPeripheral::made(originalsOf(keyboard)).size(), remappedKeys);
    Config changed = factory;
    changed.files = device->files();

    sweepRestore("restore of many keys", changed, remapped, std::nullopt);

    store = std::make_shared<OriginalFiles>(remapped);
    auto& again = open(changed);
    ASSERT_TRUE(again.restoreOriginal());
    EXPECT_EQ(device->files(), factory.files);
    EXPECT_TRUE(CorsairPeripheral::made(originalsOf(again)).empty());
    EXPECT_EQ(again.canRestore(), false);
}

// A CLIPPER with five profiles and every free key of each remapped, each key through an action
// file of its own: putting its originals back takes more files than one bounded transaction
// holds. The restore still writes them as one transaction and puts every factory file back byte
// for byte; a power cut at any of a spread of its steps is recovered to the files before it.
TEST_F(CorsairRestoreTest, ARestoreOfFiveProfilesWithEveryKeyRemapped) {
    constexpr int profiles = 5;
    const Config factory = CorsairPresets::clipperKeyboard(profiles);
    const auto remapped = folder.root() / "five remapped";
    store = std::make_shared<OriginalFiles>(remapped);
    auto& keyboard = open(factory);
    const InputAction letterB = InputAction::key(0, 0x05);
    for (int set = profiles; set >= 1; --set) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(keyboard.activateProfile(set));
        auto layout = keyboard.inputLayout();
        ASSERT_TRUE(layout && *layout);
        for (const int slot : (*layout)->slots()) {
            if ((*layout)->isLocked(slot, set)) continue;
            ASSERT_TRUE(keyboard.setInput({slot, letterB}, set)) << slot;
        }
    }
    const std::size_t made = CorsairPeripheral::made(originalsOf(keyboard)).size();
    ASSERT_GT(made, PersistentStore::maximumSteps) << "more files of its own than one bound holds";
    Config changed = factory;
    changed.files = device->files();

    sweepRestore("restore of five profiles", changed, remapped, 6);

    store = std::make_shared<OriginalFiles>(remapped);
    auto& again = open(changed);
    device->clearRequests();
    ASSERT_TRUE(again.restoreOriginal());
    EXPECT_GT(writtenFiles().size(), PersistentStore::maximumSteps);
    EXPECT_EQ(device->files(), factory.files);
    EXPECT_EQ(device->property(0, activeProfileProperty), 0U);
    EXPECT_TRUE(CorsairPeripheral::made(originalsOf(again)).empty());
    EXPECT_EQ(again.canRestore(), false);
}

// A write cut as its last file write was taken, before its journal went: a unit with a serial
// rolls it back, one whose serial is filler completes it. Either way it ends as the whole write
// or as before it, the profile it runs included; then a restore puts every file back as the
// unit came and offers no other. Cases: an assignment that adds an assignments file and an
// action file to a profile that had none, and the restore of a replaced profile that was active.
TEST_F(CorsairRestoreTest, AWriteRecoveredAtItsLastFileIsRestoredWhole) {
    struct Case {
        const char* name;
        std::function<Config()> config;
        CorsairCutUnit::Prepare prepare;
        CorsairCutUnit::Edit edit;
    };
    const Config own = withOwnProfile();
    const std::vector<Case> cases{
        {"an assignment added", [] { return CorsairPresets::unassignedClipper(); }, nullptr,
         [](CorsairPeripheral& keyboard) {
             return keyboard.setInput({4, InputAction::key(0, 0x05)}, 1);
         }},
        {"a restore of a replaced profile", [own] { return own; }, replaceOwnProfile,
         [](CorsairPeripheral& mouse) { return mouse.restoreOriginal(); }},
    };
    int units = 0;
    for (const Case& c : cases) {
        for (const bool isShared : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", c.name, isShared ? "without a serial" : "with one"));
            const auto make = [&] {
                Config config = c.config();
                if (isShared) config = CorsairCutUnit::withoutSerial(std::move(config));
                return std::make_unique<CorsairCutUnit>(std::move(config), c.prepare, c.edit,
                                                        folder.root() / std::to_string(++units));
            };
            const auto whole = make();
            const std::optional<Bytes> ranBefore = whole->running();
            const std::size_t start = whole->reports();
            ASSERT_TRUE(whole->operate());
            const std::size_t total = whole->reports() - start;
            const std::vector<Bytes> after = whole->memory();
            const std::optional<Bytes> ranAfter = whole->running();

            // The last cut that leaves the journal pending: every file written, none answered.
            std::unique_ptr<CorsairCutUnit> unit;
            for (std::size_t cut = total; cut > 0 && !unit; --cut) {
                auto tried = make();
                tried->cutPowerAfter(cut);
                (void)tried->operate();
                tried->reopen();
                const auto state = tried->journalState();
                if (state && std::holds_alternative<Journal::Pending>(*state))
                    unit = std::move(tried);
            }
            ASSERT_TRUE(unit) << "no cut leaves the journal pending";
            const std::vector<Bytes> before = make()->memory();
            ASSERT_EQ(unit->memory(), after) << "every file was written";

            const auto outcome = unit->recover();
            ASSERT_TRUE(outcome);
            if (isShared) {
                EXPECT_EQ(*outcome, Recovery::completed);
                EXPECT_EQ(unit->memory(), after);
                EXPECT_EQ(unit->running(), ranAfter);
            } else {
                EXPECT_EQ(*outcome, Recovery::rolledBack);
                EXPECT_EQ(unit->memory(), before);
                EXPECT_EQ(unit->running(), ranBefore);
            }
            testing::cutSweep::expectRestoredWhole(*unit);
        }
    }
}

// The mouse and the keyboard on one originals store are two units: probing the mouse keeps
// originals of the mouse only, so the keyboard, as it left the factory, is offered no restore.
TEST_F(CorsairRestoreTest, AProbedMouseMakesNoRestoreOfTheKeyboardBeside) {
    auto& mouse = open(CorsairPresets::model(nightswordProduct, true));
    auto probed = mouse.persistent();
    ASSERT_TRUE(probed);
    ASSERT_FALSE(probed->empty());
    for (const Stored& key : *probed)
        (void)mouse.rewrite(key);
    ASSERT_FALSE(std::filesystem::is_empty(store->directory)) << "the probe kept originals";

    auto& keyboard = open(CorsairPresets::clipperKeyboard());
    EXPECT_EQ(keyboard.canRestore(), false);
}

}  // namespace cobaltine::corsair
