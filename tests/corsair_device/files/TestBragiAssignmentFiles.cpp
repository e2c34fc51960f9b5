// The assignment, keys and action files: the v1 and v3 record editors, action files both ways,
// and the inputs of a profile.
#include <gtest/gtest.h>

#include "corsair_device/files/BragiFileMap.h"
#include "corsair_device/files/BragiProfile.h"
#include "peripherals/input/InputCatalog.h"

namespace cobaltine::corsair {
namespace {

using Format = BragiAssignmentFormat;
using Version = BragiAssignmentFormat::Version;
using testing::BragiFileMap;
using testing::bragiListFile;
using testing::bragiProfileFile;

// Both versions start a record with the slot and the part count. With one part, a v1 record is 8
// bytes long and a v3 record 12, as each v3 part takes 10 bytes.
const Format assignmentV1(Version::v1);
const Format assignmentV3(Version::v3);

TEST(BragiAssignmentRecord, WritesV1AndV3Records) {
    EXPECT_EQ(assignmentV1.empty(), (Bytes{0x3D, 0xAC, 0x00, 0x00}));
    EXPECT_EQ(assignmentV3.empty(), (Bytes{0x75, 0x00, 0x00, 0x00}));
    // The version is recognised from the head of the file, so even a file without records gives
    // its format back. A single byte is too short for that.
    EXPECT_EQ(Format::of(assignmentV1.empty()), assignmentV1);
    EXPECT_EQ(Format::of(Bytes{0x75}), std::nullopt);

    // slot 3, 1 part | 00 00 | action 0x6D60, 61 00
    const auto v1 =
        assignmentV1.assigning(0x6D60, InputAction::mouse(MouseButton::left), 3, std::nullopt);
    EXPECT_EQ(v1.bytes, (Bytes{0x03, 0x01, 0x00, 0x00, 0x60, 0x6D, 0x61, 0x00}));
    EXPECT_EQ(v1.action, 0x6D60);
    EXPECT_EQ(v1.slot, 3);

    // slot 3, 1 part | condition 0 | action 0x6D60 | option 41 (a key without modifiers) | 5 × 00
    const auto v3 = assignmentV3.assigning(0x6D60, InputAction::key(0, 0x04), 3, std::nullopt);
    EXPECT_EQ(v3.bytes,
              (Bytes{0x03, 0x01, 0x00, 0x00, 0x60, 0x6D, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(v3.action, 0x6D60);
    // Byte 6 is the option byte of the first part. The same key with a modifier gets 0x61 where
    // the key alone gets 0x41, and a media action gets 0x61 too.
    EXPECT_EQ(
        assignmentV3.assigning(0x6D60, InputAction::key(0x02, 0x04), 3, std::nullopt).bytes[6],
        0x61);
    EXPECT_EQ(assignmentV3.assigning(0x6D60, InputAction::media(0xE9), 3, std::nullopt).bytes[6],
              0x61);
}

// A slot can have conditional parts beside its normal one, the part whose condition is 0. Edits of
// the normal part must carry the conditional ones along unchanged.
TEST(BragiAssignmentRecord, KeepsConditionalPartsAndClearsPerVersion) {
    // slot 3, 2 parts: a conditional part (condition 0x0005, action 0x0700) and the normal part.
    const BragiAssignment conditional{
        3, 0x0600, {0x03, 0x02, 0x05, 0x00, 0x00, 0x07, 0x61, 0, 0, 0, 0,
                    0,    0x00, 0x00, 0x00, 0x06, 0x61, 0,    0, 0, 0, 0}};
    // The normal part is found by its condition and not by its place: here it is the second part,
    // and its action 0x0600 is returned.
    EXPECT_EQ(assignmentV3.normal(conditional.bytes), 0x0600);
    const auto assigned = assignmentV3.assigning(0x0800, InputAction::key(0, 4), 3, conditional);
    // The new normal part goes first and replaces the one with 0x0600. The conditional part
    // follows with its ten bytes as they were, so the count stays 2.
    EXPECT_EQ(assigned.bytes, (Bytes{0x03, 0x02, 0x00, 0x00, 0x00, 0x08, 0x41, 0, 0, 0, 0,
                                     0,    0x05, 0x00, 0x00, 0x07, 0x61, 0,    0, 0, 0, 0}));
    EXPECT_EQ(assigned.action, 0x0800);

    // Clearing removes the normal part only. The record survives with one conditional part, and
    // its action is empty because no normal part is left to name one.
    const auto cleared = assignmentV3.clearing(conditional);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->bytes, (Bytes{0x03, 0x01, 0x05, 0x00, 0x00, 0x07, 0x61, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cleared->action, std::nullopt);
    // Clearing a record that has no normal part changes nothing, so the step can be repeated; with
    // no record to start from there is none to return.
    EXPECT_EQ(assignmentV3.clearing(*cleared)->bytes, cleared->bytes);
    EXPECT_EQ(assignmentV3.clearing(std::nullopt), std::nullopt);

    const auto v1 =
        assignmentV1.assigning(0x6D60, InputAction::mouse(MouseButton::left), 3, std::nullopt);
    // A v1 record with its one part cleared has nothing left to keep, so the record itself goes.
    EXPECT_EQ(assignmentV1.clearing(v1), std::nullopt);

    // Dropping goes by action id and can hit a conditional part as well: without 0x0700 only the
    // normal part with 0x0600 remains. When the last part is dropped, the result is no record.
    EXPECT_EQ(assignmentV3.dropping({0x0700}, conditional)->bytes,
              (Bytes{0x03, 0x01, 0x00, 0x00, 0x00, 0x06, 0x61, 0, 0, 0, 0, 0}));
    EXPECT_EQ(assignmentV1.dropping({0x6D60}, v1), std::nullopt);
    // A record needs at least one part, and the count is a single byte, so 255 is the most it can
    // state. Neither 0 nor 256 parts give a record.
    EXPECT_EQ(assignmentV3.entry(1, {0x01, 0x00}, {}), std::nullopt);
    EXPECT_EQ(assignmentV3.entry(1, {0x01, 0x00}, std::vector<Bytes>(256, Bytes(10, 0))),
              std::nullopt);
}

TEST(BragiAssignmentsFile, ReadsRewritesAndListsActionOffsets) {
    // v1 | 2 bytes kept | slot 0 → 0x0300 | slot 1 → 0x0301 | a record cut short
    const Bytes file{0x3D, 0xAC, 0x12, 0x34, 0x00, 0x01, 0,    0,    0x00, 0x03, 0x61, 0x00, 0x01,
                     0x01, 0,    0,    0x01, 0x03, 0x61, 0x00, 0x02, 0x02, 0,    0,    0x02, 0x03};
    // The third record claims two parts but the file ends after six of its bytes. Reading stops
    // there and keeps the two whole records before it.
    const auto records = BragiProfile::assignments(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].slot, 1);
    EXPECT_EQ(records[1].action, 0x0301);
    // These are byte positions of the action ids in the file. Records start at 4 and 12, and the
    // id is four bytes into each, which gives 8 and 16.
    EXPECT_EQ(BragiProfile::actionOffsets(file), (std::vector<std::size_t>{8, 16}));
    EXPECT_EQ(BragiProfile::actions(file), (std::vector<std::uint16_t>{0x0300, 0x0301}));
    // The readers tolerate the cut record, but the file does not count as sound while bytes remain
    // that form no whole record.
    EXPECT_FALSE(BragiProfile::isSound(file, BragiProfile::Kind::assignments));

    const auto record =
        assignmentV1.assigning(0x0399, InputAction::mouse(MouseButton::back), 0, records[0]);
    const Bytes set = BragiProfile::assignments(file, 0, record);
    // The replaced record moves to the end, behind slot 1. The two bytes after the magic, 12 34,
    // are kept, and the cut record is left out, which makes the result sound.
    EXPECT_EQ(set, (Bytes{0x3D, 0xAC, 0x12, 0x34, 0x01, 0x01, 0,    0,    0x01, 0x03,
                          0x61, 0x00, 0x00, 0x01, 0,    0,    0x99, 0x03, 0x61, 0x00}));
    EXPECT_TRUE(BragiProfile::isSound(set, BragiProfile::Kind::assignments));
    // Passing no record removes the slot's record.
    EXPECT_EQ(BragiProfile::assignments(file, 1, std::nullopt),
              (Bytes{0x3D, 0xAC, 0x12, 0x34, 0x00, 0x01, 0, 0, 0x00, 0x03, 0x61, 0x00}));
    // This overload takes action ids instead of a slot: the record using 0x0300 goes and slot 1
    // stays.
    EXPECT_EQ(BragiProfile::assignments(file, std::set<std::uint16_t>{0x0300}),
              (Bytes{0x3D, 0xAC, 0x12, 0x34, 0x01, 0x01, 0, 0, 0x01, 0x03, 0x61, 0x00}));
    // A file whose head matches neither version reads as having no records, and an edit returns it
    // byte for byte, since its layout is unknown.
    const Bytes unknown{0x11, 0x22, 0x00, 0x01};
    EXPECT_EQ(BragiProfile::assignments(unknown, std::set<std::uint16_t>{0x0300}), unknown);
    EXPECT_TRUE(BragiProfile::assignments(unknown).empty());
}

TEST(BragiKeysFile, EditsOneSlotByte) {
    // Two head bytes, then one byte per slot, so slot 0 is at offset 2 and slot 1 at offset 3.
    const Bytes keys{0xAA, 0xBB, 0x03, 0x02};
    // Without a value the slot loses its 0x01 bit and keeps the rest: 0x03 becomes 0x02. With a
    // value, as in the next check, the byte is replaced whole.
    EXPECT_EQ(BragiProfile::keys(keys, 0, std::nullopt), (Bytes{0xAA, 0xBB, 0x02, 0x02}));
    EXPECT_EQ(BragiProfile::keys(keys, 1, 0x01), (Bytes{0xAA, 0xBB, 0x03, 0x01}));
    // Slot 2 would be at offset 4, just past this four-byte file. An edit never lengthens the
    // file; it gives no result, as it does for a file shorter than its head.
    EXPECT_EQ(BragiProfile::keys(keys, 2, 0x01), std::nullopt);
    EXPECT_EQ(BragiProfile::keys(Bytes{0xAA}, 0, 0x01), std::nullopt);
}

TEST(BragiActionFile, DecodesAndEncodesActions) {
    // magic 6E 07 | type 1 | 5 × 00 | 3 usages: left control, left shift, A
    const Bytes controlShiftA{0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x03, 0xE0, 0xE1, 0x04};
    // The usages 0xE0 and 0xE1 become modifier bits 0 and 1, together 0x03, and the remaining
    // usage 0x04 is the key. Encoding writes the modifiers first, lowest bit first, so the same
    // bytes return.
    EXPECT_EQ(BragiProfile::action(controlShiftA), InputAction::key(0x03, 0x04));
    EXPECT_EQ(BragiProfile::file(InputAction::key(0x03, 0x04)), controlShiftA);

    struct Row {
        const char* what;
        InputAction action;
        Bytes file;
    };
    // These rows must agree both ways. Media and device codes take two bytes, low byte first,
    // while a mouse button takes one.
    const std::vector<Row> both{
        {"mouse back",
         InputAction::mouse(MouseButton::back),
         {0x6E, 0x07, 0x02, 0, 0, 0, 0, 0, 0x04}},
        {"media", InputAction::media(0x00E9), {0x6E, 0x07, 0x03, 0, 0, 0, 0, 0, 0xE9, 0x00}},
        {"dpi cycle",
         InputAction::device(DeviceAction::dpiCycle),
         {0x6E, 0x07, 0x04, 0, 0, 0, 0, 0, 0x06, 0x00}},
    };
    for (const Row& row : both) {
        EXPECT_EQ(BragiProfile::file(row.action), row.file) << row.what;
        EXPECT_EQ(BragiProfile::action(row.file), row.action) << row.what;
    }

    // Content that cannot be read as a known action is still returned, as a vendor action holding
    // the file's bytes. Its name is made of up to the first three bytes in hex without leading
    // zeros: 6E 07 01 gives "6e 7 1", and an empty file an empty name.
    const std::vector<Row> vendor{
        {"two keys",
         InputAction::vendor("6e 7 1", {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x02, 0x04, 0x05}),
         {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x02, 0x04, 0x05}},
        {"function code 5",
         InputAction::vendor("6e 7 4", {0x6E, 0x07, 0x04, 0, 0, 0, 0, 0, 0x05, 0x00}),
         {0x6E, 0x07, 0x04, 0, 0, 0, 0, 0, 0x05, 0x00}},
        {"button code 6",
         InputAction::vendor("6e 7 2", {0x6E, 0x07, 0x02, 0, 0, 0, 0, 0, 0x06}),
         {0x6E, 0x07, 0x02, 0, 0, 0, 0, 0, 0x06}},
        {"usages past the end",
         InputAction::vendor("6e 7 1", {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x03, 0x04}),
         {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x03, 0x04}},
        {"modifiers only",
         InputAction::vendor("6e 7 1", {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x01, 0xE0}),
         {0x6E, 0x07, 0x01, 0, 0, 0, 0, 0, 0x01, 0xE0}},
        {"header only",
         InputAction::vendor("6e 7 3", {0x6E, 0x07, 0x03, 0, 0, 0, 0, 0}),
         {0x6E, 0x07, 0x03, 0, 0, 0, 0, 0}},
        {"one byte", InputAction::vendor("0", {0x00}), {0x00}},
        {"empty", InputAction::vendor("", {}), {}},
    };
    for (const Row& row : vendor)
        EXPECT_EQ(BragiProfile::action(row.file), row.action) << row.what;
    // Data are at most the first 16 bytes.
    EXPECT_EQ(BragiProfile::action(Bytes(20, 0x01)), InputAction::vendor("1 1 1", Bytes(16, 0x01)));

    // None of these can be written as an action file: a function without a code here, a key
    // without a usage, a modifier in the key's place, a media code of 0, and the two states that
    // are no action of their own.
    for (const InputAction& none :
         {InputAction::device(DeviceAction::noiseCycle), InputAction::key(0, 0),
          InputAction::key(0, 0xE1), InputAction::media(0), InputAction::disabled(),
          InputAction::native()})
        EXPECT_EQ(BragiProfile::file(none), std::nullopt);
}

TEST(BragiActionTables, OfferTheChoicesInOrder) {
    const auto& choices = BragiProfile::choices();
    const auto& media = InputCatalog::media();
    // Seven is the five mouse buttons plus disabled and native; the media actions follow, and five
    // device functions close the list. The indexes below rest on this layout.
    ASSERT_EQ(choices.size(), 7 + media.size() + 5);
    EXPECT_EQ(choices[0], InputAction::mouse(MouseButton::left));
    EXPECT_EQ(choices[4], InputAction::mouse(MouseButton::forward));
    EXPECT_EQ(choices[5], InputAction::disabled());
    EXPECT_EQ(choices[6], InputAction::native());
    EXPECT_TRUE(std::equal(media.begin(), media.end(), choices.begin() + 7));
    EXPECT_EQ(
        std::vector<InputAction>(choices.end() - 5, choices.end()),
        (std::vector<InputAction>{
            InputAction::device(DeviceAction::dpiUp), InputAction::device(DeviceAction::dpiDown),
            InputAction::device(DeviceAction::dpiCycle), InputAction::device(DeviceAction::dpiHold),
            InputAction::device(DeviceAction::profileCycle)}));
    // Keys do not appear among the choices but are allowed all the same, so the choices are not
    // the full set of what may be assigned.
    EXPECT_TRUE(BragiProfile::proven().allows(InputAction::key(0x03, 0x04)));
    EXPECT_TRUE(BragiProfile::proven().allows(InputAction::native()));
    EXPECT_FALSE(BragiProfile::proven().allows(InputAction::device(DeviceAction::noiseCycle)));
    EXPECT_EQ(BragiProfile::ownFunctions()[2], InputAction::mouse(MouseButton::middle));
}

// Profile 0x100 with keys 0x130 and v3 assignments 0x110.
BragiFileMap inputsStore() {
    // The files form a chain: the list 0x0F names profile 0x100, which names the assignments and
    // keys files, and the assignments name the action files.
    BragiFileMap store;
    store.files[0x0F] = bragiListFile({0x100});
    store.files[0x100] = bragiProfileFile({{6, 0x110}, {14, 0x130}}, "Inputs");
    // slots 0..3: keeps its own function, no key, present, keeps its own function
    store.files[0x130] = {0, 0, 0x01, 0x00, 0x02, 0x01};
    // Records are added for slot -1, which matches no record, so each one is appended. Passing the
    // real slot would let the second record of slot 3 replace the first, and the duplicate under
    // test would be lost.
    Bytes assignments = assignmentV3.empty();
    for (const auto& [slot, action] :
         std::vector<std::pair<int, std::uint16_t>>{{3, 0x300}, {3, 0x301}, {9, 0x302}})
        assignments = BragiProfile::assignments(
            assignments, -1,
            assignmentV3.assigning(action, InputAction::mouse(MouseButton::left), slot,
                                   std::nullopt));
    store.files[0x110] = assignments;
    // No file is stored for 0x302, the action of slot 9; the test below checks that it is not even
    // asked for.
    store.files[0x300] = *BragiProfile::file(InputAction::mouse(MouseButton::back));
    store.files[0x301] = *BragiProfile::file(InputAction::mouse(MouseButton::forward));
    return store;
}

TEST(BragiInputs, DecodesTheSlotsOfAProfile) {
    BragiFileMap store = inputsStore();
    const auto inputs = BragiProfile::inputsOf(0, 32, store.reader());
    // There are two layers to check: the outer one fails when a read fails, the inner one is empty
    // when the profile does not exist.
    ASSERT_TRUE(inputs && *inputs);
    // Slot 0 keeps its function (0x01): no entry; slot 1 has no key, slot 2 (0x02) is disabled;
    // slot 3's later record wins; slot 9 is past the keys file.
    EXPECT_EQ((*inputs)->actions,
              (std::map<int, InputAction>{{1, InputAction::disabled()},
                                          {2, InputAction::disabled()},
                                          {3, InputAction::mouse(MouseButton::forward)}}));
    // Only slot 3 takes its action from a file, and the file given is that of the winning record.
    EXPECT_EQ((*inputs)->files, (std::map<int, std::uint16_t>{{3, 0x301}}));
    // The keys file has six bytes, two of them head, which leaves four slots. The codes list the
    // slots whose byte is not zero, so slot 1 is missing from them.
    EXPECT_EQ((*inputs)->count, 4);
    EXPECT_EQ((*inputs)->codes, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ((*inputs)->assignmentsFile, 0x110);
    EXPECT_EQ((*inputs)->keysFile, 0x130);
    EXPECT_FALSE(std::count(store.reads.begin(), store.reads.end(), 0x302));

    // The list holds one profile, so index 1 is absent. That is an empty answer and not an error.
    EXPECT_EQ(*BragiProfile::inputsOf(1, 32, store.reader()), std::nullopt);
    // One unreadable action file fails the whole reading with its own error, so a slot is not
    // shown with a wrong or missing action.
    store.failures[0x301] = PeripheralError::busy;
    EXPECT_EQ(BragiProfile::inputsOf(0, 32, store.reader()).error(), PeripheralError::busy);
}

TEST(BragiInputs, RefusesMoreSlotsThanTheDeviceHas) {
    BragiFileMap store = inputsStore();
    Bytes keys{0, 0};
    keys.insert(keys.end(), 33, 0x02);  // 35 bytes: 33 slots
    store.files[0x130] = keys;
    const auto inputs = BragiProfile::inputsIn(store.files[0x100], 32, store.reader());
    ASSERT_TRUE(inputs);
    // One slot above the limit of 32 is no read error, but nothing assignable is offered: no
    // actions, a count of 0 and neither file id. The codes of all 33 slots are still reported.
    EXPECT_TRUE(inputs->actions.empty());
    EXPECT_TRUE(inputs->files.empty());
    EXPECT_EQ(inputs->count, 0);
    EXPECT_EQ(inputs->assignmentsFile, std::nullopt);
    EXPECT_EQ(inputs->keysFile, std::nullopt);
    EXPECT_EQ(inputs->codes.size(), 33u);

    // Over 255 slots, not even the codes are kept.
    store.files[0x130] = Bytes(260, 0x01);
    // 260 bytes are 258 slots. The limit of 1000 passed here would admit them, which shows that
    // the bound of 255 holds apart from the device's own limit.
    EXPECT_TRUE(BragiProfile::inputsIn(store.files[0x100], 1000, store.reader())->codes.empty());
    // No keys file: no slots, nothing disabled.
    EXPECT_EQ(BragiProfile::inputsIn(bragiProfileFile({}, "Bare"), 32, store.reader()).value(),
              BragiProfile::Inputs{});
}

}  // namespace
}  // namespace cobaltine::corsair
