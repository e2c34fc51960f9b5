/*
 * Tests how CorsairPeripheral loads, caches and compares the profile files stored on a device,
 * with BragiEmulator standing in for the hardware. The fixture's open() ties an emulator, a
 * peripheral and one fake clock together; tests then alter properties, files or faults on the
 * emulator and check what the peripheral reports. The emulator's request log shows whether a
 * reading came from the device or from the cache, so tests clear it just before the step they
 * measure. forget() drops cached results, while beginPass() and endPass() enclose a reading that
 * loads each file once. The tests at the end cover the region names under which original files are
 * kept.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/TemporaryFolder.h"
#include "peripherals/files/OriginalFiles.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

namespace {

constexpr std::uint16_t storedVendorProperty = 0x0011;
constexpr std::uint16_t storedActiveProperty = 0x006E;
constexpr std::uint8_t fileOpenOrder = 0x0D;
// Refusing a file opening with this status means that file access is not supported, which is
// remembered as "no profile". Status 1, used in other tests, is a plain failure and is not
// remembered.
constexpr std::uint8_t unknownStatus = 5;

}  // namespace

class CorsairStoredProfileTest : public ::testing::Test {
  protected:
    using Config = BragiEmulator::Config;

    // A wired model with `profiles` factory profiles, the one at `active` in use.
    static Config storedConfig(int product = 0x2B1C, int profiles = 3, int active = 0,
                               std::string serial = "SER1") {
        // The base is the 0x2B1C preset whatever product is asked for; only the product id in
        // property 0x0012 and the factory files follow the arguments. A test for another product
        // must therefore remove preset properties that would sway its result. The active position
        // counts from 0.
        auto config = CorsairPresets::model(0x2B1C, true);
        config.peripheral[0x0012] = static_cast<std::uint32_t>(product);
        config.peripheral[storedActiveProperty] = static_cast<std::uint32_t>(active);
        config.files = CorsairFactoryFiles::files(product, profiles, serial);
        return config;
    }

    // Replaces both the emulator and the peripheral, so a reference returned by an earlier call
    // dangles after the next one. Faults and property changes made on the old emulator are gone
    // too, which is why tests set them after opening. The temporary folder stays the same for the
    // whole test.
    CorsairPeripheral& open(Config config, bool withStore = true, std::string unit = "UNIT1") {
        device = std::make_shared<BragiEmulator>(std::move(config));
        // The emulator's elapsed time and the peripheral's waits advance the same fake clock, so
        // no real time passes and both agree on the time. The lambdas hold their own shared
        // pointer to the clock rather than the fixture.
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        peripheral = std::make_unique<CorsairPeripheral>(
            device, 64, "CORSAIR Mouse", false, true,
            withStore ? std::make_shared<OriginalFiles>(folder.store()) : nullptr,
            std::move(unit), [clock = clock](Seconds span) { clock->advance(span); }, clock);
        return *peripheral;
    }

    // Looks at the log since the last clearRequests(), so a caller that wants to judge a single
    // reading has to clear the log right before it.
    [[nodiscard]] bool readFiles() const {
        for (const auto& request : device->requests())
            if (request.order == fileOpenOrder) return true;
        return false;
    }

    // Declared first and so destroyed last: the folder outlives the peripheral, whose store of
    // originals lives in it.
    testing::TemporaryFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<BragiEmulator> device;
    std::unique_ptr<CorsairPeripheral> peripheral;
};

TEST_F(CorsairStoredProfileTest, TheProfileIsReadOnceAndReloadedAfterASwitchOnTheDevice) {
    auto& mouse = open(storedConfig(0x2B1C, 3, 1));
    auto stored = mouse.storedProfile();
    ASSERT_TRUE(stored.has_value()) << toText(stored.error());
    ASSERT_TRUE(stored->has_value());
    EXPECT_EQ((*stored)->index, 1);
    EXPECT_EQ((*stored)->files, (std::vector<std::uint16_t>{0x0100, 0x0110, 0x0120}));
    EXPECT_EQ((*stored)->serial.known, "SER1");
    ASSERT_TRUE((*stored)->stages().has_value());
    EXPECT_EQ((*stored)->stages()->values, (std::vector<int>{800, 1600, 3200, 6400, 12800}));

    // From here the log holds just the second reading. It must give an equal result without
    // opening a file; the active position may still be asked for, since that is how a switch is
    // noticed.
    device->clearRequests();
    EXPECT_EQ(mouse.storedProfile(), stored);
    EXPECT_FALSE(readFiles());

    // Switched on the device: the next reading sees the other position and reloads.
    device->setProperty(0, storedActiveProperty, 2);
    auto switched = mouse.storedProfile();
    ASSERT_TRUE(switched.has_value());
    ASSERT_TRUE(switched->has_value());
    EXPECT_EQ((*switched)->index, 2);
    EXPECT_TRUE(readFiles());
}

// A reading the user picks profiles on all along loads each profile it finds running, yet reads
// each file once: the list, the profiles' files and the serial its first load read are taken as
// read by the next loads. The next reading reads them afresh and shows another writer's change.
TEST_F(CorsairStoredProfileTest, AReadingPickedOnAllAlongReadsEachFileOnce) {
    auto& mouse = open(storedConfig(0x2B1C, 3, 0));
    // Counts file openings by id. The id sits in payload bytes 1 and 2, low byte first: 0x10 and
    // 0x01 give 0x0110. Shorter payloads are skipped because they cannot hold an id.
    const auto openings = [this] {
        std::map<std::uint16_t, int> opened;
        for (const auto& request : device->requests())
            if (request.order == fileOpenOrder && request.payload.size() >= 3)
                ++opened[static_cast<std::uint16_t>(request.payload[1] | request.payload[2] << 8)];
        return opened;
    };
    device->clearRequests();
    mouse.beginPass();
    std::vector<BragiProfile> shown;
    for (int pick = 0; pick < 4; ++pick) {
        // The first round shows the profile already active; the three presses then lead to 1, 2
        // and back to 0. The wrap-around matters, as it loads profile 0 a second time within the
        // same pass.
        if (pick > 0) device->pressProfileButton();
        auto stored = mouse.storedProfile();
        ASSERT_TRUE(stored.has_value()) << toText(stored.error());
        ASSERT_TRUE(stored->has_value());
        EXPECT_EQ((*stored)->index, pick % 3);
        shown.push_back(**stored);
    }
    mouse.endPass();
    for (const auto& [file, times] : openings())
        EXPECT_EQ(times, 1) << "file " << std::hex << file;

    // Each profile as a device object of its own loads it from the device.
    CorsairPeripheral fresh(
        device, 64, "CORSAIR Mouse", false, true, nullptr, "UNIT1",
        [clock = clock](Seconds span) { clock->advance(span); }, clock);
    // The last press above left profile 0 active, so these presses reach 1, 2 and 0, matching
    // shown[1] to shown[3]. forget() before each reading makes the values come from the device,
    // which checks that what the pass showed from cached files equals a separate load.
    for (int pick = 1; pick <= 3; ++pick) {
        device->pressProfileButton();
        fresh.forget();
        EXPECT_EQ(fresh.storedProfile().value_or(std::nullopt), shown.at(pick)) << pick;
    }

    // Another writer renames the unit: the next reading reads the serial again and shows it.
    auto renamed = fresh.link().files<bool>([](BragiLink::Files& files) -> Result<bool> {
        // The write goes through the link of the other peripheral object, so `mouse` is not told
        // of it and can learn the new serial only by reading the file again.
        if (auto replaced = files.replace(CorsairFactoryFiles::serialID,
                                          CorsairFactoryFiles::serialFile("SER2"), false);
            !replaced)
            return fail(replaced.error());
        return true;
    });
    ASSERT_TRUE(renamed) << toText(renamed.error());
    device->clearRequests();
    mouse.beginPass();
    const auto again = mouse.storedProfile();
    mouse.endPass();
    ASSERT_TRUE(again.has_value() && again->has_value());
    EXPECT_EQ((*again)->serial.known, "SER2");
    // A file that was not opened counts as 0 here, because operator[] inserts a zero, so the check
    // demands exactly one opening of the list in the new pass.
    EXPECT_EQ(openings()[CorsairFactoryFiles::listFile], 1);
}

// Having no profile is a successful result with an empty optional, not an error, and it is cached
// like a found profile. Both causes must hold until forget(), even when the device could answer by
// then.
TEST_F(CorsairStoredProfileTest, NoProfileLastsUntilForget) {
    struct Case {
        const char* what;
        std::function<void(Config&)> setUp;
    };
    const std::vector<Case> cases{
        {"no active position", [](Config& config) { config.peripheral.erase(storedActiveProperty); }},
        {"file access not supported",
         [](Config&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = storedConfig();
        c.setUp(config);
        auto& mouse = open(config);
        // A refusal is a fault of the emulator rather than part of its configuration, so it can be
        // set only once open() has created the device.
        const bool refusesFiles = std::string(c.what) == "file access not supported";
        if (refusesFiles)
            device->setFaults({.orders = {{fileOpenOrder, {.status = unknownStatus}}}});
        auto none = mouse.storedProfile();
        ASSERT_TRUE(none.has_value()) << toText(none.error());
        EXPECT_FALSE(none->has_value());
        EXPECT_FALSE(mouse.copies().value_or(std::nullopt).has_value());
        EXPECT_FALSE(mouse.unitOriginals(0x2B1C).has_value());

        // Even once the device answers, nothing is read until forget.
        device->setFaults({});
        // Restores the position that the first case erased; in the second case it was 0 already.
        // After this both cases could load a profile, so the empty result below can come only from
        // the cache.
        device->setProperty(0, storedActiveProperty, 0);
        device->clearRequests();
        EXPECT_FALSE(mouse.storedProfile().value_or(std::nullopt).has_value());
        EXPECT_FALSE(readFiles());
        mouse.forget();
        auto found = mouse.storedProfile();
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(found->has_value());
    }
}

// The counterpart to the unsupported case: an opening that fails with status 1 is reported as an
// error and nothing is remembered, so the next reading succeeds without forget().
TEST_F(CorsairStoredProfileTest, AFailedLoadPassesAndLeavesTheCache) {
    auto& mouse = open(storedConfig());
    device->setFaults({.orders = {{fileOpenOrder, {.status = 1}}}});
    EXPECT_EQ(mouse.storedProfile(), fail(PeripheralError::failure));
    device->setFaults({});
    auto found = mouse.storedProfile();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->has_value());
}

TEST_F(CorsairStoredProfileTest, SlotLimits) {
    struct Case {
        const char* what;
        int product;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> answers;
        int slots;
    };
    // A product with a row in the model table takes its limit from there. 0x2B99 has none, so
    // properties 0x0041 and 0x0045 are probed: if either answers, the limit is 255, otherwise 32.
    // An answer of 0 counts as well, as the winLock case shows, so presence decides and not the
    // value.
    const std::vector<Case> cases{
        {"mouse row", 0x2B1C, {}, 32},
        {"keyboard row", 0x2B31, {}, 255},
        {"no row, layout", 0x2B99, {{0x0041, 1}}, 255},
        {"no row, winLock", 0x2B99, {{0x0045, 0}}, 255},
        {"no row, neither", 0x2B99, {}, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto config = storedConfig(c.product);
        // Both probed properties are removed first, as the base preset may carry them; then only
        // the answers of the case decide.
        config.peripheral.erase(0x0041);
        config.peripheral.erase(0x0045);
        for (const auto& [id, value] : c.answers)
            config.peripheral[id] = value;
        EXPECT_EQ(open(config).slotLimit(), c.slots);
    }
    // A refused probe fails; so does a peripheral that does not answer.
    auto config = storedConfig(0x2B99);
    open(config);
    // An absent property leads to the limit 32, but a probe refused with status 1 must surface as
    // an error instead of being taken for absence.
    device->setFaults({.properties = {{0x0041, {.status = 1}}}});
    EXPECT_EQ(peripheral->slotLimit(), fail(PeripheralError::failure));
}

TEST_F(CorsairStoredProfileTest, ProfileStates) {
    struct Case {
        const char* what;
        int product;
        int profiles;
        int active;
        bool otherHost;
        bool withStore;
        ProfileState state;
    };
    // Builds an expected state from its lists. Positions here count from 1, while the configured
    // active position counts from 0, so active 1 in a case appears as 2 in its row.
    const auto row = [](int active, std::vector<int> stored, std::vector<int> slots,
                        std::vector<int> selectable, std::vector<int> creatable,
                        std::vector<int> deletable) {
        ProfileState state;
        state.active = active;
        state.stored = std::move(stored);
        state.slots = std::move(slots);
        state.selectable = std::move(selectable);
        state.creatable = std::move(creatable);
        state.deletable = std::move(deletable);
        state.confirmsActivation = true;
        return state;
    };
    // With three of five slots stored, only slot 4, the next free one, can be created, and only 3,
    // the last stored, can be deleted, unless it is active. Without a store of originals neither
    // is offered, though selecting still works. Host control by another program empties all three
    // lists of actions.
    const std::vector<Case> cases{
        {"five slots, three stored", 0x2B1C, 3, 1, false, true,
         row(2, {1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2, 3}, {4}, {3})},
        {"the last one active", 0x2B1C, 3, 2, false, true,
         row(3, {1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2, 3}, {4}, {})},
        {"three slots, three stored", 0x2B22, 3, 0, false, true,
         row(1, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {}, {3})},
        {"no originals store", 0x2B1C, 3, 0, false, false,
         row(1, {1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2, 3}, {}, {})},
        {"under host control", 0x2B1C, 3, 1, true, true,
         row(2, {1, 2, 3}, {1, 2, 3, 4, 5}, {}, {}, {})},
        {"no profile count", 0x2B31, 2, 1, false, true,
         ProfileState::derive(2, {1, 2}, std::nullopt, false, false, true, std::nullopt)},
        {"no profile count, host control", 0x2B31, 2, 1, true, true,
         ProfileState::derive(2, {2}, std::nullopt, false, false, true, std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& device_ = open(storedConfig(c.product, c.profiles, c.active), c.withStore);
        // The profile is read in device mode; then another program takes host control.
        ASSERT_TRUE(device_.storedProfile().has_value());
        // Set after the first reading on purpose: that reading needs device mode, and the state is
        // then derived with the profile already loaded.
        if (c.otherHost) device->setFaults({.otherHost = true});
        auto state = device_.profileState();
        ASSERT_TRUE(state.has_value()) << toText(state.error());
        ASSERT_TRUE(state->has_value());
        EXPECT_EQ(**state, c.state);
    }
    EXPECT_FALSE(ProfileState::derive(2, {1, 2}, std::nullopt, false, false, true, std::nullopt)
                     .isLimitKnown);

    // No product id: only the active profile, without reading the mode.
    auto other = storedConfig(0x2B1C, 3, 1);
    // Property 0x0012 still holds 0x2B1C, but with a vendor other than 0x1B1C it is not taken as a
    // product id. The state shrinks to the active profile, position 1 shown as 2, and no copies
    // are offered.
    other.peripheral[storedVendorProperty] = 0x046D;
    auto state = open(other).profileState();
    ASSERT_TRUE(state.has_value());
    ASSERT_TRUE(state->has_value());
    EXPECT_EQ((*state)->stored, std::vector<int>{2});
    EXPECT_EQ((*state)->selectable, std::vector<int>{2});
    EXPECT_FALSE((*state)->isLimitKnown);
    EXPECT_FALSE(peripheral->copies().value_or(std::nullopt).has_value());
}

TEST_F(CorsairStoredProfileTest, InputsOfOtherProfilesAreReadOnce) {
    auto& mouse = open(storedConfig(0x2B1C, 3, 0));
    auto active = mouse.inputs(0);
    ASSERT_TRUE(active.has_value());
    ASSERT_TRUE(active->has_value());
    // For the active position, inputs() must agree with the inputs of the loaded profile.
    EXPECT_EQ(**active, mouse.storedProfile().value()->inputs);
    device->clearRequests();
    // Index 2 is the third profile, not the active one, so its files have to be opened on the
    // first request. The repeat below must be answered from the cache.
    auto second = mouse.inputs(2);
    ASSERT_TRUE(second.has_value()) << toText(second.error());
    EXPECT_TRUE(second->has_value());
    EXPECT_TRUE(readFiles());
    device->clearRequests();
    auto again = mouse.inputs(2);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *second);
    EXPECT_FALSE(readFiles());
    // The nearest positions outside the valid range 0 to 2. They give an empty optional, not an
    // error.
    for (const int outside : {-1, 3}) {
        auto none = mouse.inputs(outside);
        ASSERT_TRUE(none.has_value());
        EXPECT_FALSE(none->has_value());
    }
}

TEST_F(CorsairStoredProfileTest, OwnKeysOfKeyboardModels) {
    auto clipper = open(storedConfig(0x2B31)).ownKeys();
    ASSERT_TRUE(clipper.has_value()) << toText(clipper.error());
    ASSERT_TRUE(clipper->has_value());
    // The expected values come from the model table itself, so the test checks that the row is
    // passed on and does not repeat its contents.
    EXPECT_EQ((*clipper)->arrangement,
              CorsairPeripheral::models().at(0x2B31).keys->value);
    EXPECT_EQ((*clipper)->format, CorsairPeripheral::models().at(0x2B31).remaps->value);
    auto mouse = open(storedConfig(0x2B1C)).ownKeys();
    ASSERT_TRUE(mouse.has_value());
    EXPECT_FALSE(mouse->has_value());
}

TEST_F(CorsairStoredProfileTest, CopiesNeedAStoreAVendorAndAUnit) {
    auto& mouse = open(storedConfig(0x2B1C, 2, 1));
    auto copies = mouse.copies();
    ASSERT_TRUE(copies.has_value()) << toText(copies.error());
    ASSERT_TRUE(copies->has_value());
    EXPECT_EQ((*copies)->product, 0x2B1C);
    EXPECT_EQ((*copies)->stored.index, 1);
    // The unit is keyed by the serial "SER1" read from the device, even though open() also passed
    // the unit text "UNIT1".
    EXPECT_EQ((*copies)->originals.unit(), UnitKey(0x1B1C, 0x2B1C, "SER1"));
    EXPECT_FALSE(open(storedConfig(), false).copies().value_or(std::nullopt).has_value());
    // Without serial and unit text there is no unit to keep copies under.
    EXPECT_FALSE(
        open(storedConfig(0x2B1C, 2, 1, ""), true, "").copies().value_or(std::nullopt).has_value());
}

TEST_F(CorsairStoredProfileTest, KeptValuesComeFromHostControlOnTheClassicPreset) {
    auto config = CorsairPresets::classic();
    // open() takes the configuration by value, so the same preset can be opened again further
    // down.
    auto& mouse = open(config);
    using Kept = Result<std::optional<std::uint64_t>>;
    EXPECT_EQ(mouse.kept(Bragi::Property::sleep, 4), Kept{600000});
    EXPECT_EQ(mouse.kept(Bragi::Property::sleepEnabled, 1), Kept{1});
    // A value that is not available is a success holding an empty optional; callers must tell it
    // apart from an error.
    EXPECT_EQ(mouse.kept(Bragi::Property::angle, 2), Kept{std::nullopt});
    // Under another program's host control nothing is read in its place.
    open(config);
    // The same applies to the call without arguments: under foreign host control it succeeds with
    // nothing in it.
    device->setFaults({.otherHost = true});
    EXPECT_EQ(peripheral->kept(Bragi::Property::angle, 2), Kept{std::nullopt});
    auto none = peripheral->kept();
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

TEST_F(CorsairStoredProfileTest, DiffersWhenAFileChangedAgainstItsKeptOriginal) {
    auto& mouse = open(storedConfig(0x2B1C, 2, 0));
    auto copies = mouse.copies();
    ASSERT_TRUE(copies.has_value());
    ASSERT_TRUE(copies->has_value());
    // Both references point into `copies`, which must stay alive and unassigned for the rest of
    // the test. Originals kept through this reference are what later loads of `mouse` compare
    // against.
    UnitOriginals& originals = (*copies)->originals;
    const BragiProfile& stored = (*copies)->stored;
    // With no original kept there is nothing to compare, so a freshly opened device does not
    // differ.
    EXPECT_FALSE(mouse.differs());
    EXPECT_FALSE(CorsairPeripheral::kept(originals, 0x2B1C, stored));

    // The properties file of the second profile, kept as it is: nothing differs.
    const std::uint16_t properties = *stored.parts[1].properties;
    const Bytes before = device->files().at(properties);
    // The region name joins the profile's position in the list and the file id in hex: "1-111" is
    // file 0x0111 of the profile at position 1.
    ASSERT_TRUE(originals.keep(before, "1-111"));
    EXPECT_TRUE(CorsairPeripheral::kept(originals, 0x2B1C, stored));
    // The comparison is made when a profile is loaded. Without forget() the reading would come
    // from the cache and differs() would not take the newly kept original into account.
    mouse.forget();
    ASSERT_TRUE(mouse.storedProfile().has_value());
    EXPECT_FALSE(mouse.differs());

    // The file changes on the device: the next load sees the difference.
    Bytes after = before;
    // Flipping one bit of the last byte keeps the length equal, so the difference has to be found
    // in the content.
    after.back() ^= 0x01;
    ASSERT_TRUE(mouse.link()
                    .files<bool>([&](BragiLink::Files& files) -> Result<bool> {
                        auto written = files.replace(properties, after, false);
                        if (!written) return fail(written.error());
                        return true;
                    })
                    .has_value());
    mouse.forget();
    ASSERT_TRUE(mouse.storedProfile().has_value());
    EXPECT_TRUE(mouse.differs());

    // The read used by the load answers the same.
    const BragiProfile::Read read = [&](std::uint16_t id) -> Result<Bytes> {
        // Takes a copy of the emulator's files so that the iterator stays valid, and returns empty
        // bytes for an unknown id instead of an error.
        const auto files = device->files();
        const auto found = files.find(id);
        return found == files.end() ? Bytes{} : found->second;
    };
    EXPECT_EQ(CorsairPeripheral::changed(originals, 0x2B1C, stored, read), true);
    // A list kept as it stands does not differ; one kept otherwise does.
    const auto list = device->files().at(BragiProfile::listFile);
    ASSERT_TRUE(originals.keep(list, "0-f"));
    // An empty profile names no files of its own, so the true answer rests on the kept list alone.
    EXPECT_TRUE(CorsairPeripheral::kept(originals, 0x2B1C, BragiProfile{}));
}

TEST_F(CorsairStoredProfileTest, ARemovedFileDiffersFromItsOriginal) {
    auto& mouse = open(storedConfig(0x2B1C, 1, 0));
    auto copies = mouse.copies();
    ASSERT_TRUE(copies.has_value() && copies->has_value());
    UnitOriginals& originals = (*copies)->originals;
    // Keeps a list unlike the one on the device, so changed() answers true before any profile file
    // has a kept original.
    ASSERT_TRUE(originals.keep(Bytes{0, 0, 1, 0, 0x99, 0x99}, "0-f"));
    // A local copy that can be edited and emptied without touching the device. The reader below
    // captures it by reference, so later edits show in the next call.
    std::map<std::uint16_t, Bytes> files = device->files();
    const BragiProfile::Read read = [&](std::uint16_t id) -> Result<Bytes> {
        const auto found = files.find(id);
        return found == files.end() ? Bytes{} : found->second;
    };
    EXPECT_EQ(CorsairPeripheral::changed(originals, 0x2B1C, (*copies)->stored, read), true);
    // The list as kept: nothing differs, until a file with a kept original is gone.
    files[BragiProfile::listFile] = Bytes{0, 0, 1, 0, 0x99, 0x99};
    EXPECT_EQ(CorsairPeripheral::changed(originals, 0x2B1C, (*copies)->stored, read), false);
    const std::uint16_t properties = *(*copies)->stored.parts[0].properties;
    // The kept list lacks this profile, so its files go by the profile file's id.
    ASSERT_TRUE(originals.keep(files.at(properties), "n256-101"));
    EXPECT_EQ(CorsairPeripheral::changed(originals, 0x2B1C, (*copies)->stored, read), false);
    // The reader now returns empty bytes for this id, which no longer match the kept original, so
    // a removed file counts as changed.
    files.erase(properties);
    EXPECT_EQ(CorsairPeripheral::changed(originals, 0x2B1C, (*copies)->stored, read), true);
}

TEST(CorsairRegions, FileIdsFromRegionNames) {
    // The prefix does not matter and may be missing, hex digits may be in either case, and surplus
    // dashes are tolerated. Refused are names without a hex part, signs such as "+f", and values
    // beyond 16 bits: "0-10000" would be 0x10000, one more than fits.
    const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases{
        {"0-1a2b", 0x1A2B}, {"n256-1a2b", 0x1A2B}, {"file-1a2b", 0x1A2B}, {"1a2b", 0x1A2B},
        {"0-f", 0x000F},    {"3--1A2B-", 0x1A2B},  {"file-", std::nullopt},
        {"", std::nullopt}, {"0-10000", std::nullopt}, {"0-xyz", std::nullopt},
        {"0-+f", std::nullopt},
    };
    for (const auto& [region, id] : cases)
        EXPECT_EQ(CorsairPeripheral::file(region), id) << region;
}

TEST(CorsairRegions, NamesFollowTheKeptList) {
    testing::TemporaryFolder folder;
    UnitOriginals originals(std::make_shared<OriginalFiles>(folder.store()), "bragi",
                            UnitKey(0x1B1C, 0x2B1C, "S"));
    BragiProfile stored;
    stored.files = {0x0100, 0x0110, 0x0120};
    // No kept list: the current position.
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 2, stored)(0x0121), "2-121");
    // The list file belongs to no profile, so it is named "0-f" whatever position is passed in,
    // here 2.
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 2, stored)(0x000F), "0-f");
    // Position 7 lies beyond the three stored files; without a kept list it goes into the name
    // unchecked.
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 7, stored)(0x6D60), "7-6d60");
    // A kept list [0x0110, 0x0100]: positions there; a profile it lacks gets the n form.
    ASSERT_TRUE(originals.keep(BragiProfile::profileList(Bytes{0, 0}, {0x0110, 0x0100}), "0-f"));
    // Positions are translated through the profile's file id: position 0 is 0x0100, which stands
    // at 1 in the kept list, and position 1 is 0x0110, which stands at 0. Names thus stay tied to
    // the kept list even when the current order differs.
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 0, stored)(0x0101), "1-101");
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 1, stored)(0x0110), "0-110");
    // Position 2 is 0x0120, which the kept list lacks, so its decimal value 288 goes into the
    // name. Position 5 has no stored file at all and falls back to 0.
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 2, stored)(0x0121), "n288-121");
    EXPECT_EQ(CorsairPeripheral::namer(originals, 0x2B1C, 5, stored)(0x0121), "n0-121");
    // Each form of name must be readable by file(), or a kept original could not be matched to its
    // file again.
    for (const char* region : {"1-101", "n288-121", "0-f"})
        EXPECT_TRUE(CorsairPeripheral::file(region).has_value());
}

}  // namespace cobaltine::corsair
