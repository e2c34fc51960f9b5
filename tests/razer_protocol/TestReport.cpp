/*
 * Pins the 90-byte report layout and how commands turn into reports and back. A report is
 * serialised with its checksum at byte 88, and parsing accepts a buffer only if its length and
 * checksum agree. The command tests look one level up, at which argument bytes are sent and how a
 * reply's argument area is decoded. The death tests cover sizes that must stop the program before
 * a malformed frame can exist.
 */
#include <gtest/gtest.h>

#include "Replies.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/Report.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;

namespace {

// Builds the expected frame: the header bytes, zeros up to index 87, the checksum at 88 and a
// closing zero at 89. The header must fit in 88 bytes, since the resize would cut a longer one.
Bytes wire(std::initializer_list<std::uint8_t> header, std::uint8_t checksum) {
    Bytes b(header);
    b.resize(88, 0x00);
    b.push_back(checksum);
    b.push_back(0x00);
    return b;
}

}  // namespace

TEST(Report, FirmwareReadSerialisesWithItsChecksum) {
    const Report request = commands::firmware().request(0x1F, 0x01);
    // The checksum is 0x02 ^ 0x00 ^ 0x81 = 0x83; the transaction ID 0x1F takes no part. The store
    // argument 0x01 appears nowhere in the frame, whose arguments stay zero.
    EXPECT_EQ(request.bytes(), wire({0x00, 0x1F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x81}, 0x83));
}

TEST(Report, ArgumentsSitBehindTheHeaderZeroFilled) {
    const Report r(0x00, 0x3F, 0x05, 0x0F, 0x02, Bytes{0x01, 0x02, 0x03, 0x04, 0x05});
    const Bytes b = r.bytes();
    ASSERT_EQ(b.size(), Report::length);
    EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 13), (Bytes{0x01, 0x02, 0x03, 0x04, 0x05}));
    EXPECT_TRUE(std::all_of(b.begin() + 13, b.begin() + 88, [](auto x) { return x == 0; }));
    // The XOR covers data size, class, ID and arguments: 0x08 from the first three, 0x01 from the
    // five arguments, so 0x09.
    EXPECT_EQ(b[88], 0x05 ^ 0x0F ^ 0x02 ^ 0x01 ^ 0x02 ^ 0x03 ^ 0x04 ^ 0x05);
    EXPECT_EQ(b[89], 0x00);
}

TEST(Report, ChecksumIgnoresStatusAndTransactionID) {
    const Report a(0x00, 0x1F, 0x02, 0x00, 0x81);
    const Report b(0x02, 0xFF, 0x02, 0x00, 0x81);
    EXPECT_EQ(a.bytes()[88], b.bytes()[88]);
}

TEST(Report, ParsesAWellFormedBufferAndRoundTrips) {
    Report original(0x02, 0x1F, 0x02, 0x00, 0x81, Bytes{0x01, 0x05});
    auto parsed = Report::make(original.bytes());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, original);
    EXPECT_EQ(parsed->status, 0x02);
    EXPECT_EQ(parsed->arguments[1], 0x05);
}

TEST(Report, RefusesWrongLengthsAndChecksums) {
    const Bytes good = Report(0x02, 0x1F, 0x02, 0x00, 0x81, Bytes{0x01, 0x05}).bytes();
    Bytes badChecksum = good;
    // A single flipped bit is enough for the refusal.
    badChecksum[88] ^= 0x01;
    Bytes shortBuffer(good.begin(), good.end() - 1);
    Bytes longBuffer = good;
    longBuffer.push_back(0x00);
    EXPECT_FALSE(Report::make(badChecksum));
    EXPECT_FALSE(Report::make(shortBuffer));
    EXPECT_FALSE(Report::make(longBuffer));
    EXPECT_FALSE(Report::make(Bytes{}));
}

TEST(Report, ReservedBytesAreIgnoredWhenTheChecksumHolds) {
    Bytes b = Report(0x02, 0x1F, 0x02, 0x00, 0x81).bytes();
    b[2] = 0x11;
    b[3] = 0x22;
    b[4] = 0x44;
    b[89] = 0x99;
    // The checksum is computed after the other edits, so a refusal could come only from the
    // reserved bytes themselves. The parsed report equals one built without them.
    b[88] = Report::checksum(b);
    auto parsed = Report::make(b);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, Report(0x02, 0x1F, 0x02, 0x00, 0x81));
}

TEST(Report, KeepsADeclaredDataSizeAboveTheArgumentArea) {
    Bytes b = Report(0x02, 0x1F, 0x02, 0x00, 0x81).bytes();
    // The size is patched into the raw bytes because the constructor stops the program on a data
    // size above 80. Parsing is more lenient and keeps the value as the device declared it.
    b[5] = 0xFF;
    b[88] = Report::checksum(b);
    auto parsed = Report::make(b);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dataSize, 0xFF);
}

TEST(Command, StoredCommandsPutTheStoreByteFirst) {
    // The store byte replaces the first argument rather than being inserted before it: {0x01,
    // 0x04} with store 0x03 becomes {0x03, 0x04}, then zeros up to the data size of 3.
    const Command<bool> stored(0x0F, 0x84, 0x03, {0x01, 0x04}, 2, true,
                               [](const Report::Arguments&) { return std::optional(true); });
    EXPECT_EQ(razer::testing::sent(stored, 0x03), (Bytes{0x03, 0x04, 0x00}));

    // With no arguments at all, the store byte still takes the first place.
    const Command<bool> bare(0x0F, 0x84, 0x03, {}, 0, true,
                             [](const Report::Arguments&) { return std::optional(true); });
    EXPECT_EQ(razer::testing::sent(bare, 0x03), (Bytes{0x03, 0x00, 0x00}));

    const Command<bool> plain(0x0F, 0x84, 0x03, {0x01, 0x04}, 2, false,
                              [](const Report::Arguments&) { return std::optional(true); });
    EXPECT_EQ(razer::testing::sent(plain, 0x03), (Bytes{0x01, 0x04, 0x00}));
}

TEST(Command, RawKeepsTheRequestAndGivesTheWholeArgumentArea) {
    const auto command = commands::liftOff();
    const auto raw = command.raw();
    EXPECT_EQ(raw.commandClass, command.commandClass);
    EXPECT_EQ(raw.commandID, command.commandID);
    EXPECT_EQ(raw.dataSize, command.dataSize);
    EXPECT_EQ(raw.arguments, command.arguments);
    EXPECT_EQ(raw.echoedArguments, command.echoedArguments);
    EXPECT_EQ(raw.isStored, command.isStored);

    Report::Arguments reply = replyArguments({0x00, 0x04, 0x01});
    // Index 79 is the last argument byte, far beyond the command's own data, so it proves that the
    // raw form does not trim the reply.
    reply[79] = 0xAB;
    const Report report(0x02, 0x01, 0x04, 0x0B, 0x8B, reply);
    auto bytes = raw.response(report);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Bytes(reply.begin(), reply.end()));
}

TEST(Command, WritesAcceptEveryReply) {
    const auto write = WriteCommand::write(0x07, 0x03, 0x02, {0x03, 0x84}, false);
    EXPECT_EQ(write.echoedArguments, 0);
    // With no echoed arguments to compare, even a reply that shares no byte with the request
    // counts as success.
    Report::Arguments garbage;
    garbage.fill(0xFF);
    EXPECT_TRUE(write.decode(garbage));
}

using CommandDeathTest = ::testing::Test;

TEST_F(CommandDeathTest, RefusesFramesBeyondTheArgumentArea) {
    const Bytes eightyOne(81, 0x00);
    // Here 81 is one past the limit. The next check uses a data size of 80, which is allowed, so
    // that the argument length alone causes the stop.
    EXPECT_DEATH(Report(0, 0, 81, 0, 0), "data size");
    EXPECT_DEATH(Report(0, 0, 80, 0, 0, eightyOne), "arguments");
    EXPECT_DEATH((void)WriteCommand::write(0, 0, 2, {1, 2, 3}, false), "longer than its data size");
    EXPECT_DEATH((void)WriteCommand::write(0, 0, 81, {}, false), "data size above 80");
}
