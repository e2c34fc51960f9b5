/*
 * Checks reading, activating, creating and deleting a Corsair mouse's stored profiles against an
 * emulated device. Tests build a Config of device files, open it through the fixture, clear the
 * request log, make an edit and compare the returned status, the order of written files and the
 * files left on the device. Profile numbers given to the mouse start at 1, while the device keeps
 * the active one as a position from 0. The fixture's store has to be set before open(), and
 * peripheral is the object opened last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorsairProfileFixture.h"
#include "corsair_device/files/BragiAssignmentFormat.h"
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair {

class CorsairProfilesTest : public CorsairProfileFixture {
  protected:
    // An empty error stands for success, so one table column covers both outcomes. GoogleTest
    // evaluates the streamed text on failure alone, so error() is not read from a successful
    // status.
    static void expectStatus(const Status& status, std::optional<PeripheralError> error) {
        if (error) {
            EXPECT_EQ(status, fail(*error));
        } else {
            EXPECT_TRUE(status) << toText(status.error());
        }
    }
};

TEST_F(CorsairProfilesTest, ActivationWritesOnlyAnotherSelectableProfile) {
    // The second profile's assignments give the left button another action.
    Config leftTaken = nightsword();
    const BragiProfile::AssignmentFormat v1(BragiProfile::AssignmentFormat::Version::v1);
    const InputAction cycle = InputAction::device(DeviceAction::dpiCycle);
    // Slot 0 is the left button. Its record now goes through the second profile's own action file,
    // factoryFile(1, 6), which leaves that profile without a left click.
    leftTaken.files[factoryFile(1, 5)] =
        BragiProfile::assignments(leftTaken.files.at(factoryFile(1, 5)), 0,
                                  v1.assigning(factoryFile(1, 6), cycle, 0, std::nullopt));
    struct Case {
        const char* what;
        Config config;
        int profile;
        bool otherHost;
        std::optional<PeripheralError> error;
        std::uint32_t active;  // the device's active position afterwards
    };
    const std::vector<Case> cases{
        {"the active one", nightsword(), 1, false, std::nullopt, 0},
        {"another one", nightsword(), 3, false, std::nullopt, 2},
        {"beyond the list", nightsword(), 4, false, PeripheralError::invalidValue, 0},
        {"under host control", nightsword(), 2, true, PeripheralError::invalidValue, 0},
        {"one without a left click", leftTaken, 2, false, PeripheralError::notSupported, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& mouse = open(c.config);
        // The state is read while the device still answers normally. The other host takes over
        // afterwards, so the refusal is activateProfile's own and not that of a failed first
        // reading.
        ASSERT_TRUE(mouse.profileState());
        if (c.otherHost) device->setFaults({.otherHost = true});
        device->clearRequests();
        expectStatus(mouse.activateProfile(c.profile), c.error);
        EXPECT_EQ(device->property(0, activeProfileProperty), c.active);
        // Cases start at position 0, so an unchanged position must also mean that no write was
        // sent, not even one storing the same value.
        if (c.active == 0) {
            EXPECT_FALSE(wroteAnything());
        }
    }
    // The switch is read back on the next reading.
    auto state = peripheral->profileState();
    ASSERT_TRUE(state && *state);
    // The mouse still open is that of the last case, whose activation was refused.
    EXPECT_EQ((*state)->active, 1);
    open(nightsword());
    ASSERT_TRUE(peripheral->activateProfile(2));
    state = peripheral->profileState();
    ASSERT_TRUE(state && *state);
    EXPECT_EQ((*state)->active, 2);
}

TEST_F(CorsairProfilesTest, ACreatedProfileCopiesTheActiveOneToFreeIds) {
    Config config = nightsword();
    // A list head of its own, which the new list keeps.
    config.files[BragiProfile::listFile][0] = 0x12;
    config.files[BragiProfile::listFile][1] = 0x34;
    // An own id a profile uses (the second profile's properties) and an own id holding a file.
    config.files[0x6D61] = config.files.at(factoryFile(1, 1));
    config.files.erase(factoryFile(1, 1));
    // linking() puts an id into a profile file at a byte offset, and offset 8 holds the properties
    // id. With 0x6D61 and 0x6D63 taken, creation has to step over both and use 0x6D60, 0x6D62,
    // 0x6D64 and onwards.
    config.files[factoryFile(1)] =
        BragiProfile::linking(0x6D61, 8, config.files.at(factoryFile(1)));
    config.files[0x6D63] = Bytes{0x01};
    auto& mouse = open(config);
    const auto before = device->files();
    device->clearRequests();
    ASSERT_TRUE(mouse.createProfile(4));
    const auto after = device->files();

    // Properties, keys, effect, lights, action, assignments, then the profile file, each written
    // before the list names the profile.
    const std::vector<std::uint16_t> fresh{0x6D60, 0x6D62, 0x6D64, 0x6D65, 0x6D66, 0x6D67, 0x6D68};
    std::vector<std::uint16_t> order = fresh;
    // The list comes last, so a creation broken off earlier leaves unlisted files rather than a
    // listed profile with parts missing.
    order.push_back(BragiProfile::listFile);
    EXPECT_EQ(writtenFiles(), order);
    EXPECT_EQ(after.size(), before.size() + fresh.size());
    for (const auto& [id, bytes] : before)
        if (id != BragiProfile::listFile) {
            EXPECT_EQ(after.at(id), bytes) << id;
        }
    // After the two kept head bytes comes the count, low byte first, then one id per profile: 00
    // 01 is 0x0100 and 68 6D is the new file 0x6D68.
    EXPECT_EQ(after.at(BragiProfile::listFile),
              (Bytes{0x12, 0x34, 4, 0, 0x00, 0x01, 0x10, 0x01, 0x20, 0x01, 0x68, 0x6D}));

    // Each copy refers to the copies, never to the source's files.
    const Bytes& profile = after.at(0x6D68);
    EXPECT_EQ(BragiProfile::name(profile), "Profile 4");
    // The expected copy is the source renamed, with four ids replaced: assignments at 6,
    // properties at 8, lights at 12 and keys at 14. Comparing whole files also catches a change to
    // another byte.
    Bytes expected = *BragiProfile::renaming(before.at(factoryFile(0)), "Profile 4");
    for (const auto& [offset, id] : std::vector<std::pair<std::size_t, std::uint16_t>>{
             {6, 0x6D67}, {8, 0x6D60}, {12, 0x6D65}, {14, 0x6D62}})
        expected = BragiProfile::linking(id, offset, expected);
    EXPECT_EQ(profile, expected);
    EXPECT_EQ(BragiProfile::effectFiles(after.at(0x6D65)), std::vector<std::uint16_t>{0x6D64});
    EXPECT_EQ(BragiProfile::actions(after.at(0x6D67)), std::vector<std::uint16_t>{0x6D66});
    // These four parts hold no ids of other files and are copied byte for byte. The second number
    // is the part's place in the source, so 0x6D62 is compared with factoryFile(0, 4), the keys.
    for (const auto& [copied, source] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0x6D60, 1}, {0x6D62, 4}, {0x6D64, 3}, {0x6D66, 6}})
        EXPECT_EQ(after.at(copied), before.at(factoryFile(0, source)));

    auto state = mouse.profileState();
    ASSERT_TRUE(state && *state);
    // Numbers stay without gaps: the next one can be created and the last one deleted.
    EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ((*state)->creatable, std::vector<int>{5});
    EXPECT_EQ((*state)->deletable, std::vector<int>{4});
    // The list's original is kept; created files have none and are not noted as made.
    const UnitOriginals originals = originalsOf(mouse);
    EXPECT_EQ(originals.original("0-f"), before.at(BragiProfile::listFile));
    EXPECT_EQ(originals.original("file-6d68"), std::nullopt);
    EXPECT_TRUE(CorsairPeripheral::made(originals).empty());
}

TEST_F(CorsairProfilesTest, CreationRefusesWhatItCannotCopyBeforeAnyWrite) {
    Config travelling = nightsword();
    // The active profile names an actuation file, which a copy would share.
    travelling.files[factoryFile(0, 7)] = {0x30, 0x00, 0x01, 0x10, 0x01, 0x14};
    travelling.files[factoryFile(0)] =
        BragiProfile::linking(factoryFile(0, 7), 24, travelling.files.at(factoryFile(0)));
    Config full = nightsword(5);
    struct Case {
        const char* what;
        Config config;
        int profile;
        bool withStore;
        bool otherHost;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"not the next number", nightsword(), 5, true, false, PeripheralError::invalidValue},
        {"every slot used", full, 6, true, false, PeripheralError::invalidValue},
        {"no originals store", nightsword(), 4, false, false, PeripheralError::invalidValue},
        {"under host control", nightsword(), 4, true, true, PeripheralError::invalidValue},
        {"an actuation file", travelling, 4, true, false, PeripheralError::notSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps originals of one case from reaching the next. With a null store
        // there is no place to keep the list's original, so creation has to refuse.
        store = c.withStore ? std::make_shared<OriginalFiles>(folder.root() / c.what) : nullptr;
        auto& mouse = open(c.config);
        ASSERT_TRUE(mouse.profileState());
        if (c.otherHost) device->setFaults({.otherHost = true});
        const auto before = device->files();
        device->clearRequests();
        EXPECT_EQ(mouse.createProfile(c.profile), fail(c.error));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(device->files(), before);
    }
}

TEST_F(CorsairProfilesTest, DeletionUnlistsTheLastProfileThenRemovesItsFiles) {
    auto& mouse = open(nightsword());
    const auto factory = device->files();
    ASSERT_TRUE(mouse.createProfile(4));
    device->clearRequests();
    // Deletion runs the other way round from creation: once the list no longer names the profile,
    // its files can go without a listed profile losing parts. writtenFiles() reports deleted files
    // too.
    ASSERT_TRUE(mouse.deleteProfile(4));
    EXPECT_EQ(device->files(), factory);
    // The list, the profile file, then its properties, keys, effect, lights, action and
    // assignments.
    EXPECT_EQ(writtenFiles(), (std::vector<std::uint16_t>{BragiProfile::listFile, 0x6D66, 0x6D60,
                                                          0x6D61, 0x6D62, 0x6D63, 0x6D64, 0x6D65}));
    auto state = mouse.profileState();
    ASSERT_TRUE(state && *state);
    EXPECT_EQ((*state)->stored, (std::vector<int>{1, 2, 3}));
}

// Files a profile names more than once, or shares with another profile, are planned once; the
// shared ones stay.
TEST_F(CorsairProfilesTest, DeletionNamesEachFileOnceAndLeavesSharedOnes) {
    const Config factory = nightsword();
    // A profile of this program's at 0x6D66: properties 0x6D60, keys 0x6D61, effect 0x6D62,
    // lights 0x6D63, action 0x6D64, assignments 0x6D65.
    const Config own = afterwards(
        factory, [](CorsairPeripheral& mouse) { ASSERT_TRUE(mouse.createProfile(4)); }, "own");
    Config shared = own;
    // Offset 12 is the lights id, which now names the first profile's lights. The profile's former
    // effect and lights files are removed, since nothing leads to them any more and they would
    // upset the final comparison with the factory files.
    shared.files[0x6D66] = BragiProfile::linking(factoryFile(0, 2), 12, own.files.at(0x6D66));
    shared.files.erase(0x6D62);
    shared.files.erase(0x6D63);
    Config repeated = own;
    Bytes& lights = repeated.files[0x6D63];
    lights.insert(lights.end(), lights.end() - 4, lights.end());
    lights[2] = 2;
    const BragiProfile::AssignmentFormat v1(BragiProfile::AssignmentFormat::Version::v1);
    repeated.files[0x6D65] = BragiProfile::assignments(
        own.files.at(0x6D65), 3,
        v1.assigning(0x6D64, InputAction::device(DeviceAction::dpiCycle), 3, std::nullopt));
    // These checks guard the setup: unless the effect and the action are really named twice, the
    // repeated case would pass without testing duplicates.
    ASSERT_EQ(BragiProfile::effectFiles(lights), (std::vector<std::uint16_t>{0x6D62, 0x6D62}));
    ASSERT_EQ(BragiProfile::actions(repeated.files.at(0x6D65)),
              (std::vector<std::uint16_t>{0x6D64, 0x6D64}));
    for (const auto& [what, config] :
         std::vector<std::pair<const char*, Config>>{{"shared", shared}, {"repeated", repeated}}) {
        SCOPED_TRACE(what);
        store = std::make_shared<OriginalFiles>(folder.root() / what);
        auto& mouse = open(config);
        ASSERT_TRUE(mouse.deleteProfile(4));
        EXPECT_EQ(device->files(), factory.files);
    }
}

TEST_F(CorsairProfilesTest, DeletionRefusals) {
    struct Case {
        const char* what;
        Config config;
        int profile;
        PeripheralError error;
        std::vector<std::uint16_t> written;
    };
    // nightsword(3, 2) has position 2 active, so profile 3 is the last one and is refused for
    // being active. In the second case profile 1 is active, and 2 is refused because 3 follows it.
    const std::vector<Case> cases{
        {"the active profile", nightsword(3, 2), 3, PeripheralError::invalidValue, {}},
        {"not the last one", nightsword(), 2, PeripheralError::invalidValue, {}},
        // Files outside the program's own range are not its to delete: the profile file stays,
        // and the list is written back.
        {"made by the vendor's tool",
         nightsword(),
         3,
         PeripheralError::notSupported,
         {BragiProfile::listFile, BragiProfile::listFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<OriginalFiles>(folder.root() / c.what);
        auto& mouse = open(c.config);
        const auto before = device->files();
        device->clearRequests();
        EXPECT_EQ(mouse.deleteProfile(c.profile), fail(c.error));
        EXPECT_EQ(writtenFiles(), c.written);
        EXPECT_EQ(device->files(), before);
    }
}

// The device reordered its list after the profile was read: nothing is planned from the old one.
TEST_F(CorsairProfilesTest, AListChangedOnTheDeviceIsStale) {
    // Deleting factory profile 3 normally ends in notSupported after two list writes. Here the
    // changed list has to be noticed earlier, before the first write.
    const std::vector<std::pair<const char*, std::function<Status(CorsairPeripheral&)>>> edits{
        {"create", [](CorsairPeripheral& mouse) { return mouse.createProfile(4); }},
        {"delete", [](CorsairPeripheral& mouse) { return mouse.deleteProfile(3); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        store = std::make_shared<OriginalFiles>(folder.root() / what);
        auto& mouse = open(nightsword());
        ASSERT_TRUE(mouse.profileState());
        // The last two profiles are swapped, so number 3 now means factoryFile(1) where the mouse
        // read factoryFile(2). Acting on the old list would hit the wrong profile.
        const Bytes reordered =
            BragiProfile::profileList(device->files().at(BragiProfile::listFile),
                                      {factoryFile(0), factoryFile(2), factoryFile(1)});
        // Replacing the list is a write of its own, which is why the request log is cleared after
        // it and not before.
        ASSERT_TRUE(inFiles([&](BragiLink::Files& files) {
            return files.replace(BragiProfile::listFile, reordered, false);
        }));
        const auto before = device->files();
        device->clearRequests();
        EXPECT_EQ(edit(mouse), fail(PeripheralError::stale));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(device->files(), before);
    }
}

}  // namespace cobaltine::corsair
