// Reading and writing a Razer device's assignments as input entries: the cached tables, the
// original and factory snapshots, planned batches with their account, single writes, the button
// file, a power cut in the middle of a batch, and a keyboard that lacks a control key.
#include <algorithm>

#include <gtest/gtest.h>

#include "razer_device/ActionMapping.h"
#include "razer_device/ButtonFiles.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"

namespace cobaltine::razer {
namespace {

using cobaltine::testing::namesIn;
using cobaltine::testing::readFile;
using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Fault = RazerEmulator::ButtonWrite::Kind;
using A = ButtonAction;
using I = InputAction;

using testing::nagaFilePrefix;

// The Naga V3 Pro with profiles 1 and 2, profile 1 active.
Model naga() {
    Model model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    return model;
}

int buttonReads(const EmulatedUnit& unit) {
    return unit.requestsOf(0x02, 0x8C) + unit.requestsOf(0x02, 0x8D);
}

int actionWrites(const EmulatedUnit& unit) {
    return static_cast<int>(testing::actionWrites(*unit.device).size());
}

A heldOn(const EmulatedUnit& unit, RazerEmulator::Setting setting, std::uint8_t store,
         std::uint8_t id) {
    const auto bytes = unit.device->stored(setting, Bytes{store, id});
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return A::disabled();
    return A::fromBlock(ByteView(*bytes).subspan(3, A::blockLength));
}

TEST(InputAssignments, TheEditorsTableIsAlwaysReadWhileSnapshotsUseTheCache) {
    EmulatedUnit unit(naga());
    Channel& channel = *unit.channel;
    const int perTable = static_cast<int>(unit.device->model().buttons.size());

    const auto first = channel.inputTable(2);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->set, 2);
    EXPECT_EQ(first->entries.front(), (InputEntry{0x01, I::mouse(MouseButton::left)}));
    EXPECT_EQ(first->entries.size(), static_cast<std::size_t>(perTable));
    ASSERT_TRUE(channel.inputTable(2).has_value());
    EXPECT_EQ(buttonReads(unit), 2 * perTable);

    // The factory snapshot: the model's buttons of the table, by id.
    const auto factory = channel.inputSnapshot(InputSnapshot::factory, 2);
    ASSERT_TRUE(factory.has_value() && factory->has_value());
    EXPECT_EQ(buttonReads(unit), 2 * perTable);
    EXPECT_EQ((*factory)->size(), static_cast<std::size_t>(perTable));
    EXPECT_TRUE(std::ranges::is_sorted(**factory, {}, &InputEntry::slot));
    EXPECT_EQ(std::ranges::count((*factory).value(), InputEntry{0x39, I::native()}), 1);

    // No original is kept for a profile not in effect, and none exists yet.
    EXPECT_EQ(channel.inputSnapshot(InputSnapshot::original, 2).value(), std::nullopt);
    EXPECT_TRUE(namesIn(unit.folder.store()).empty());
    // For the profile in effect it is kept now.
    const auto original = channel.inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(original.has_value() && original->has_value());
    EXPECT_EQ(**original, channel.inputTable(1)->entries);

    // A mouse without a model has no factory assignments.
    EmulatedUnit unknown(Model::withoutProductID());
    EXPECT_EQ(unknown.channel->inputSnapshot(InputSnapshot::factory, 1).value(), std::nullopt);

    for (const int set : {-1, 256, 9}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(channel.inputTable(set), fail(PeripheralError::invalidValue));
    }
}

TEST(InputAssignments, ABatchIsPlannedWrittenAndAccountedFor) {
    EmulatedUnit unit(naga());
    Channel& channel = *unit.channel;
    const auto before = *channel.buttonTable(1).value();
    // The primary click is locked on this model; native writes the button's own function.
    const auto result = channel.setInputs({{0x01, I::mouse(MouseButton::right)},
                                           {0x04, I::native()},
                                           {0x05, I::device(DeviceAction::dpiUp)}},
                                          1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, (std::vector<InputEntry>{{0x04, I::native()},
                                                        {0x05, I::device(DeviceAction::dpiUp)}}));
    EXPECT_EQ(result->withheld, std::vector<int>{0x01});
    EXPECT_EQ(result->interruption, std::nullopt);
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::buttons, 1, 0x04), A::firmwareDefault(0x04));
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::buttons, 0, 0x05), A::dpiUp());
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::buttons, 1, 0x01),
              A::mouse(MouseFunction::left));

    // The original was kept before the first write; the cache holds what was written.
    EXPECT_EQ(readFile(unit.file(nagaFilePrefix, "1.json")),
              ButtonFiles::data(before.entries()).value());
    EXPECT_EQ(channel.tables().at(1),
              before.applying({{0x04, A::firmwareDefault(0x04)}, {0x05, A::dpiUp()}}));

    // Writing what the buttons hold plans nothing.
    const int writes = actionWrites(unit);
    const auto again = channel.setInputs({{0x04, I::native()}}, 1);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, InputResult{});
    EXPECT_EQ(actionWrites(unit), writes);
}

// Another program, or the unit's other link, assigns a button after this channel's last reading:
// a batch putting back what that reading showed reaches the mouse, planned against the table the
// mouse holds now, not answered done with nothing sent while the button holds the other action.
TEST(InputAssignments, ABatchIsPlannedAgainstTheTableTheMouseHoldsNow) {
    EmulatedUnit unit(naga());
    Channel& channel = *unit.channel;
    const auto shown = channel.inputTable(1);
    ASSERT_TRUE(shown.has_value());
    const auto button = std::ranges::find(shown->entries, 0x05, &InputEntry::slot);
    ASSERT_NE(button, shown->entries.end());
    const InputEntry window = *button;
    const A held = heldOn(unit, RazerEmulator::Setting::buttons, 1, 0x05);

    Channel other(unit.device, unit.device->model().productID, unit.device->model().name,
                  unit.files, unit.log.pause());
    ASSERT_TRUE(other.setInputs({{0x05, I::device(DeviceAction::dpiUp)}}, 1).has_value());
    ASSERT_EQ(heldOn(unit, RazerEmulator::Setting::buttons, 1, 0x05), A::dpiUp());

    const int writes = actionWrites(unit);
    const auto result = channel.setInputs({window}, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, std::vector<InputEntry>{window});
    EXPECT_GT(actionWrites(unit), writes);
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::buttons, 1, 0x05), held);
}

TEST(InputAssignments, BatchesThatAreRefusedWriteNothing) {
    struct Case {
        std::string name;
        Model model;
        std::vector<InputEntry> entries;
        int set;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"a profile not in effect",
         naga(),
         {{0x04, I::device(DeviceAction::dpiUp)}},
         2,
         PeripheralError::stale},
        {"a macro on a side button",
         naga(),
         {{0x40, I::macro(5)}},
         1,
         PeripheralError::invalidValue},
        {"native on a key without a function of its own",
         Model::highFrequencyKeyboard(),
         {{0x1F, I::native()}},
         1,
         PeripheralError::invalidValue},
        {"a slot the layout does not have",
         naga(),
         {{0x99, I::disabled()}},
         1,
         PeripheralError::invalidValue},
        {"a slot outside the ids",
         naga(),
         {{300, I::disabled()}},
         1,
         PeripheralError::invalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(c.model);
        EXPECT_EQ(unit.channel->setInputs(c.entries, c.set), fail(c.error));
        EXPECT_EQ(actionWrites(unit), 0);
    }
}

TEST(InputAssignments, AKeyboardKeepsItsMacroKeysAndWritesChords) {
    EmulatedUnit unit(Model::highFrequencyKeyboard());
    Channel& channel = *unit.channel;
    const auto table = channel.inputTable(1);
    ASSERT_TRUE(table.has_value());
    // Every macro key shows its own function.
    for (const int id : {0xD6, 0xD7, 0xD8})
        EXPECT_TRUE(std::ranges::count(table->entries, InputEntry{id, I::native()}) == 1) << id;

    ASSERT_TRUE(channel.setInputs({{0xD7, I::key(0, 0x04)}, {0x1F, I::key(0, 0x05)}}, 1));
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::keys, 1, 0xD7), A::chord(0, 0x04));
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::keys, 1, 0x1F), A::chord(0, 0x05));
    // Back to its own function: the factory action is written back as it is.
    ASSERT_TRUE(channel.setInput({0xD7, I::native()}, 1));
    EXPECT_EQ(heldOn(unit, RazerEmulator::Setting::keys, 1, 0xD7), A::macroKey(2));
}

TEST(InputAssignments, AKeyboardThatLacksAControlKeyShowsAndTakesNoAssignment) {
    Model model = Model::highFrequencyKeyboard();
    model.absentKeys = {0xD7, 0xD8};  // one macro key only
    EmulatedUnit unit(model);
    Channel& channel = *unit.channel;
    auto readsOf = [&unit](std::uint8_t id) {
        return std::ranges::count_if(unit.device->requests(), [id](const Report& r) {
            return r.commandClass == 0x02 && r.commandID == 0x8D && r.arguments[1] == id;
        });
    };
    // Every key of the table is read as one the keyboard has: the refused read of 0xD7 is sent
    // three times and fails the whole table, so no assignment is shown or written.
    EXPECT_EQ(channel.inputTable(1), fail(PeripheralError::failure));
    EXPECT_EQ(readsOf(0xD7), 3);
    EXPECT_EQ(readsOf(0xD8), 0);
    EXPECT_EQ(channel.setInput({0x1F, I::key(0, 0x05)}, 1), fail(PeripheralError::failure));
    EXPECT_EQ(actionWrites(unit), 0);
    // The layout reads no key and still offers the lacking ones.
    const auto layout = channel.inputLayout();
    ASSERT_TRUE(layout.has_value() && layout->has_value());
    EXPECT_NE(std::ranges::find((*layout)->slots(), 0xD7), (*layout)->slots().end());
    // The diagnostic report leaves the refused keys out of its table.
    for (const std::string& line : channel.report())
        EXPECT_FALSE(line.starts_with("02 8D 0A 01 D7") || line.starts_with("02 8D 0A 01 D8"))
            << line;
}

TEST(InputAssignments, ASingleWriteReportsOneError) {
    struct Case {
        std::string name;
        RazerEmulator::Faults faults;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"refused", {.buttonWrites = {{0x04, {Fault::refused}}}}, PeripheralError::failure},
        {"not kept", {.buttonWrites = {{0x04, {Fault::notStored}}}}, PeripheralError::unverified},
        {"unanswered", {.buttonWrites = {{0x04, {Fault::timeout}}}}, PeripheralError::timeout},
        {"the locked primary click", {}, PeripheralError::invalidValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(naga());
        unit.device->setFaults(c.faults);
        const int slot = c.faults.buttonWrites.empty() ? 0x01 : 0x04;
        EXPECT_EQ(unit.channel->setInput({slot, I::mouse(MouseButton::middle)}, 1), fail(c.error));
    }
    EmulatedUnit unit(naga());
    EXPECT_TRUE(unit.channel->setInput({0x04, I::mouse(MouseButton::middle)}, 1).has_value());
}

TEST(InputAssignments, AfterAnInterruptionTheTableIsReadAgain) {
    EmulatedUnit unit(naga());
    Channel& channel = *unit.channel;
    ASSERT_TRUE(channel.inputTable(1).has_value());
    unit.device->setFaults({.buttonWrites = {{0x05, {Fault::timeout}}}});
    const auto result = channel.setInputs(
        {{0x04, I::device(DeviceAction::dpiUp)}, {0x05, I::device(DeviceAction::dpiDown)}}, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->interruption, PeripheralError::timeout);
    EXPECT_EQ(result->applied, (std::vector<InputEntry>{{0x04, I::device(DeviceAction::dpiUp)}}));
    EXPECT_FALSE(channel.tables().contains(1));

    unit.device->setFaults({});
    const int reads = buttonReads(unit);
    ASSERT_TRUE(channel.setInputs({{0x05, I::device(DeviceAction::dpiDown)}}, 1).has_value());
    EXPECT_GE(buttonReads(unit) - reads, static_cast<int>(unit.device->model().buttons.size()));
    EXPECT_EQ(channel.tables().at(1).action(0x04), A::dpiUp());
    EXPECT_EQ(channel.tables().at(1).action(0x05), A::dpiDown());
}

TEST(InputAssignments, ExportAndImportThroughAButtonFile) {
    EmulatedUnit unit(naga());
    Channel& channel = *unit.channel;
    const std::vector<InputEntry> entries{{0x01, I::mouse(MouseButton::left)},
                                          {0x04, I::native()},
                                          {0x40, I::key(0x02, 0x04)},
                                          {0x50, I::media(0xCD)}};
    const auto archive = channel.inputArchive(entries, 1);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(channel.inputEntries(*archive, 1), entries);
    // Nothing is written, and no original is kept by an export.
    EXPECT_EQ(actionWrites(unit), 0);
    EXPECT_TRUE(namesIn(unit.folder.store()).empty());
    EXPECT_EQ(channel.inputArchive({{0x40, I::macro(3)}}, 1), fail(PeripheralError::invalidValue));

    struct Case {
        std::string file;
        PeripheralError error;
    };
    for (const Case& c : {Case{R"({"version": 2})", PeripheralError::notSupported},
                          Case{R"({"version": 1, "buttons": [{"id": 1, "action": [1,1,1,0,0,0]}]})",
                               PeripheralError::invalidValue},
                          Case{"not a file", PeripheralError::invalidValue}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(channel.inputEntries(Bytes(c.file.begin(), c.file.end()), 1), fail(c.error));
    }
}

TEST(InputAssignments, APowerCutInsideABatchLeavesTheOriginalOnDisk) {
    EmulatedUnit unit(naga());
    const auto before = *unit.channel->buttonTable(1).value();
    // The first write lands; then the power goes.
    unit.device->setFaults({.powerCutAfter = 1});
    const auto result = unit.channel->setInputs(
        {{0x04, I::device(DeviceAction::dpiUp)}, {0x05, I::device(DeviceAction::dpiDown)}}, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->interruption.has_value());
    EXPECT_TRUE(result->applied.empty());
    EXPECT_FALSE(unit.channel->tables().contains(1));

    // Single writes of a batch are not journaled: the original alone describes the table as it
    // was, and a new channel after the power came back offers it.
    EXPECT_FALSE(std::filesystem::exists(unit.file(nagaFilePrefix, "journal")));
    EXPECT_EQ(readFile(unit.file(nagaFilePrefix, "1.json")),
              ButtonFiles::data(before.entries()).value());
    unit.device->powerCycle();
    Channel& fresh = unit.connect();
    const auto original = fresh.inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(original.has_value() && original->has_value());
    std::vector<InputEntry> expected;
    for (const ButtonEntry& entry : before.entries())
        expected.push_back({entry.id, input(entry.action, entry.id)});
    EXPECT_EQ(**original, expected);
}

}  // namespace
}  // namespace cobaltine::razer
