// The originals of a Razer unit against a temporary folder, and the journal steps of its regions.
#include <gtest/gtest.h>

#include "peripherals/contract/PeripheralIdentity.h"
#include "razer_device/ButtonFiles.h"
#include "razer_protocol/ButtonCommands.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/MouseActions.h"

namespace cobaltine::razer {
namespace {

using cobaltine::testing::namesIn;
using cobaltine::testing::readFile;
using testing::actionWrites;
using testing::EmulatedUnit;
using testing::nagaFilePrefix;
using testing::twoProfiles;
using Model = RazerEmulator::Model;
using A = ButtonAction;

using cobaltine::razer::testing::left;

// The kept originals are compared byte for byte with this encoding, and the table steps take it as
// their wanted bytes. The entries must be ones that ButtonFiles can encode, because the result is
// unwrapped without a check.
Bytes fileOf(const std::vector<ButtonEntry>& entries) {
    return ButtonFiles::data(entries).value();
}

TEST(ChannelMemory, OriginalsAreKeptUnderTheUnitsPrefixAndFoundUnderTheFormerOne) {
    struct Case {
        std::string name;
        std::string serial;
        std::string prefix;
        std::string formerKey;  // what the former prefix was made from
    };
    const std::vector<Case> cases{
        {"serial", "PM2313H12345678", nagaFilePrefix, "PM2313H12345678"},
        {"no serial", "", "razer-1532-e7-shared-", "Razer Naga V3 Pro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = twoProfiles();
        model.serial = c.serial;
        EmulatedUnit unit(model);
        Channel& channel = *unit.channel;
        const ButtonTable table = *channel.buttonTable(1).value();
        // The folder is still empty here, so asking for the door keeps the table handed in as the
        // original. That leaves exactly one file, the one for profile 1.
        ASSERT_TRUE(channel.door(table).has_value());
        EXPECT_EQ(namesIn(unit.folder.store()), std::set<std::string>{c.prefix + "1.json"});
        EXPECT_EQ(readFile(unit.file(c.prefix, "1.json")), fileOf(table.entries()));

        // An original kept by an earlier version, under the key of the serial or the name.
        const std::string former = "original-" + PeripheralIdentity::storageKey(c.formerKey) + "-";
        const Bytes earlier = fileOf({{1, left}, {2, A::fn()}});
        ASSERT_TRUE(unit.files->keep(earlier, former + "2.json"));
        const std::size_t reads = unit.device->requests().size();
        // The table handed in has no entries, so the original checked below can come only from the
        // file under the former prefix.
        const auto door = channel.door(ButtonTable(2, {}));
        ASSERT_TRUE(door.has_value());
        EXPECT_EQ(door->original(), earlier);
        EXPECT_EQ(unit.device->requests().size(), reads);  // nothing read from the device
        // The former file is used where it lies; no copy appears under the present prefix.
        EXPECT_FALSE(std::filesystem::exists(unit.file(c.prefix, "2.json")));
    }

    // Without a product id there is no unit to key the files by.
    EmulatedUnit anonymous(Model::withoutProductID());
    // The channel still gives a memory, but one without copies, so a door, which needs an
    // original, fails.
    const auto memory = anonymous.channel->memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(memory->copies(), std::nullopt);
    EXPECT_EQ(anonymous.channel->door(ButtonTable(1, {})).error(), PeripheralError::failure);
}

TEST(ChannelMemory, TheFirstWriteOfATableKeepsTheTableBeforeIt) {
    EmulatedUnit unit(twoProfiles());
    Channel& channel = *unit.channel;
    const ButtonTable before = *channel.buttonTable(2).value();
    // A table step wants the whole table, not just the change, so the new action is merged into
    // the entries read before.
    const Bytes changed = fileOf(before.applying({{0x04, A::dpiUp()}}).entries());
    ASSERT_EQ(channel.memory()->transaction({channel.tableStep(2, changed)}), ok());
    EXPECT_EQ(readFile(unit.file(nagaFilePrefix, "2.json")), fileOf(before.entries()));
    EXPECT_EQ(channel.send(commands::button(0x04, 2)), A::dpiUp());

    // A later write keeps the first original.
    const Bytes again = fileOf(before.applying({{0x04, A::dpiDown()}}).entries());
    // By now the device holds DPI up on button 4. If this write replaced the original, the file
    // would show that table instead of the one from before the first write.
    ASSERT_EQ(channel.memory()->transaction({channel.tableStep(2, again)}), ok());
    EXPECT_EQ(readFile(unit.file(nagaFilePrefix, "2.json")), fileOf(before.entries()));
    EXPECT_EQ(channel.original(before, false).value(), before);
}

TEST(ChannelMemory, TheOriginalGrowsByEightOverflowRegionsThenStops) {
    EmulatedUnit unit(twoProfiles());
    Channel& channel = *unit.channel;
    const ButtonTable device = *channel.buttonTable(2).value();
    std::vector<ButtonEntry> grown = device.entries();
    // The rounds add buttons 0xA1 to 0xA9. Rounds 1 to 8 each find a free overflow region; round 9
    // finds none.
    for (int growth = 1; growth <= 9; ++growth) {
        SCOPED_TRACE(growth);
        // A table with one more button each time, which the kept original lacks.
        const ButtonEntry extra{static_cast<std::uint8_t>(0xA0 + growth), A::dpiUp()};
        grown.push_back(extra);
        const auto original = channel.original(ButtonTable(2, grown), true);
        ASSERT_TRUE(original.has_value() && original->has_value());
        // The first overflow region has no number, so round 2 continues with 2.more2.json and
        // round 8 ends with 2.more8.json.
        const std::string region =
            growth == 1 ? "2.more.json" : "2.more" + std::to_string(growth) + ".json";
        if (growth <= 8) {
            EXPECT_EQ(**original, ButtonTable(2, grown));
            // An overflow file holds just the button added in its round; the earlier ones stay in
            // the files already kept.
            EXPECT_EQ(readFile(unit.file(nagaFilePrefix, region)), fileOf({extra}));
        } else {
            // Running out of regions is no error: the call still gives a table, only without an
            // action for button 0xA9.
            EXPECT_EQ((*original)->action(extra.id), std::nullopt);
            EXPECT_FALSE(std::filesystem::exists(unit.file(nagaFilePrefix, region)));
        }
    }
    // Without creating, the kept regions give the same table.
    EXPECT_EQ(channel.original(ButtonTable(2, grown), false).value()->entries().size(),
              grown.size() - 1);
    // These are 2.json and its eight overflow files.
    EXPECT_EQ(namesIn(unit.folder.store()).size(), 9U);
}

TEST(ChannelMemory, AnOriginalThatNoLongerParsesIsDamaged) {
    // The start of a JSON object, cut off inside its first key, so it cannot parse.
    const Bytes broken{'{', '"', 'v'};
    struct Case {
        std::string name;
        // Region names without the unit's prefix, each with the bytes put there before the
        // original is asked for.
        std::vector<std::pair<std::string, Bytes>> kept;
        Result<std::optional<ButtonTable>> expected;
    };
    // The last case splits this table over two files, button 1 in 2.json and button 2 in
    // 2.more.json, and expects both parts joined. In the case before it, a readable 2.json does
    // not make up for a broken overflow file.
    const ButtonTable table(2, {{1, left}, {2, A::fn()}});
    const std::vector<Case> cases{
        {"nothing kept", {}, std::optional<ButtonTable>()},
        {"table", {{"2.json", broken}}, fail(PeripheralError::damaged)},
        {"overflow",
         {{"2.json", fileOf({{1, left}})}, {"2.more.json", broken}},
         fail(PeripheralError::damaged)},
        {"whole",
         {{"2.json", fileOf({{1, left}})}, {"2.more.json", fileOf({{2, A::fn()}})}},
         std::optional(table)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own unit, so files kept for one case cannot answer for the next.
        EmulatedUnit unit(twoProfiles());
        for (const auto& [region, bytes] : c.kept)
            ASSERT_TRUE(unit.files->keep(bytes, nagaFilePrefix + region));
        EXPECT_EQ(unit.channel->original(table, false), c.expected);
    }
}

TEST(ChannelMemory, JournalRegionNamesFindTheirSteps) {
    EmulatedUnit unit(Model::highFrequencyKeyboard());
    Channel& channel = *unit.channel;
    const TravelBatch first = channel.batches(TravelBatch::Kind::actuation).front();
    // A travel region is named by its kind, the profile and the first key of its batch in hex. The
    // literal names with 6e below hold only while the first batch starts with this key.
    ASSERT_EQ(first.keys.front(), 0x6E);
    const TravelBatch rapid = channel.batches(TravelBatch::Kind::rapidTrigger).back();
    const std::vector<std::string> found{"3.json", "rate.0", "rate.6", "actuation.1.6e",
                                         rapid.region(2)};
    for (const std::string& region : found) {
        SCOPED_TRACE(region);
        // The bytes given here come back as the step's wanted content, which shows that the lookup
        // passes them through unchanged.
        const auto step = channel.step(region, Bytes{0x01});
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->region, region);
        EXPECT_EQ(step->wanted, Bytes{0x01});
    }
    // Each step judges its own kind of content.
    EXPECT_TRUE(channel.step("rate.0", {})->isValid(Bytes{0x08}));
    EXPECT_FALSE(channel.step("rate.0", {})->isValid(Bytes{0x03}));
    // A travel record is the key followed by four value bytes. The batch's content is one such
    // record for each of its keys, in the batch's order.
    Bytes records;
    for (std::uint8_t key : first.keys) {
        records.push_back(key);
        records.insert(records.end(), 4, 0x00);
    }
    EXPECT_TRUE(channel.step("actuation.1.6e", {})->isValid(records));
    EXPECT_TRUE(channel.step("1.json", {})->isValid(fileOf({{1, left}})));
    EXPECT_EQ(channel.step("rate.0", {})->read(), Bytes{0x01});  // 8000 Hz

    // Near misses of valid names: overflow regions belong to originals and have no step, rate
    // slots end at 6, 256 does not fit a profile's byte, and no actuation batch starts with key
    // 0xFF.
    for (const std::string region :
         {"2.more.json", "2.more8.json", "rate.9", "rate.7", "256.json", "x.json", "-1.json",
          "json", "actuation.1.ff", "actuation.x.6e", "travel.1.6e", "journal", ""}) {
        SCOPED_TRACE(region);
        EXPECT_FALSE(channel.step(region, {}).has_value());
    }
}

TEST(ChannelMemory, StepsRefuseBytesThatDoNotFitTheirRegionWithoutSendingThem) {
    // Journal entries come from a file: whatever they hold, a step never sends it malformed.
    EmulatedUnit unit(Model::highFrequencyKeyboard());
    Channel& channel = *unit.channel;
    const TravelBatch batch = channel.batches(TravelBatch::Kind::actuation).front();
    struct Case {
        std::string name;
        Step step;
        Bytes bytes;
    };
    // With five bytes to a record, 80 bytes make 16 records, one too many. The 75 bytes make 15
    // records, but all of them name key 0x01 instead of the batch's keys.
    const std::vector<Case> cases{
        {"two codes for one slot", channel.step(PollingSlot::memory, {}), Bytes{0x01, 0x02}},
        {"no code", channel.step(PollingSlot::ofProfile(1).value(), {}), Bytes{}},
        {"more records than a report holds", channel.step(batch, 1, {}), Bytes(80, 0x6E)},
        {"records of other keys", channel.step(batch, 1, {}), Bytes(75, 0x01)},
        {"not a button file", channel.tableStep(1, {}), Bytes{'{', '}'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted after the steps were built, so requests made while building them cannot hide one
        // sent by the write.
        const std::size_t sent = unit.device->requests().size();
        EXPECT_EQ(c.step.write(c.bytes), fail(PeripheralError::invalidValue));
        EXPECT_EQ(unit.device->requests().size(), sent);
    }
}

TEST(ChannelMemory, TableWritesSendVitalActionsFirstAndMirrorTheActiveMouseProfile) {
    struct Case {
        std::string name;
        std::uint8_t profile;
        // Pairs of profile and button in the order sent. Profile 0 stands for the settings in
        // effect.
        std::vector<std::pair<int, int>> writes;
    };
    // Button 2 takes Fn, 4 DPI up, 5 the primary click.
    const std::vector<Case> cases{
        {"active profile", 1, {{1, 2}, {1, 5}, {1, 4}, {0, 2}, {0, 4}, {0, 5}}},
        {"inactive profile", 2, {{2, 2}, {2, 5}, {2, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(twoProfiles());
        Channel& channel = *unit.channel;
        const ButtonTable before = *channel.buttonTable(c.profile).value();
        const std::vector<ButtonEntry> wanted =
            before.applying({{2, A::fn()}, {4, A::dpiUp()}, {5, left}}).entries();
        // Puts the table from before the write in the cache. The write must drop it, or later
        // readers would get the old actions.
        channel.tables().emplace(c.profile, before);
        ASSERT_EQ(channel.memory()->transaction({channel.tableStep(c.profile, fileOf(wanted))}),
                  ok());
        EXPECT_EQ(actionWrites(*unit.device), c.writes);
        EXPECT_FALSE(channel.tables().contains(c.profile));
        // Button 5 in effect turns into the primary click only through the mirror; after a write
        // to the inactive profile it is still the forward button.
        EXPECT_EQ(channel.send(commands::button(5, 0)),
                  c.profile == 1 ? left : A::mouse(MouseFunction::forward));
    }

    // A keyboard's active profile is never mirrored.
    EmulatedUnit keyboard(Model::highFrequencyKeyboard());
    Channel& channel = *keyboard.channel;
    const ButtonTable before = *channel.buttonTable(1).value();
    const Bytes wanted = fileOf(before.applying({{0x1F, A::fn()}, {0x20, A::dpiUp()}}).entries());
    ASSERT_EQ(channel.memory()->transaction({channel.tableStep(1, wanted)}), ok());
    // Both writes go to profile 1 and none to profile 0, although profile 1 is the active one.
    EXPECT_EQ(actionWrites(*keyboard.device),
              (std::vector<std::pair<int, int>>{{1, 0x1F}, {1, 0x20}}));
}

}  // namespace
}  // namespace cobaltine::razer
