/*
 * Tests how a Corsair peripheral's inputs are offered, read, archived and compared with kept
 * originals, against an emulated device. A test builds a Config of device files, opens it through
 * the fixture, then checks the returned layout, table, archive or entries. The requests the device
 * records show what a call cost: the archive test expects no write from a reading, the last test a
 * single opening of a shared file. Those tests clear the recorded requests just before the call
 * they measure, since opening and setup talk to the device too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CorsairDeviceFixture.h"
#include "CorsairKeptOriginals.h"
#include "corsair_device/files/CorsairKeyboards.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

namespace {

// The ids are the first profile's base id plus the offset of the part, so these files belong to
// profile 1, the active set in the tests below.
constexpr std::uint16_t inputsKeysFile =
    CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::keysPart;
constexpr std::uint16_t inputsAssignmentsFile =
    CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::assignmentsPart;
constexpr std::uint16_t inputsActionFile =
    CorsairFactoryFiles::firstProfileFile + CorsairFactoryFiles::actionPart;

// A keys file of `slots` slots, every key present.
Bytes inputsKeysOf(int slots) {
    // Two zero head bytes come before the slots, so slot n is at byte n + 2: 8 slots make a file
    // of 10 bytes.
    Bytes keys{0, 0};
    keys.insert(keys.end(), static_cast<std::size_t>(slots), 0x01);
    return keys;
}

// The archive head: "CBC" and the version.
Bytes archiveOf(std::uint8_t version, const Bytes& records) {
    // The records follow the four head bytes unchecked, so a test can pass cut or otherwise
    // unsound ones.
    Bytes archive{'C', 'B', 'C', version};
    archive.insert(archive.end(), records.begin(), records.end());
    return archive;
}

}  // namespace

// Builds the device configurations the tests share. The helpers return plain Config values, so a
// test can change its own further before open().
class CorsairInputsTest : public CorsairDeviceFixture {
  protected:
    // The SABRE (no button table) on its cable, its active profile's keys file of 8 slots.
    static Config eightSlotMouse() {
        auto config = CorsairPresets::model(0x2B43, true);
        config.files[inputsKeysFile] = inputsKeysOf(8);
        return config;
    }
    // The same mouse with its slot 0 assigned `action` in the active profile.
    static Config mouseAssigning(const InputAction& action) {
        // Two files change together: the action file gets the bytes of the action, and the
        // assignments file gets an entry naming it for slot 0. The format is taken from the
        // assignments already there, so the new entry suits them. `action` must have a file form,
        // because the result of file() is dereferenced unchecked.
        auto config = eightSlotMouse();
        const Bytes& assignments = config.files.at(inputsAssignmentsFile);
        const auto format = BragiProfile::AssignmentFormat::of(assignments);
        config.files[inputsActionFile] = *BragiProfile::file(action);
        config.files[inputsAssignmentsFile] = BragiProfile::assignments(
            assignments, 0, format->assigning(inputsActionFile, action, 0, std::nullopt));
        return config;
    }
};

TEST_F(CorsairInputsTest, MouseWithoutButtonTableOffersClicksAndNativeSlots) {
    auto& peripheral = open(eightSlotMouse());
    auto layout = peripheral.inputLayout();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(*layout);
    EXPECT_EQ((*layout)->slots(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ((*layout)->locked(), (std::set<int>{0}));
    EXPECT_TRUE((*layout)->offersNative());
    EXPECT_EQ((*layout)->sets().size(), 3U);
    EXPECT_EQ((*layout)->activeSet(), 1);
    EXPECT_FALSE((*layout)->arrangement());

    auto table = peripheral.inputTable(1);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->entries.size(), 8U);
    EXPECT_EQ(table->entries[0].action, InputAction::mouse(MouseButton::left));
    EXPECT_EQ(table->entries[1].action, InputAction::mouse(MouseButton::right));
    // The factory assignment of slot 2.
    EXPECT_EQ(table->entries[2].action, InputAction::device(DeviceAction::dpiCycle));
    // Slots 3 to 7 have neither a click nor a factory assignment, so they read as native.
    for (std::size_t slot = 3; slot < 8; ++slot)
        EXPECT_EQ(table->entries[slot].action, InputAction::native()) << slot;

    // The device has 3 sets, so 7 names none of them and is refused instead of giving an empty
    // table.
    const auto outside = peripheral.inputTable(7);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), PeripheralError::invalidValue);
}

TEST_F(CorsairInputsTest, ClipperLocksItsFnKeyAndShowsOnlyItsDrawnKeys) {
    auto config = CorsairPresets::model(0x2B31, true);
    // The keys file marks slots 0 to 129 present, more than the drawing has, so the slots expected
    // below must come from the drawing and not from the file alone.
    config.files[inputsKeysFile] = inputsKeysOf(130);
    auto& peripheral = open(config);
    auto layout = peripheral.inputLayout();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(*layout);
    EXPECT_EQ((*layout)->slots(), CorsairKeyboards::clipperMini60ISO().slots());
    EXPECT_TRUE((*layout)->isLocked(122, 1));
    EXPECT_FALSE((*layout)->allowsModifiers());

    auto table = peripheral.inputTable(1);
    ASSERT_TRUE(table);
    // The table has to list the same slots as the layout, in the same order.
    std::vector<int> slots;
    for (const auto& entry : table->entries)
        slots.push_back(entry.slot);
    EXPECT_EQ(slots, CorsairKeyboards::clipperMini60ISO().slots());
    const auto control = std::find_if(table->entries.begin(), table->entries.end(),
                                      [](const InputEntry& e) { return e.slot == 105; });
    ASSERT_NE(control, table->entries.end());
    // 0xE0 is Left Control in the USB HID keyboard usages: a modifier key's default is an ordinary
    // key action, even though this layout allows no modifiers.
    EXPECT_EQ(control->action, InputAction::key(0, 0xE0));
}

TEST_F(CorsairInputsTest, KeyboardsRemappedInSoftwareHaveNoLayout) {
    auto config = CorsairPresets::model(0x2B11, true);
    // All factory profiles are changed, so the outcome doesn't depend on which one is active.
    // Their files lie filesPerProfile ids apart.
    for (int index = 0; index < CorsairPresets::factoryProfiles; ++index) {
        Bytes& profile = config.files[static_cast<std::uint16_t>(
            CorsairFactoryFiles::firstProfileFile + index * CorsairFactoryFiles::filesPerProfile)];
        profile[6] = 0;
        profile[7] = 0;
    }
    auto layout = open(config).inputLayout();
    // Having no layout is a successful answer with nothing in it, not an error.
    ASSERT_TRUE(layout);
    EXPECT_FALSE(*layout);
}

TEST_F(CorsairInputsTest, ArchiveRowsAndTheirReading) {
    auto& peripheral = open(eightSlotMouse());
    const InputAction key = InputAction::key(0, 0x04);
    const InputAction left = InputAction::mouse(MouseButton::left);
    // The slots are out of order on purpose: the archive keeps the order given, and reading it
    // back must return the same list.
    const std::vector<InputEntry> entries{{4, key}, {0, left}, {5, InputAction::native()},
                                          {6, InputAction::mouse(MouseButton::back)}};
    auto archive = peripheral.inputArchive(entries, 1);
    ASSERT_TRUE(archive);
    // Each record is a slot byte, a length byte and that many bytes of action file. Here slot 4 is
    // followed by 0x0A, for the 10 bytes of the key's file.
    Bytes expected{'C', 'B', 'C', 1, 0x04, 0x0A};
    const Bytes keyFile = *BragiProfile::file(key);
    ASSERT_EQ(keyFile.size(), 10U);
    expected.insert(expected.end(), keyFile.begin(), keyFile.end());
    const Bytes leftFile = *BragiProfile::file(left);
    ASSERT_EQ(leftFile.size(), 9U);
    expected.insert(expected.end(), {0x00, 0x09});
    expected.insert(expected.end(), leftFile.begin(), leftFile.end());
    // A native action has no file, so its record is just the slot and a length of 0.
    expected.insert(expected.end(), {0x05, 0x00});
    const Bytes backFile = *BragiProfile::file(InputAction::mouse(MouseButton::back));
    expected.push_back(0x06);
    expected.push_back(static_cast<std::uint8_t>(backFile.size()));
    expected.insert(expected.end(), backFile.begin(), backFile.end());
    EXPECT_EQ(*archive, expected);

    device->clearRequests();
    auto read = peripheral.inputEntries(*archive, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, entries);
    EXPECT_FALSE(wroteAnything());

    // A record holds its slot in one byte, so 255 is the highest that fits and 256 must be
    // refused, not wrapped to slot 0.
    const auto tooHigh = peripheral.inputArchive({{256, key}}, 1);
    ASSERT_FALSE(tooHigh);
    EXPECT_EQ(tooHigh.error(), PeripheralError::invalidValue);
}

TEST_F(CorsairInputsTest, ArchivesRefusedWhole) {
    auto& peripheral = open(eightSlotMouse());
    struct Case {
        const char* what;
        Bytes archive;
        PeripheralError error;
    };
    // The cut record follows a sound one (slot 5, native): it announces 10 bytes and has 2, and
    // the sound record must not be returned alone. Slot 8 is the first past the mouse's slots 0 to
    // 7. An unknown version gets an error of its own, apart from malformed archives.
    const std::vector<Case> cases{
        {"version 2", archiveOf(2, {0x05, 0x00}), PeripheralError::notSupported},
        {"a cut record", archiveOf(1, {0x05, 0x00, 0x04, 0x0A, 0x01, 0x02}),
         PeripheralError::invalidValue},
        {"a lone slot byte", archiveOf(1, {0x05}), PeripheralError::invalidValue},
        {"a slot past the defaults", archiveOf(1, {0x08, 0x00}), PeripheralError::invalidValue},
        {"another magic", Bytes{'C', 'B', 'X', 1}, PeripheralError::invalidValue},
        {"the magic alone", Bytes{'C', 'B', 'C'}, PeripheralError::invalidValue},
    };
    for (const Case& row : cases) {
        const auto read = peripheral.inputEntries(row.archive, 1);
        ASSERT_FALSE(read) << row.what;
        EXPECT_EQ(read.error(), row.error) << row.what;
    }
    // A head without records is a valid archive of no entries.
    auto empty = peripheral.inputEntries(archiveOf(1, {}), 1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // The profile is checked even when there are no records to apply to it.
    const auto noProfile = peripheral.inputEntries(archiveOf(1, {}), 9);
    ASSERT_FALSE(noProfile);
    EXPECT_EQ(noProfile.error(), PeripheralError::invalidValue);
}

TEST_F(CorsairInputsTest, LeftClickMustStayOnItsSlot) {
    // The left click counts whether it is the slot's default, as here, or assigned through an
    // action file, as in the next line.
    EXPECT_EQ(open(eightSlotMouse()).keepsLeftClick(0), true);
    EXPECT_EQ(open(mouseAssigning(InputAction::mouse(MouseButton::left))).keepsLeftClick(0), true);
    EXPECT_EQ(open(mouseAssigning(InputAction::mouse(MouseButton::right))).keepsLeftClick(0),
              false);
    // Slot 5 holds no left click, so the answer is false there as well.
    EXPECT_EQ(peripheral->keepsLeftClick(5), false);
}

TEST_F(CorsairInputsTest, OriginalEntriesReadASharedActionFileOnce) {
    constexpr std::uint16_t sharedAction = 0x0150;
    const InputAction back = InputAction::mouse(MouseButton::back);
    auto config = eightSlotMouse();
    config.files[sharedAction] = *BragiProfile::file(back);
    auto& peripheral = open(config);

    // Nothing kept: the original snapshot is the current table; no factory snapshot is known.
    auto table = peripheral.inputTable(1);
    ASSERT_TRUE(table);
    auto plain = peripheral.inputSnapshot(InputSnapshot::original, 1);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(*plain);
    EXPECT_EQ(**plain, table->entries);
    auto factory = peripheral.inputSnapshot(InputSnapshot::factory, 1);
    ASSERT_TRUE(factory);
    EXPECT_FALSE(*factory);

    // The kept assignments name one action file for slots 3 and 4.
    const Bytes now = device->files().at(inputsAssignmentsFile);
    const auto format = BragiProfile::AssignmentFormat::of(now);
    ASSERT_TRUE(format);
    // The second call starts from the result of the first, so both slots stay assigned. The rest
    // of the list is empty, unlike the device's current assignments.
    Bytes original = BragiProfile::assignments(
        format->empty(), 3, format->assigning(sharedAction, back, 3, std::nullopt));
    original = BragiProfile::assignments(original, 4,
                                         format->assigning(sharedAction, back, 4, std::nullopt));
    // A fatal failure inside the helper would return from the helper alone; the macro ends the
    // test too.
    ASSERT_NO_FATAL_FAILURE(keepOriginals(peripheral, {{inputsAssignmentsFile, original}}));

    device->clearRequests();
    auto entries = reopen().originalEntries(1);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 8U);
    // The kept assignments leave slot 2 empty, so it shows its default middle click and not the
    // DPI cycle the device's current file assigns.
    EXPECT_EQ((*entries)[2].action, InputAction::mouse(MouseButton::middle));
    EXPECT_EQ((*entries)[3].action, back);
    EXPECT_EQ((*entries)[4].action, back);
    int openings = 0;
    for (const auto& request : device->requests())
        if (request.order == 0x0D && request.payload.size() >= 3 &&
            (request.payload[1] | request.payload[2] << 8) == sharedAction)
            ++openings;
    EXPECT_EQ(openings, 1);
}

}  // namespace cobaltine::corsair
