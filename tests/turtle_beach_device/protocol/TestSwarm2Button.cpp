/*
 * Checks the conversion between four-byte button records and input actions in both directions,
 * then the block of records that is taken from a reply, kept as stored bytes and sent as an order.
 * A record is read as high byte, usage, code and type, so the last byte decides what the others
 * mean. Records without a known meaning become vendor actions that carry their raw bytes, which
 * lets them be written back unchanged. The profile travels beside the record, because layer
 * records can be decoded and encoded only in relation to it.
 */
#include <gtest/gtest.h>

#include "Swarm2Replies.h"
#include "peripherals/contract/ReadingNotes.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Button.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using Swarm2::Button;
using Swarm2::Buttons;
using turtlebeach::testing::swarmMessage;
using turtlebeach::testing::swarmReply;

TEST(Swarm2Button, EdgeCases) {
    using Record = Button::Record;
    struct Case {
        const char* name;
        Record record;
        // Matters for the layer row alone: code 1 of type 0x0A is layer 19 when read for profile
        // 2. The other rows pass 0.
        int profile;
        InputAction action;
    };
    // Near misses must fall back to a vendor action instead of the closest known one. Type 0 with
    // code 5 is not "disabled", since that would be written back as 0 0 0 0 and lose the 5. In
    // type 6 the usage is byte 1 and the modifiers are byte 2, so 0 4 2 6 is usage 0x04 with
    // modifiers 0x02. Direct profile selection adds 3 to the number: profile 1 is code 4, profile
    // 5 is code 8.
    const Case decoded[] = {
        {"disabled", {0, 0, 0x00, 0x00}, 0, InputAction::disabled()},
        {"type 0 with a code", {0, 0, 0x05, 0x00}, 0, InputAction::vendor("0 0 5 0", {0, 0, 5, 0})},
        {"left", {0, 0, 0x01, 0x01}, 0, InputAction::mouse(MouseButton::left)},
        {"double click from extras",
         {0, 0, 0x04, 0x01},
         0,
         InputAction::device(DeviceAction::doubleClick)},
        {"unlisted pointer code",
         {0, 0, 0x0B, 0x01},
         0,
         InputAction::vendor("0 0 B 1", {0, 0, 0x0B, 1})},
        {"profile cycle", {0, 0, 0x01, 0x08}, 0, InputAction::device(DeviceAction::profileCycle)},
        {"profile 1", {0, 0, 0x04, 0x08}, 0, InputAction::profile(1)},
        {"profile 5", {0, 0, 0x08, 0x08}, 0, InputAction::profile(5)},
        {"dpi down", {0, 0, 0x03, 0x02}, 0, InputAction::device(DeviceAction::dpiDown)},
        {"play", {0, 0, 0x04, 0x03}, 0, InputAction::media(0xCD)},
        {"unlisted media code",
         {0, 0, 0x09, 0x03},
         0,
         InputAction::vendor("0 0 9 3", {0, 0, 9, 3})},
        {"key with modifiers", {0, 0x04, 0x02, 0x06}, 0, InputAction::key(0x02, 0x04)},
        {"type 6 without modifiers", {0, 0x04, 0x00, 0x06}, 0, InputAction::key(0, 0x04)},
        {"modifiers above 0x0F",
         {0, 0x04, 0x10, 0x06},
         0,
         InputAction::vendor("0 4 10 6", {0, 4, 0x10, 6})},
        {"high byte set", {0x01, 0, 0x01, 0x01}, 0, InputAction::vendor("1 0 1 1", {1, 0, 1, 1})},
        {"layer of profile 2", {0, 0, 0x01, 0x0A}, 2, InputAction::layerHold(19)},
        {"plain key", {0, 0, 0x04, 0x0C}, 0, InputAction::key(0, 0x04)},
        {"plain key without usage",
         {0, 0, 0x00, 0x0C},
         0,
         InputAction::vendor("0 0 0 C", {0, 0, 0, 0x0C})},
        {"unknown type", {0, 0, 0x01, 0x0D}, 0, InputAction::vendor("0 0 1 D", {0, 0, 1, 0x0D})},
        {"upper-case hexadecimal",
         {0xAB, 0xCD, 0xEF, 0xFF},
         0,
         InputAction::vendor("AB CD EF FF", {0xAB, 0xCD, 0xEF, 0xFF})},
    };
    for (const auto& c : decoded) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Button::action(c.record, c.profile), c.action);
    }

    // An empty optional means that the action cannot be put in a button record. Key actions choose
    // their type by the modifiers: with 0x02 they use type 6, without any they use type 0x0C and
    // the usage moves to the code byte. A layer encodes only for the profile it belongs to, so
    // layer 19 has a record under profile 2 and none under profile 0. Vendor actions are encoded
    // from their bytes, and three bytes are too few.
    const std::tuple<const char*, InputAction, int, std::optional<Record>> encoded[] = {
        {"disabled", InputAction::disabled(), 0, Record{0, 0, 0, 0}},
        {"left before extras", InputAction::mouse(MouseButton::left), 0, Button::left},
        {"profile 6", InputAction::profile(6), 0, std::nullopt},
        {"key with modifiers", InputAction::key(0x02, 0x04), 0, Record{0, 0x04, 0x02, 0x06}},
        {"key without modifiers", InputAction::key(0, 0x04), 0, Record{0, 0, 0x04, 0x0C}},
        {"modifiers 0x10", InputAction::key(0x10, 0x04), 0, std::nullopt},
        {"no usage", InputAction::key(0, 0), 0, std::nullopt},
        {"layer of profile 2", InputAction::layerHold(19), 2, Record{0, 0, 0x01, 0x0A}},
        {"layer of another profile", InputAction::layerHold(19), 0, std::nullopt},
        {"brightness up", InputAction::media(0x6F), 0, std::nullopt},
        {"play", InputAction::media(0xCD), 0, Record{0, 0, 0x04, 0x03}},
        {"vendor of 4 bytes, label ignored", InputAction::vendor("anything", {1, 2, 3, 4}), 0,
         Record{1, 2, 3, 4}},
        {"vendor of 3 bytes", InputAction::vendor("1 2 3", {1, 2, 3}), 0, std::nullopt},
        {"transparent", InputAction::transparent(), 0, std::nullopt},
        {"held DPI", InputAction::dpiHeld(800), 0, std::nullopt},
        {"macro", InputAction::macro(1), 0, std::nullopt},
    };
    for (const auto& [name, action, profile, record] : encoded) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Button::record(action, profile), record);
    }
}

TEST(Swarm2Button, ShortRecordIsAVendorAction) {
    // Without a fourth byte there is no type, so the bytes are kept raw, although code 1 would be
    // the left button under type 1.
    EXPECT_EQ(Button::action(Bytes{0, 0, 1}, 0), InputAction::vendor("0 0 1", {0, 0, 1}));
    EXPECT_EQ(Button::action(Bytes{}, 0), InputAction::vendor("", {}));
    // Only the first four bytes are a record.
    EXPECT_EQ(Button::action(Bytes{0, 0, 1, 1, 9}, 0), InputAction::mouse(MouseButton::left));
    // The fifth byte is dropped from the vendor action as well, leaving the four bytes that
    // encoding accepts.
    EXPECT_EQ(Button::action(Bytes{0, 0, 1, 0x0D, 9}, 0),
              InputAction::vendor("0 0 1 D", {0, 0, 1, 0x0D}));
}

// Every record of the listed types decodes and encodes back to itself, but for type 0x06 without
// modifiers (which encodes as a plain key). Every code is tried with a few usage and high bytes;
// the key type, whose usage byte matters, with every usage.
TEST(Swarm2Button, RecordsRoundTrip) {
    // The first loops give 8 types x 3 high bytes x 5 usages x 256 codes = 30720 records, the
    // second 65536 more. Both profiles together make 192512 round trips.
    std::vector<Button::Record> records;
    const std::uint8_t types[] = {0x00, 0x01, 0x02, 0x03, 0x06, 0x08, 0x0A, 0x0C};
    for (const std::uint8_t type : types)
        for (const std::uint8_t high : {0x00, 0x01, 0xFF})
            for (const std::uint8_t usage : {0x00, 0x01, 0x04, 0x80, 0xFF})
                for (int code = 0; code < 256; ++code)
                    records.push_back({high, usage, static_cast<std::uint8_t>(code), type});
    for (int usage = 0; usage < 256; ++usage)
        for (int code = 0; code < 256; ++code)
            records.push_back(
                {0x00, static_cast<std::uint8_t>(usage), static_cast<std::uint8_t>(code), 0x06});

    // The same profile has to be passed to both calls, because a layer record decodes to a number
    // that depends on it.
    for (const int profile : {0, 3})
        for (const Button::Record& record : records) {
            const auto back = Button::record(Button::action(record, profile), profile);
            // For example 0 4 0 6 decodes to the plain key 0x04 and comes back as 0 0 4 C. With
            // usage 0 there is no key to encode, so 0 0 0 6 has to survive unchanged.
            const bool unmodifiedKey =
                record[3] == 0x06 && record[0] == 0 && record[1] != 0 && record[2] == 0;
            const Button::Record expected =
                unmodifiedKey ? Button::Record{0, 0, record[1], 0x0C} : record;
            // Stops at the first mismatch; a broken rule could otherwise report thousands of
            // records.
            if (back != expected) {
                ADD_FAILURE() << "record " << ReadingNotes::hex(record) << " of profile "
                              << profile;
                return;
            }
        }
}

TEST(Swarm2Button, ActionsRoundTripAndTables) {
    for (const InputAction& action : Button::choices()) {
        const auto record = Button::record(action, 0);
        // Has to be fatal, since the next check dereferences the record.
        ASSERT_TRUE(record) << toText(action.kind());
        EXPECT_EQ(Button::action(*record, 0), action);
        EXPECT_TRUE(Button::editable().contains(action.kind()));
    }
    EXPECT_EQ(Button::choices().size(), 29U);
    // The list is ordered, and these checks pin positions in it. Inserting or moving a choice
    // means adjusting the indices here as well as the count.
    EXPECT_EQ(Button::choices()[1], InputAction::device(DeviceAction::dpiCycle));
    EXPECT_EQ(Button::choices()[14], InputAction::media(0xB6));
    EXPECT_EQ(Button::choices()[20], InputAction::media(0xEA));
    EXPECT_EQ(Button::choices().back(), InputAction::device(DeviceAction::profilePrevious));
    // Nine single actions count as proven and no whole kind does, so another action of the same
    // kind is not covered by them.
    EXPECT_EQ(Button::proven().actions.size(), 9U);
    EXPECT_TRUE(Button::proven().kinds.empty());
    EXPECT_EQ(Button::proven().sources().front().kind, Provenance::Kind::hardware);
}

TEST(Swarm2Buttons, FromRepliesAndStoredBytes) {
    // A buttons reply of 37 bytes (8 records) for profile 1.
    Bytes block{0x01};
    // One profile byte and 8 x 4 record bytes make 33; three header bytes and the check byte bring
    // the reply to 37.
    for (std::uint8_t slot = 0; slot < 8; ++slot)
        block.insert(block.end(), {0, 0, slot, 0x01});
    const Bytes reply = *Swarm2::reply(swarmReply(Swarm2::Selector::buttons, block, 37),
                                       Swarm2::Selector::buttons, 37);
    const auto buttons = Buttons::fromReply(reply, 1, false);
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->records.size(), 8U);
    EXPECT_EQ(buttons->records[1], Button::left);
    // The slot is the index of the record in the block. Slot 0 got code 0 of type 1, which is no
    // listed pointer code and therefore a vendor action.
    EXPECT_EQ(buttons->entries()[1], (InputEntry{1, InputAction::mouse(MouseButton::left)}));
    EXPECT_EQ(buttons->entries()[0].action, InputAction::vendor("0 0 0 1", {0, 0, 0, 1}));
    EXPECT_EQ(Buttons::fromReply(reply, 0, false), std::nullopt);  // byte 3 is 0x01
    EXPECT_EQ(Buttons::fromReply(Bytes{0x10, 0x15, 0x00}, 0, false), std::nullopt);
    // Header, profile byte and check byte only: no records. A ragged tail is not read.
    EXPECT_EQ(Buttons::fromReply(Bytes{0x10, 0x15, 0, 0, 0xEB}, 0, false)->records.size(), 0U);
    EXPECT_EQ(Buttons::fromReply(Bytes{0x10, 0x15, 0, 0, 1, 2, 3}, 0, false)->records.size(), 0U);

    // The stored form is the records alone, 8 x 4 = 32 bytes. Profile and layer flag are not in
    // it, so the caller has to supply the same ones for the result to compare equal.
    const auto stored = Buttons::fromBytes(buttons->bytes(), 1, false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *buttons);
    EXPECT_EQ(buttons->bytes().size(), 32U);
    // Six bytes are no whole number of records. Empty storage is refused too, whereas a reply
    // without records gives an empty set.
    EXPECT_EQ(Buttons::fromBytes(Bytes(6, 0), 0, false), std::nullopt);
    EXPECT_EQ(Buttons::fromBytes(Bytes{}, 0, false), std::nullopt);
    EXPECT_EQ(Buttons::fromBytes(Bytes(32, 0), 0, false)->records.size(), 8U);
}

TEST(Swarm2Buttons, Orders) {
    Buttons buttons{.profile = 2, .isLayer = false, .records = {Button::left, {0, 0, 0x02, 0x01}}};
    // The payload is the profile followed by the records in slot order. The layer flag changes the
    // command from 0x15 to 0x16 and leaves the payload as it is.
    EXPECT_EQ(buttons.order()->bytes, swarmMessage(0x15, {2, 0, 0, 1, 1, 0, 0, 2, 1}));
    buttons.isLayer = true;
    EXPECT_EQ(buttons.order()->bytes, swarmMessage(0x16, {2, 0, 0, 1, 1, 0, 0, 2, 1}));

    // A stored original of more than 15 records, or a profile outside a byte, gives no order.
    const auto fifteen = Buttons::fromBytes(Bytes(60, 0), 0, false);
    // 15 records take 60 bytes and the profile one, which leaves three of the 64 for the rest of
    // the message.
    EXPECT_EQ(fifteen->order()->bytes.size(), 64U);
    EXPECT_EQ(Buttons::fromBytes(Bytes(64, 0), 0, false)->order(), std::nullopt);
    // Narrowed to a byte, 256 would become 0 and -1 would become 255, and the order would name a
    // different profile.
    buttons.profile = 256;
    EXPECT_EQ(buttons.order(), std::nullopt);
    buttons.profile = -1;
    EXPECT_EQ(buttons.order(), std::nullopt);
}
