// The Kone II's originals put back against its emulator: only the active profile's blocks and the
// global block, kept originals that are not sound ignored, buttons without a left click never
// written; the settings it keeps and their rewrite for a probe; the diagnostic report.
#include <gtest/gtest.h>

#include <stop_token>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Kone2Rig.h"
#include "peripherals/contract/JobCancellation.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// Two lowercase digits for each byte with single spaces between, matching the form of the driver's
// report, so lines can be compared as text.
std::string kone2RestoreHex(const Bytes& bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

// The blocks written to the mouse (the selects of block reads are not counted).
std::size_t kone2RestoreBlockWrites(const Kone2Rig& rig) {
    // The ids are those of the settings (0x06), the buttons (0x07) and the global block (0x11).
    // Activations (0x05) are not counted either, since they change no block.
    return rig.sent(0x06).size() + rig.sent(0x07).size() + rig.sent(0x11).size();
}

// Changes the global block, the active profile's settings and its buttons through the driver, so
// that the three originals are kept.
void kone2RestoreChangeAll(Kone2Mouse& mouse, int set) {
    // The debounce lives in the global block, the DPI in the settings and the input in the
    // buttons, so three regions change. The caller must pass a set of the active profile. An
    // assertion that fails here leaves this helper only; the calling test goes on.
    ASSERT_TRUE(mouse.setSwitch(SwitchSetting::debounce, 8).has_value());
    ASSERT_TRUE(mouse.setDPI(1200, std::nullopt).has_value());
    ASSERT_TRUE(mouse.setInput({4, InputAction::key(0, 0x05)}, set).has_value());
}

TEST(Kone2Restore, WithoutOriginalsThereIsNothingToRestore) {
    Kone2Rig rig;
    EXPECT_EQ(rig.device->canRestore().value(), false);
    ASSERT_TRUE(rig.device->restoreOriginal().has_value());
    // Restoring without originals counts as success and stays silent: not even a select for a
    // block read is sent.
    EXPECT_TRUE(rig.mouse->received().empty());
}

TEST(Kone2Restore, PutsTheGlobalBlockAndTheActiveProfilesBlocksBackInOneTransaction) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(2);
    // The blocks are copied before the driver touches them, so the comparison after the restore
    // does not rest on what the driver kept.
    const Bytes global = rig.mouse->global();
    const Bytes settings = rig.mouse->settings(2);
    const Bytes buttons = rig.mouse->buttons(2);
    kone2RestoreChangeAll(*rig.device, 3);
    // Guards the test itself: if the change had not reached the mouse, the equality checks after
    // the restore would pass without proving anything.
    ASSERT_NE(rig.mouse->settings(2), settings);
    EXPECT_EQ(rig.device->canRestore().value(), true);

    // The changes above can activate the profile themselves, so the restore is measured from this
    // count. Exactly one more is expected, although three blocks are put back.
    const std::size_t activations = rig.mouse->activations().size();
    ASSERT_TRUE(rig.device->restoreOriginal().has_value());
    EXPECT_EQ(rig.mouse->global(), global);
    EXPECT_EQ(rig.mouse->settings(2), settings);
    EXPECT_EQ(rig.mouse->buttons(2), buttons);
    // The restored settings take effect: the profile was activated again.
    EXPECT_EQ(rig.mouse->activations().size(), activations + 1);
    EXPECT_EQ(rig.mouse->effective(), settings);
    // With the blocks equal to their originals again, there is nothing left to offer.
    EXPECT_EQ(rig.device->canRestore().value(), false);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
}

TEST(Kone2Restore, AnotherProfilesChangedButtonsAreNotRestored) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(1);
    // Changed while profile 1 is active, so an original is kept for its buttons. Set 2 is that
    // profile counted from 1.
    ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0, 0x05)}, 2).has_value());
    const Bytes changed = rig.mouse->buttons(1);
    rig.mouse->setActiveProfile(0);

    // With profile 0 active, the original kept for profile 1 does not count: a restore covers the
    // active profile and the global block.
    EXPECT_EQ(rig.device->canRestore().value(), false);
    // The setInput above has already written a block, so the restore is compared with this count
    // and not with zero.
    const std::size_t writes = kone2RestoreBlockWrites(rig);
    ASSERT_TRUE(rig.device->restoreOriginal().has_value());
    EXPECT_EQ(kone2RestoreBlockWrites(rig), writes);
    EXPECT_EQ(rig.mouse->buttons(1), changed);
}

// Files can be spoiled or belong to another profile, so an original is checked as strictly as a
// block from the mouse before it may be written.
TEST(Kone2Restore, KeptOriginalsThatAreNotSoundAreIgnored) {
    struct Spoiled {
        // The name an original is kept under: g for the global block, s0 and b0 for the settings
        // and buttons of profile 0.
        const char* region;
        std::function<Bytes(const Kone2Emulator&)> original;
    };
    // Each row breaks a different rule: the sum, the profile index and the length. The last two
    // are sealed again, so the sum cannot be what gives them away. The extra byte goes in ahead of
    // the two trailer bytes, making 102 instead of 101.
    const std::vector<Spoiled> cases{
        {"g",
         [](const Kone2Emulator& e) {
             Bytes bytes = e.global();
             bytes[2] = 9;  // the sum no longer fits
             return bytes;
         }},
        {"s0",
         [](const Kone2Emulator& e) {
             Bytes bytes = e.settings(0);
             bytes[2] = 1;  // another profile's block
             return Kone2::sealed(bytes);
         }},
        {"b0",
         [](const Kone2Emulator& e) {
             Bytes bytes = e.buttons(0);
             bytes.insert(bytes.end() - 2, 0x00);  // one byte too long
             return Kone2::sealed(bytes);
         }},
    };
    for (const Spoiled& row : cases) {
        SCOPED_TRACE(row.region);
        Kone2Rig rig;
        // The original is placed straight into the store, past the driver, which would not keep
        // such a block itself. The device works on the same store and finds it there.
        UnitOriginals files = *rig.device->store().copies();
        ASSERT_TRUE(files.keep(row.original(*rig.mouse), row.region));
        EXPECT_EQ(rig.device->canRestore().value(), false);
        // An unusable original is treated like none at all: the restore succeeds and writes
        // nothing, instead of failing.
        ASSERT_TRUE(rig.device->restoreOriginal().has_value());
        EXPECT_EQ(kone2RestoreBlockWrites(rig), 0u);
    }
}

TEST(Kone2Restore, ButtonsWithoutTheLeftClickAreNeverWritten) {
    Kone2Rig rig;
    // Builds a sound buttons block whose primary button is a right click, to be planted as the
    // original of profile 0.
    rig.mouse->setPrimaryRightClick(0);
    const Bytes rightClick = rig.mouse->buttons(0);
    UnitOriginals files = *rig.device->store().copies();
    ASSERT_TRUE(files.keep(rightClick, "b0"));
    // Puts the default block of a new emulator back, so the mouse has its left click and differs
    // from the planted original.
    rig.mouse->setButtons(0, Kone2Emulator().buttons(0));
    // Gives the restore a second, harmless block to put back. Without it the test could not tell a
    // refusal of the whole restore from one that skips just the buttons.
    ASSERT_TRUE(rig.device->setSwitch(SwitchSetting::debounce, 8).has_value());
    const Bytes changedGlobal = rig.mouse->global();
    const std::size_t writes = kone2RestoreBlockWrites(rig);

    // There are originals that differ from the mouse, so a restore is offered; the left click is
    // judged when it is carried out.
    EXPECT_EQ(rig.device->canRestore().value(), true);
    EXPECT_EQ(rig.device->restoreOriginal().error(), PeripheralError::notSupported);
    // The refusal comes before the first write. The global block therefore stays changed, and the
    // mouse is not left half restored.
    EXPECT_EQ(kone2RestoreBlockWrites(rig), writes);
    EXPECT_EQ(rig.mouse->global(), changedGlobal);
    EXPECT_NE(rig.mouse->buttons(0), rightClick);
}

TEST(Kone2Restore, PersistentSettings) {
    Kone2Rig rig;
    const std::set<Stored> expected{
        Stored::pointer(PointerSetting::dpi),
        Stored::pointer(PointerSetting::stageValues),
        Stored::pointer(PointerSetting::activeStage),
        Stored::pointer(PointerSetting::liftOff),
        Stored::rate,
        Stored::sensor(SensorSetting::angleSnapping),
        Stored::switches(SwitchSetting::debounce),
        Stored::power(PowerSetting::idle),
        Stored::brightness,
        Stored::effect,
        Stored::inputs,
    };
    EXPECT_EQ(rig.device->persistent().value(), expected);
    // The set is a fixed fact of the driver and must be given without asking the mouse.
    EXPECT_EQ(rig.mouse->reads(), 0);
}

TEST(Kone2Restore, RewriteWritesTheBlockOfEveryKeptSettingWithItsOwnBytes) {
    // The report id of the block each kept setting lives in.
    const std::map<Stored, std::uint8_t> regions{
        {Stored::pointer(PointerSetting::dpi), 0x06},
        {Stored::pointer(PointerSetting::stageValues), 0x06},
        {Stored::pointer(PointerSetting::activeStage), 0x06},
        {Stored::pointer(PointerSetting::liftOff), 0x11},
        {Stored::power(PowerSetting::idle), 0x06},
        {Stored::sensor(SensorSetting::angleSnapping), 0x11},
        {Stored::switches(SwitchSetting::debounce), 0x11},
        {Stored::rate, 0x06},
        {Stored::brightness, 0x06},
        {Stored::effect, 0x06},
        {Stored::inputs, 0x07},
    };
    // Goes through the full list of settings known to the program, so a setting missing from the
    // table above has to be refused and may not be written by accident.
    for (const Stored& key : Stored::all()) {
        SCOPED_TRACE(key.name());
        Kone2Rig rig;
        rig.mouse->setActiveProfile(3);
        // Taken before the rewrite, because a rewrite must send exactly these bytes and leave the
        // three blocks as they were.
        const std::map<std::uint8_t, Bytes> blocks{{0x06, rig.mouse->settings(3)},
                                                   {0x07, rig.mouse->buttons(3)},
                                                   {0x11, rig.mouse->global()}};
        const auto region = regions.find(key);
        if (region == regions.end()) {
            EXPECT_EQ(rig.device->rewrite(key).error(), PeripheralError::notSupported);
            EXPECT_EQ(kone2RestoreBlockWrites(rig), 0u);
            continue;
        }
        ASSERT_TRUE(rig.device->rewrite(key).has_value());
        const std::uint8_t id = region->second;
        // One report of the expected id with the unchanged bytes. Together with the total of 1
        // below, this rules out a second write and a write to a neighbouring block.
        EXPECT_EQ(rig.sent(id), std::vector<Bytes>{blocks.at(id)});
        EXPECT_EQ(kone2RestoreBlockWrites(rig), 1u);
        EXPECT_EQ(rig.mouse->settings(3), blocks.at(0x06));
        EXPECT_EQ(rig.mouse->buttons(3), blocks.at(0x07));
        EXPECT_EQ(rig.mouse->global(), blocks.at(0x11));
        // The same bytes do not take the profile again.
        EXPECT_TRUE(rig.mouse->activations().empty());
    }
}

// A rewrite sends back what is stored, so a value the driver does not accept must stop it, even
// though the block around it is sound.
TEST(Kone2Restore, RewriteRefusesBytesOutOfTheirRange) {
    struct OutOfRange {
        Stored key;
        std::function<void(Kone2Emulator&)> spoil;
    };
    // The block is sealed again after the change. Otherwise its wrong sum would be refused first
    // and the range check would never be reached.
    auto globalByte = [](std::size_t at, std::uint8_t value) {
        return [at, value](Kone2Emulator& e) {
            Bytes bytes = e.global();
            bytes[at] = value;
            e.setGlobal(Kone2::sealed(bytes));
        };
    };
    // The emulator changes profile 0, the active one on a new rig, which is the profile a rewrite
    // works on.
    auto settingsByte = [](std::size_t at, std::uint8_t value) {
        return [at, value](Kone2Emulator& e) { e.changeSettingsByte(0, at, value); };
    };
    // The values lie just outside what is accepted, for example 0 and 31 for the idle time, which
    // is refused on both sides. The DPI and the active stage share the stage byte, so a 5 there
    // stops both.
    const std::vector<OutOfRange> cases{
        {Stored::pointer(PointerSetting::dpi), settingsByte(Kone2::Settings::stageByte, 5)},
        {Stored::pointer(PointerSetting::activeStage), settingsByte(Kone2::Settings::stageByte, 5)},
        {Stored::pointer(PointerSetting::liftOff), globalByte(Kone2::Global::liftOffByte, 2)},
        {Stored::power(PowerSetting::idle), settingsByte(Kone2::Settings::idleByte, 0)},
        {Stored::power(PowerSetting::idle), settingsByte(Kone2::Settings::idleByte, 31)},
        {Stored::sensor(SensorSetting::angleSnapping),
         globalByte(Kone2::Global::angleSnappingByte, 2)},
        {Stored::switches(SwitchSetting::debounce), globalByte(Kone2::Global::debounceByte, 11)},
        {Stored::rate, settingsByte(Kone2::Settings::rateByte, 4)},
        {Stored::effect, settingsByte(Kone2::Settings::effectByte, 0x05)},
    };
    for (const OutOfRange& row : cases) {
        SCOPED_TRACE(row.key.name());
        Kone2Rig rig;
        row.spoil(*rig.mouse);
        EXPECT_EQ(rig.device->rewrite(row.key).error(), PeripheralError::notSupported);
        // Asked to stop, the refusal says that nothing was sent: a stopped probe ends at once.
        std::stop_source stop;
        stop.request_stop();
        // The job is not passed to the rewrite; it holds for as long as this object lives. It must
        // therefore be created before the call and stay in scope during it.
        const JobCancellation job(stop.get_token());
        // The same refused value now gives cancelled, so a stop request takes precedence over
        // notSupported.
        EXPECT_EQ(rig.device->rewrite(row.key).error(), PeripheralError::cancelled);
        EXPECT_EQ(kone2RestoreBlockWrites(rig), 0u);
    }

    // Without a model row the idle and debounce ranges are unknown.
    Kone2Rig unlisted(0x5099);
    for (const Stored& key :
         {Stored::power(PowerSetting::idle), Stored::switches(SwitchSetting::debounce)})
        EXPECT_EQ(unlisted.device->rewrite(key).error(), PeripheralError::notSupported);
    EXPECT_EQ(kone2RestoreBlockWrites(unlisted), 0u);
}

TEST(Kone2Restore, ReportListsFirmwareActiveProfileAndItsWholeBlocks) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(2);
    const std::vector<std::string> lines = rig.device->report();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "kone2 product 5008 firmware 1.23");
    // The raw info report stands beside the firmware read from it: 7b is 123, shown as 1.23 in the
    // line before.
    EXPECT_EQ(lines[1], "kone2 info 09 00 7b 00 00 00 00 00 00");
    // The report gives the index as the mouse counts it, from 0, unlike the profile state, which
    // would say 3.
    EXPECT_EQ(lines[2], "kone2 active 2");
    EXPECT_EQ(lines[3], "kone2 settings " + kone2RestoreHex(rig.mouse->settings(2)));
    EXPECT_EQ(lines[4], "kone2 buttons " + kone2RestoreHex(rig.mouse->buttons(2)));
    EXPECT_EQ(lines[5], "kone2 global " + kone2RestoreHex(rig.mouse->global()));
    // Every byte of both blocks, the trailer included: 69 and 101 hex pairs.
    EXPECT_EQ(lines[3].size(), std::string("kone2 settings ").size() + 69 * 3 - 1);
    EXPECT_EQ(lines[4].size(), std::string("kone2 buttons ").size() + 101 * 3 - 1);
    // Both blocks open with their id, their length and the profile index: 0x45 is 69 and 0x65 is
    // 101. The buttons go on with slot 0, whose 00 00 01 01 is the left click.
    EXPECT_TRUE(lines[3].starts_with("kone2 settings 06 45 02 "));
    EXPECT_TRUE(lines[4].starts_with("kone2 buttons 07 65 02 00 00 01 01 "));
}

TEST(Kone2Restore, ReportStopsAtItsFirstFailure) {
    Kone2Rig malformed;
    malformed.mouse->setShortInfo(true);
    // The info report comes first, so when it is too short the error is the only line and no
    // firmware line is made up.
    EXPECT_EQ(malformed.device->report(), std::vector<std::string>{"kone2 -> invalidResponse"});

    Kone2Rig corrupt;
    corrupt.mouse->setCorrupt(true);
    const std::vector<std::string> lines = corrupt.device->report();
    // The product, info and active lines do not depend on a block and stay. The settings read
    // fails in fourth place, and the buttons and global lines are not tried after it.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "kone2 active 0");
    EXPECT_EQ(lines[3], "kone2 -> invalidResponse");

    // Blocks come from the mouse even inside a pass.
    Kone2Rig cached;
    cached.device->beginPass();
    ASSERT_TRUE(cached.device->contents(Kone2::Block::settings, 0).has_value());
    // Changed behind the driver's back after the pass has kept the block. A report served from the
    // pass would still show the old brightness.
    cached.mouse->changeSettingsByte(0, Kone2::Settings::brightnessByte, 7);
    EXPECT_EQ(cached.device->report()[3],
              "kone2 settings " + kone2RestoreHex(cached.mouse->settings(0)));
}

}  // namespace
}  // namespace cobaltine::turtlebeach
