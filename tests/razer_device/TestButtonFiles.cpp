/*
 * Reads button assignments from JSON and writes them back, checking the exact text in one
 * direction and the accepted input in the other. A file holds a version and a list of buttons,
 * each an id with an action block of seven byte values. Reading yields either the whole list or
 * one error, and writing keeps the order of the entries, so a file that was read and written again
 * has the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "razer_device/ButtonFiles.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using A = ButtonAction;

namespace {

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string text(const Bytes& data) {
    return std::string(data.begin(), data.end());
}

}  // namespace

TEST(ButtonFiles, ReadsWhatTheFormatAllowsAndRejectsTheRest) {
    using E = ButtonFileError;
    // The expected side holds either the entries or the error, so one comparison covers both
    // outcomes.
    struct Case {
        std::string_view file;
        std::expected<std::vector<ButtonEntry>, E> expected;
    };
    // Type matters as much as value: 1.0, true and "1" are malformed as versions, while -1 is an
    // integer and so merely unsupported, even with buttons that are no list. In the last case the
    // decimal bytes 12, 1, 57 are 0C 01 39, the firmware default 0x39, and 85, 102, 119 are 55 66
    // 77, a block that fits no known action and is kept byte for byte.
    const Case cases[] = {
        {R"({"version": 1, "buttons": []})", std::vector<ButtonEntry>{}},
        // The version decides before the rest is looked at.
        {R"({"version": 2})", std::unexpected(E::unsupportedVersion)},
        {R"({"version": -1, "buttons": 5})", std::unexpected(E::unsupportedVersion)},
        {R"({"version": 1})", std::unexpected(E::malformed)},
        {R"({"version": "1", "buttons": []})", std::unexpected(E::malformed)},
        {R"({"version": 1.0, "buttons": []})", std::unexpected(E::malformed)},
        {R"({"version": true, "buttons": []})", std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": null})", std::unexpected(E::malformed)},
        {R"({"buttons": []})", std::unexpected(E::malformed)},
        {R"([{"version": 1}])", std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [])", std::unexpected(E::malformed)},
        {"", std::unexpected(E::malformed)},
        // Buttons: 6 or 8 action bytes, a byte above 255, a float, a string, a missing member.
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, 1, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, 1, 0, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, 256, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, -1, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1.0, "action": [1, 1, 1, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 256, "action": [1, 1, 1, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1, "action": "01 01 01 00 00 00 00"}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, "1", 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        {R"({"version": 1, "buttons": [{"action": [1, 1, 1, 0, 0, 0, 0]}]})",
         std::unexpected(E::malformed)},
        // One bad button fails the whole read, wherever it stands.
        {R"({"version": 1, "buttons": [{"id": 1, "action": [1, 1, 1, 0, 0, 0, 0]}, 7]})",
         std::unexpected(E::malformed)},
        // Duplicate ids in file order; keys the format does not define are ignored.
        {R"({"version": 1, "note": "x", "buttons": [
             {"id": 4, "action": [0, 1, 0, 0, 0, 0, 0], "name": "side"},
             {"id": 4, "action": [12, 1, 57, 0, 0, 0, 0]},
             {"id": 0, "action": [85, 102, 119, 1, 2, 3, 4]}]})",
         std::vector<ButtonEntry>{{4, A::disabled()},
                                  {4, A::firmwareDefault(0x39)},
                                  {0, A::unknown({0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0x04})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ButtonFiles::entries(bytes(c.file)), c.expected);
    }
}

TEST(ButtonFiles, WritesSortedKeysInAFixedLayout) {
    // Id 9 stands before id 2 on purpose: the keys inside an object are sorted, the buttons are
    // not.
    const std::vector<ButtonEntry> entries{{9, A::mouse(MouseFunction::left)},
                                           {2, A::media(0x00E9)}};
    const auto data = ButtonFiles::data(entries);
    ASSERT_TRUE(data);
    // The media usage 0x00E9 is written high byte first after its type 10 and length 2, giving 0
    // and 233; zeros fill the block up to seven values.
    EXPECT_EQ(text(*data), R"({
  "buttons": [
    {
      "action": [
        1,
        1,
        1,
        0,
        0,
        0,
        0
      ],
      "id": 9
    },
    {
      "action": [
        10,
        2,
        0,
        233,
        0,
        0,
        0
      ],
      "id": 2
    }
  ],
  "version": 1
})");
    // An empty list stays on one line, and no newline follows the closing brace.
    EXPECT_EQ(text(*ButtonFiles::data({})), "{\n  \"buttons\": [],\n  \"version\": 1\n}");
}

TEST(ButtonFiles, RoundTripsEntriesInOrder) {
    // Id 0x01 appears twice and has to survive as two entries in this order.
    const std::vector<ButtonEntry> entries{
        {0x40, A::key(0, 0x1E)},    {0x01, A::mouse(MouseFunction::left)},
        {0x01, A::dpiHeld(400)},    {0xFF, A::macro(0x0102, MacroMode::times(3))},
        {0x10, A::unknown({0x11})},  // an unknown block is written zero-padded
    };
    const auto data = ButtonFiles::data(entries);
    ASSERT_TRUE(data);
    auto read = ButtonFiles::entries(*data);
    ASSERT_TRUE(read);
    // A differing size must stop the test here, since the loop indexes both lists.
    ASSERT_EQ(read->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ((*read)[i].id, entries[i].id);
        // Blocks are compared instead of actions because the unknown {0x11} returns from the file
        // as 0x11 and six zeros.
        EXPECT_EQ((*read)[i].action.block(), entries[i].action.block());
    }
    // After one round trip the padding is part of the entry, so writing again must give identical
    // bytes.
    EXPECT_EQ(ButtonFiles::data(*read), data);
}
