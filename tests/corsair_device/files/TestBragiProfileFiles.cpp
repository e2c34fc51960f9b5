// The profile list, profile, properties and serial files: reading, the content checks, the
// writers, and the load and reference count over a file store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corsair_device/files/BragiFileMap.h"
#include "corsair_device/files/BragiProfile.h"

namespace cobaltine::corsair {
namespace {

using testing::BragiFileMap;
using testing::bragiListFile;
using testing::bragiProfileFile;
using Kind = BragiProfile::Kind;

// The 14-byte fixed effect over LEDs 1 and 2.
const Bytes profileFixedEffect{0x7E, 0x20, 0x01, 0x00, 0x00, 0x00, 0x01,
                               0xFF, 0x30, 0x20, 0x10, 0x02, 0x01, 0x02};

// Builds a 4-byte head and then six bytes per entry: the id in two bytes and the value in four,
// both low byte first. The first value therefore starts at offset 6.
Bytes propertiesFileOf(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries) {
    Bytes file{0x11, 0x22, static_cast<std::uint8_t>(entries.size()), 0};
    for (const auto& [id, value] : entries) {
        file.insert(file.end(),
                    {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)});
        // 800 = 0x0320 becomes 20 03 00 00.
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return file;
}

// Two functions judge the same bytes. profileFiles is lenient and returns ids where it can, while
// isSound is strict, so a list can be readable and still unsound.
TEST(BragiProfileList, ReadsIdsDroppingTrailingZerosAndRefusesInnerZeros) {
    struct Row {
        const char* what;
        Bytes list;
        std::vector<std::uint16_t> ids;
        bool sound;
    };
    // Where the two differ: a trailing zero id, a surplus byte and six profiles still give ids but
    // fail the check. A zero between ids or a count beyond the held bytes gives no ids at all.
    const std::vector<Row> rows{
        // head | count 3 | 0x000A 0x000B 0x0000: two profiles, unsound (a zero id)
        {"trailing zero",
         {0x00, 0x00, 0x03, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x00, 0x00},
         {0x0A, 0x0B},
         false},
        // count 3 | 5 0 7: a zero between ids makes the whole list unreadable
        {"inner zero", {0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00}, {}, false},
        {"two ids", {0x00, 0x00, 0x02, 0x00, 0x0A, 0x00, 0x0B, 0x00}, {0x0A, 0x0B}, true},
        // count 3 but only one id held
        {"count past the end", {0x00, 0x00, 0x03, 0x00, 0x0A, 0x00}, {}, false},
        {"trailing byte", {0x00, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x00}, {0x0A}, false},
        {"six profiles", bragiListFile({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}, false},
        {"three bytes", {0x00, 0x00, 0x01}, {}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BragiProfile::profileFiles(row.list), row.ids) << row.what;
        EXPECT_EQ(BragiProfile::isSound(row.list, Kind::list), row.sound) << row.what;
    }
}

TEST(BragiProfileFile, ReadsPartsOnlyWhereTheFileHoldsThem) {
    // The helper takes pairs of offset and id, the name, and the ids that follow the name. Of
    // those, the first is the release file and the third the trigger file.
    const Bytes full =
        bragiProfileFile({{6, 0x101}, {8, 0x102}, {12, 0x103}, {14, 0x104}, {24, 0x105}}, "Main",
                         {0x106, 0, 0x107, 0});
    const auto parts = BragiProfile::partsOf(full);
    EXPECT_EQ(parts.assignments, 0x101);
    EXPECT_EQ(parts.properties, 0x102);
    EXPECT_EQ(parts.lights, 0x103);
    EXPECT_EQ(parts.keys, 0x104);
    EXPECT_EQ(parts.actuation, 0x105);
    EXPECT_EQ(parts.release, 0x106);
    EXPECT_EQ(parts.trigger, 0x107);
    using Travel = std::vector<std::pair<std::uint16_t, Kind>>;
    // Each travel id is paired with the kind its content is checked against. The release file has
    // the kind actuation because it shares that format.
    EXPECT_EQ(parts.travel(),
              (Travel{{0x105, Kind::actuation}, {0x106, Kind::actuation}, {0x107, Kind::trigger}}));

    // With no actuation id at 24, the ids after the name are not release and trigger files.
    const auto withoutActuation =
        BragiProfile::partsOf(bragiProfileFile({{24, 0}}, "Main", {0x106, 0, 0x107, 0}));
    // The id 0 at offset 24 counts as no file. The same 0x106 and 0x107 that were travel files
    // above are then not reported, so their meaning depends on the actuation id.
    EXPECT_EQ(withoutActuation.release, std::nullopt);
    EXPECT_EQ(withoutActuation.trigger, std::nullopt);
    EXPECT_TRUE(withoutActuation.travel().empty());

    // 31 bytes: ids up to offset 28 are read, but there is no name, no travel file, not plain.
    const Bytes cut(full.begin(), full.begin() + 31);
    const auto cutParts = BragiProfile::partsOf(cut);
    // Offset 14 is well inside the cut and is read. The actuation id at offset 24 is inside it
    // too, yet it is left out, as the bytes from 31 on are missing.
    EXPECT_EQ(cutParts.keys, 0x104);
    EXPECT_EQ(cutParts.actuation, std::nullopt);
    EXPECT_EQ(cutParts.release, std::nullopt);
    EXPECT_EQ(BragiProfile::name(cut), std::nullopt);
    EXPECT_FALSE(BragiProfile::isPlain(cut));
    EXPECT_FALSE(BragiProfile::isSound(cut, Kind::profile));
    // Seven bytes hold just the low half of the id at offset 6, so no part is set, although the
    // bytes are not zero.
    EXPECT_EQ(BragiProfile::partsOf(Bytes(7, 0x01)), BragiProfile::Parts{});
    // An id whose second byte is missing is no id.
    EXPECT_EQ(BragiProfile::partsOf(Bytes(9, 0x01)).properties, std::nullopt);
    // Eight bytes are the shortest file with an id at offset 6: 34 12 at offsets 6 and 7 reads as
    // 0x1234.
    EXPECT_EQ(BragiProfile::part(6, Bytes{0, 0, 0, 0, 0, 0, 0x34, 0x12}), 0x1234);
}

TEST(BragiProfileFile, IsPlainOnlyWithNothingButTheFourPlainParts) {
    // Ids after the name do not matter here: with 0 at offset 24 they are not travel files.
    EXPECT_TRUE(BragiProfile::isPlain(
        bragiProfileFile({{6, 1}, {8, 2}, {12, 3}, {14, 4}}, "P", {9, 9, 9, 0})));
    // These are the remaining even offsets from 6 to 28. One id at any of them is enough to make
    // the profile not plain.
    for (const std::size_t offset : {10, 16, 18, 20, 22, 24, 26, 28})
        EXPECT_FALSE(BragiProfile::isPlain(bragiProfileFile({{offset, 7}}, "P"))) << offset;
}

TEST(BragiProfileFile, NamesStopAtZeroDropControlsAndKeepSixtyFourCharacters) {
    struct Row {
        const char* what;
        std::string stored;
        std::optional<std::string> name;
    };
    // The first string needs its explicit length, or it would end at the zero byte. The zero-width
    // space is split from the b that follows, as b is a hex digit and would join the escape. An
    // invalid byte becomes U+FFFD (EF BF BD), and an empty name is an empty string, not nullopt.
    const std::vector<Row> rows{
        {"zero byte", std::string("A\0B", 3), "A"},
        {"control character", "Ga\x07me", "Game"},
        {"seventy characters", std::string(70, 'x'), std::string(64, 'x')},
        {"zero-width space",
         "a\xE2\x80\x8B"
         "b",
         "ab"},
        {"invalid byte", "a\xFF", "a\xEF\xBF\xBD"},
        {"empty", "", ""},
        {"C1 control", "a\xC2\x85", "a"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BragiProfile::name(bragiProfileFile({}, row.stored)), row.name) << row.what;
    // A name length past the end of the file: no name.
    Bytes longer = bragiProfileFile({}, "Name", {});
    // Offset 30 is the low byte of the name length. It now claims 40 bytes where the file holds
    // the four of Name.
    longer[30] = 40;
    EXPECT_EQ(BragiProfile::name(longer), std::nullopt);
}

TEST(BragiProfileSerial, KeepsAsciiLettersAndDigitsAfterThreeBytes) {
    // 00 00 00 | "A-b1" | FF
    EXPECT_EQ(BragiProfile::serialIn(Bytes{0, 0, 0, 'A', '-', 'b', '1', 0xFF}), "Ab1");
    // Two bytes do not even fill the three that are skipped, so there is no serial, as opposed to
    // an empty one.
    EXPECT_EQ(BragiProfile::serialIn(Bytes{'A', 'B'}), std::nullopt);
    Bytes long_{0, 0, 0};
    long_.insert(long_.end(), 40, 'Z');
    // Forty characters are cut to the first 32.
    EXPECT_EQ(BragiProfile::serialIn(long_), std::string(32, 'Z'));

    BragiFileMap store;
    // An absent serial file is not an error: the result is a default Serial.
    EXPECT_EQ(BragiProfile::readSerial(store.reader()), BragiProfile::Serial{});
    store.files[0x26] = {0, 0, 0, 'S', 'N', '1'};
    EXPECT_EQ(BragiProfile::readSerial(store.reader())->known, "SN1");
    store.files[0x26] = {0, 0, 0, '-'};
    // The file exists but holds no letter or digit after the first three bytes, which is an error
    // and not an absent serial.
    EXPECT_EQ(BragiProfile::readSerial(store.reader()).error(), PeripheralError::invalidResponse);
    // A failure set in the store wins over the stored bytes. notSupported is treated like an
    // absent file, while the timeout below is passed on to the caller.
    store.failures[0x26] = PeripheralError::notSupported;
    EXPECT_EQ(BragiProfile::readSerial(store.reader()), BragiProfile::Serial{});
    store.failures[0x26] = PeripheralError::timeout;
    EXPECT_EQ(BragiProfile::readSerial(store.reader()).error(), PeripheralError::timeout);
}

// propertiesIn takes the new values and the old file and returns a changed copy. It cannot add an
// entry, so the size and the ids stay as they were.
TEST(BragiProfileProperties, RewritesOnlyTheValueBytesOfListedIds) {
    const Bytes file = propertiesFileOf({{0x18, 400}, {0x1F, 3}});
    EXPECT_EQ(BragiProfile::propertiesIn({{0x19, 800}}, file), std::nullopt);
    // 0x18 is listed but 0x19 is not. One unknown id refuses the whole change, so no half-applied
    // file comes back.
    EXPECT_EQ(BragiProfile::propertiesIn({{0x18, 800}, {0x19, 800}}, file), std::nullopt);
    // The value of the first entry is at offsets 6 to 9. Going from 400 to 800 changes two of
    // them, as the upper two are 0 in both.
    Bytes expected = file;
    expected[6] = 0x20;  // 800 = 0x0320
    expected[7] = 0x03;
    EXPECT_EQ(BragiProfile::propertiesIn({{0x18, 800}}, file), expected);
    // The file counts two entries but ends inside the first, so it is refused although the id 0x18
    // can be seen.
    EXPECT_EQ(BragiProfile::propertiesIn({{0x18, 800}}, Bytes{0, 0, 2, 0, 0x18, 0}), std::nullopt);

    // A later entry of the same id replaces the earlier one.
    EXPECT_EQ(BragiProfile::propertyValues(propertiesFileOf({{0x18, 1}, {0x18, 2}})),
              (std::map<std::uint16_t, std::uint32_t>{{0x18, 2}}));
    EXPECT_TRUE(BragiProfile::isSound(file, Kind::properties));
    // A properties file without entries is unsound, unlike a lights file, which may be empty.
    EXPECT_FALSE(BragiProfile::isSound(propertiesFileOf({}), Kind::properties));
    Bytes trailing = file;
    trailing.push_back(0);
    EXPECT_FALSE(BragiProfile::isSound(trailing, Kind::properties));
}

TEST(BragiProfileStages, ReadsFiveStagesWithTheirMask) {
    BragiProfile profile;
    // Ids 0x18 to 0x1C hold the five stage values and 0x1F the mask of enabled stages.
    profile.properties = {{0x18, 400},  {0x19, 800},  {0x1A, 1600},
                          {0x1B, 3200}, {0x1C, 6400}, {0x1F, 0}};
    const auto stages = profile.stages();
    ASSERT_TRUE(stages);
    EXPECT_EQ(stages->values, (std::vector<int>{400, 800, 1600, 3200, 6400}));
    EXPECT_EQ(stages->mask.bits, 31u);  // a stored 0 enables all five
    profile.properties[0x1F] = 5;
    // A stored mask other than 0 is returned as it is: 5 has bits 0 and 2 set.
    EXPECT_EQ(profile.stages()->mask.bits, 5u);
    profile.properties.erase(0x1C);
    // One missing stage value takes away all the stages; there is no shorter list.
    EXPECT_EQ(profile.stages(), std::nullopt);
}

TEST(BragiProfileWriters, RenameListAndLinkKeepEveryOtherByte) {
    // The length field is at offsets 30 and 31 and the name starts at 32, so Old ends at 35, where
    // the ids after the name begin.
    const Bytes file = bragiProfileFile({{6, 0x101}}, "Old", {0x106, 0x107, 0x108, 0});
    const std::string longest(63, 'n');
    const auto renamed = BragiProfile::renaming(file, longest);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(BragiProfile::name(*renamed), longest);
    // The comparison stops at 30 because the two length bytes after it must change from 3 to 63.
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 30, renamed->begin()));
    // The ids after the name move from offset 35 to 32 + 63 = 95 with their bytes unchanged.
    EXPECT_TRUE(std::equal(file.begin() + 35, file.end(), renamed->begin() + 32 + 63));
    EXPECT_EQ(BragiProfile::partsOf(*renamed).assignments, 0x101);
    // The writer accepts at most 63 bytes here, one less than the 64 characters the reader keeps.
    EXPECT_EQ(BragiProfile::renaming(file, std::string(64, 'n')), std::nullopt);
    // No byte after the old name: a rename would lose it.
    const Bytes noTail(file.begin(), file.begin() + 35);
    EXPECT_EQ(BragiProfile::renaming(noTail, "New"), std::nullopt);
    // 31 bytes end inside the length field, so there is no name to replace.
    EXPECT_EQ(BragiProfile::renaming(Bytes(31, 0), "New"), std::nullopt);

    // The old list supplies just its head; its two ids are replaced and the count becomes 3.
    EXPECT_EQ(BragiProfile::profileList(bragiListFile({1, 2}), {7, 8, 9}),
              bragiListFile({7, 8, 9}));
    // An old list of one byte is not padded: 5A is kept, and count 1 and id 7 follow directly,
    // both low byte first.
    EXPECT_EQ(BragiProfile::profileList(Bytes{0x5A}, {7}), (Bytes{0x5A, 0x01, 0x00, 0x07, 0x00}));
    // Arguments are the id, the offset and the file. The bytes 3 and 4 at offset 2 become 34 12.
    EXPECT_EQ(BragiProfile::linking(0x1234, 2, Bytes{1, 2, 3, 4, 5}), (Bytes{1, 2, 0x34, 0x12, 5}));
}

// Two profiles: 0x100 is active with properties, lights, keys and travel files; 0x200 is plain.
BragiFileMap loadableStore() {
    // File 0x0F is the profile list and 0x26 the serial. The active profile also names the trigger
    // file 0x142, which is not stored, so the load meets an absent travel file.
    BragiFileMap store;
    store.files[0x0F] = bragiListFile({0x100, 0x200});
    store.files[0x100] = bragiProfileFile({{8, 0x110}, {12, 0x120}, {14, 0x130}, {24, 0x140}},
                                          "Active", {0x141, 0, 0x142, 0});
    store.files[0x200] = bragiProfileFile({{8, 0x210}}, "Other");
    // 0x18 appears twice on purpose: the load must end with the later value, 800.
    store.files[0x110] = propertiesFileOf({{0x18, 400}, {0x20, 1}, {0x18, 800}});
    // Lights: the fixed effect, an undecodable file, and an effect without LEDs.
    store.files[0x120] = {0, 0, 3, 0, 8, 0, 0x21, 0x01, 8, 0, 0x22, 0x01, 8, 0, 0x23, 0x01};
    store.files[0x121] = profileFixedEffect;
    store.files[0x122] = {0x7E, 0x20, 0x01};
    // This file is well formed, with one colour and an LED count of 0, so it is left out for lack
    // of LEDs and not for its bytes.
    store.files[0x123] = {0x7E, 0x20, 0x01, 0x00, 0x00, 0x00, 0x01, 0xFF, 1, 2, 3, 0x00};
    store.files[0x130] = {0, 0, 0x01, 0x02};
    store.files[0x140] = {0x30, 0x00, 0x01, 0x10, 0x01, 0x14};  // sound actuation file
    store.files[0x141] = {0x30, 0x00, 0x02, 0x10, 0x01, 0x14};  // count disagrees: left out
    store.files[0x26] = {0, 0, 0, 'S', '1'};
    return store;
}

TEST(BragiProfileLoad, ReadsTheActiveProfile) {
    BragiFileMap store = loadableStore();
    const auto loaded = BragiProfile::load(0, 8, store.reader());
    // Both levels need the check: the outer one tells whether reading worked, the inner one
    // whether the active profile exists.
    ASSERT_TRUE(loaded && *loaded);
    const BragiProfile& profile = **loaded;
    EXPECT_EQ(profile.index, 0);
    EXPECT_EQ(profile.files, (std::vector<std::uint16_t>{0x100, 0x200}));
    EXPECT_EQ(profile.properties, (std::map<std::uint16_t, std::uint32_t>{{0x18, 800}, {0x20, 1}}));
    EXPECT_EQ(profile.propertiesFile, 0x110);
    EXPECT_EQ(profile.lightsFile, 0x120);
    // Three effects are listed and one remains, 0x121. The others are skipped without failing the
    // load.
    ASSERT_EQ(profile.lights.size(), 1u);
    EXPECT_EQ(profile.lights[0].file, 0x121);
    // The inactive profile gets its parts too, but its properties file 0x210 is not loaded, and it
    // does not even exist in the store.
    EXPECT_EQ(profile.parts.size(), 2u);
    EXPECT_EQ(profile.parts[1].properties, 0x210);
    EXPECT_EQ(profile.inputs.count, 2);
    EXPECT_EQ(profile.serial.known, "S1");
    // 0x141 is dropped as unsound and 0x142 as absent. Neither makes the load fail, and the
    // trigger below is simply missing.
    EXPECT_EQ(profile.travel, (std::map<std::uint16_t, Bytes>{{0x140, store.files[0x140]}}));
    EXPECT_TRUE(profile.actuation());
    EXPECT_EQ(profile.trigger(), std::nullopt);
    // The active profile file is read once.
    EXPECT_EQ(std::count(store.reads.begin(), store.reads.end(), 0x100), 1);
}

TEST(BragiProfileLoad, AnswersNoneForAbsentProfilesAndPassesReadFailuresOn) {
    struct Row {
        const char* what;
        Bytes list;
        int active;
    };
    // In all these rows the load succeeds with an empty inner value. A list of six profiles is
    // treated like an absent profile even though its ids can be read.
    const std::vector<Row> absent{
        {"empty list", bragiListFile({}), 0},
        {"six profiles", bragiListFile({0x100, 0x200, 3, 4, 5, 6}), 0},
        {"active past the end", bragiListFile({0x100, 0x200}), 2},
        {"negative active", bragiListFile({0x100}), -1},
    };
    for (const Row& row : absent) {
        BragiFileMap store = loadableStore();
        store.files[0x0F] = row.list;
        const auto loaded = BragiProfile::load(row.active, 8, store.reader());
        ASSERT_TRUE(loaded) << row.what;
        EXPECT_EQ(*loaded, std::nullopt) << row.what;
    }
    // The ids cover the list, both profiles and the files the active one leads to. 0x141 is
    // included because bad content there is tolerated but a failed read is not.
    for (const std::uint16_t failing :
         {0x0F, 0x100, 0x110, 0x120, 0x121, 0x200, 0x130, 0x26, 0x141}) {
        // A fresh store for each id keeps the failures from adding up.
        BragiFileMap store = loadableStore();
        store.failures[failing] = PeripheralError::transport;
        const auto loaded = BragiProfile::load(0, 8, store.reader());
        ASSERT_FALSE(loaded) << failing;
        EXPECT_EQ(loaded.error(), PeripheralError::transport) << failing;
    }
}

// Profile 0x100 names assignments, a further part, lights, a dial and two post-name ids.
BragiFileMap countedStore() {
    BragiFileMap store;
    store.files[0x0F] = bragiListFile({0x100});
    // 0x120 is named twice, at offset 12 and as the second id after the name, so its count must be
    // 2.
    store.files[0x100] = bragiProfileFile({{6, 0x110}, {10, 0x150}, {12, 0x120}, {18, 0x160}},
                                          "Counted", {0x170, 0x120, 0, 0});
    // v1 assignments: slot 0 assigning action 0x300.
    store.files[0x110] = {0x3D, 0xAC, 0, 0, 0x00, 0x01, 0, 0, 0x00, 0x03, 0x61, 0x00};
    store.files[0x150] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04};  // 0x0401 at offset 9
    // The effect file 0x121 is not in the store. It is counted because it is named, not because it
    // exists.
    store.files[0x120] = {0, 0, 1, 0, 8, 0, 0x21, 0x01};
    // Dial: one group of one entry naming 0x0501.
    store.files[0x160] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x01, 0x05};
    return store;
}

TEST(BragiProfileUses, CountsEveryReferenceOfEveryProfile) {
    BragiFileMap store = countedStore();
    const auto uses = BragiProfile::uses(store.reader());
    ASSERT_TRUE(uses);
    EXPECT_EQ(uses->fixed, (std::set<std::uint16_t>{0x0F, 0x6EEC, 0x6EED, 0x6EEE, 0x6EEF}));
    ASSERT_EQ(uses->profiles.size(), 1u);
    // The lights file is named at offset 12 and again after the name.
    EXPECT_EQ(uses->count(0x120), 2);
    // This one comes from the fixed set: no profile names the list file.
    EXPECT_EQ(uses->count(0x0F), 1);
    EXPECT_EQ(uses->count(0x999), 0);
    // Each id comes from one place: 0x100 from the list, 0x110, 0x150 and 0x160 from the profile's
    // offsets, 0x170 from after the name, 0x121 from the lights, 0x300 from the assignments, 0x401
    // from the further part and 0x501 from the dial.
    for (const std::uint16_t id : {0x100, 0x110, 0x150, 0x160, 0x170, 0x121, 0x300, 0x401, 0x501})
        EXPECT_EQ(uses->count(id), 1) << id;
    // A zero id field means no file, so 0 must not turn up as a used id.
    EXPECT_FALSE(uses->all().contains(0));
    EXPECT_TRUE(uses->all().contains(0x501));
}

TEST(BragiProfileUses, RefusesDevicesWhoseFilesItDoesNotUnderstand) {
    struct Row {
        const char* what;
        std::uint16_t file;
        Bytes bytes;
    };
    // Each row replaces or adds one file in a store that is otherwise counted without trouble. An
    // unread format could hide references and make a count too low, so the whole answer is
    // refused. For 0x3D its presence is enough.
    const std::vector<Row> refusals{
        {"no profile", 0x0F, bragiListFile({})},
        {"fourth post-name field", 0x100, bragiProfileFile({}, "X", {0, 0, 0, 0x0001})},
        {"unknown assignments format", 0x110, {0x12, 0x34}},
        {"vendor file 0x3D in use", 0x3D, {0x01}},
    };
    for (const Row& row : refusals) {
        BragiFileMap store = countedStore();
        store.files[row.file] = row.bytes;
        const auto uses = BragiProfile::uses(store.reader());
        ASSERT_FALSE(uses) << row.what;
        EXPECT_EQ(uses.error(), PeripheralError::notSupported) << row.what;
    }
    BragiFileMap store = countedStore();
    store.failures[0x160] = PeripheralError::busy;
    // A failed read keeps its own error, so a busy device is not mistaken for an unsupported one.
    EXPECT_EQ(BragiProfile::uses(store.reader()).error(), PeripheralError::busy);
}

TEST(BragiProfileSoundness, ChecksEveryKind) {
    struct Row {
        const char* what;
        Kind kind;
        Bytes bytes;
        bool sound;
    };
    // The limits are tested from both sides where a size decides: an undecoded effect form needs 8
    // bytes and an action 9. In the effect row marked neither, flags 01 ask for normal decoding,
    // and with no colour and no LED the length must be 7 + 1 = 8, but it is 9.
    const std::vector<Row> rows{
        {"lights, one entry", Kind::lights, {0, 0, 1, 0, 8, 0, 1, 0}, true},
        {"lights, empty", Kind::lights, {0, 0, 0, 0}, true},
        {"lights, trailing byte", Kind::lights, {0, 0, 0, 0, 0}, false},
        {"effect, decodes", Kind::effect, profileFixedEffect, true},
        {"effect, kept undecoded form", Kind::effect, {0x7E, 0x20, 0x04, 0, 0, 0, 0, 0}, true},
        {"effect, short undecoded form", Kind::effect, {0x7E, 0x20, 0x04, 0, 0, 0, 0}, false},
        {"effect, neither", Kind::effect, {0x7E, 0x20, 0x01, 0, 0, 0, 0, 0, 0}, false},
        {"assignments, v3 empty", Kind::assignments, {0x75, 0x00, 0, 0}, true},
        {"assignments, partial record", Kind::assignments, {0x75, 0x00, 0, 0, 3, 1, 0}, false},
        {"assignments, unknown magic", Kind::assignments, {0x76, 0x00, 0, 0}, false},
        {"keys, 3 bytes", Kind::keys, {0, 0, 1}, true},
        {"keys, 2 bytes", Kind::keys, {0, 0}, false},
        {"keys, 258 bytes", Kind::keys, Bytes(258, 1), false},
        {"action, 9 bytes", Kind::action, Bytes(9, 0), true},
        {"action, 8 bytes", Kind::action, Bytes(8, 0), false},
        {"actuation", Kind::actuation, {0x30, 0x00, 0x01, 0x10, 0x01, 0x14}, true},
        {"actuation as trigger", Kind::trigger, {0x30, 0x00, 0x01, 0x10, 0x01, 0x14}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BragiProfile::isSound(row.bytes, row.kind), row.sound) << row.what;
}

}  // namespace
}  // namespace cobaltine::corsair
