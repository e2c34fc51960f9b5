#include <gtest/gtest.h>

#include "peripherals/files/Journal.h"

using namespace cobaltine;
using JournalEntry = Journal::Entry;

namespace {

// Two entries as the file holds them.
const Bytes twoEntries{
    0x02,                          // count
    0x01, 'a',                     // name
    0x02, 0x00, 0x00, 0x00,        // previous length, low byte first
    0x01, 0x02,                    // previous
    0x01, 0x00, 0x00, 0x00, 0x03,  // wanted
    0x02, 'b',  'c',               // name
    0x00, 0x00, 0x00, 0x00,        // previous: empty
    0x03, 0x00, 0x00, 0x00,        // wanted length
    0x04, 0x05, 0x06,              // wanted
};
const std::vector<JournalEntry> twoEntriesDecoded{{"a", {1, 2}, {3}}, {"bc", {}, {4, 5, 6}}};

}  // namespace

TEST(Journal, WritesTheFileForm) {
    EXPECT_EQ(Journal::bytes(twoEntriesDecoded), twoEntries);
    EXPECT_EQ(Journal::bytes({}), Bytes{0});
    const Bytes large(0x012345, 0xAB);
    const auto bytes = Journal::bytes({{"r", {}, large}});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 11),
              (Bytes{1, 1, 'r', 0, 0, 0, 0, 0x45, 0x23, 0x01, 0x00}));
}

TEST(Journal, WriterRefusesWhatTheFormCannotHold) {
    EXPECT_FALSE(Journal::bytes(std::vector<JournalEntry>(256, JournalEntry{"r", {1}, {2}})));
    EXPECT_TRUE(Journal::bytes(std::vector<JournalEntry>(255, JournalEntry{"r", {1}, {2}})));
    EXPECT_FALSE(Journal::bytes({{std::string(256, 'n'), {1}, {2}}}));
    EXPECT_TRUE(Journal::bytes({{std::string(255, 'n'), {1}, {2}}}));
}

TEST(Journal, ReadsExactlyOneJournal) {
    EXPECT_EQ(Journal::entries(twoEntries), twoEntriesDecoded);
    EXPECT_EQ(Journal::entries(Bytes{0}), std::vector<JournalEntry>{});
    const std::vector<JournalEntry> nameless{{"", {}, {}}};
    EXPECT_EQ(Journal::entries(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}), nameless);
}

TEST(Journal, RefusesEveryTruncatedOrLongerInput) {
    const std::vector<std::vector<JournalEntry>> journals{
        {},
        twoEntriesDecoded,
        {{"", {}, {}}},
        {{std::string(255, 'n'), Bytes(300, 1), Bytes(1000, 2)}},
        std::vector<JournalEntry>(255, JournalEntry{"r", {1}, {2}}),
    };
    for (const auto& entries : journals) {
        const auto bytes = Journal::bytes(entries);
        ASSERT_TRUE(bytes);
        ASSERT_EQ(Journal::entries(*bytes), entries);
        // Every prefix, down to the empty input, is refused.
        for (std::size_t length = 0; length < bytes->size(); ++length)
            EXPECT_FALSE(Journal::entries(ByteView(bytes->data(), length)))
                << entries.size() << " entries cut to " << length;
        for (const std::uint8_t extra : {0x00, 0x01, 0xFF}) {
            Bytes longer = *bytes;
            longer.push_back(extra);
            EXPECT_FALSE(Journal::entries(longer)) << entries.size() << " entries + 1";
        }
    }
}

TEST(Journal, RefusesLengthsReachingPastTheEnd) {
    const std::vector<Bytes> cases{
        {},
        {1},
        {1, 5, 'a', 'b'},                               // name longer than the input
        {1, 0, 0xFF, 0xFF, 0xFF, 0xFF},                 // previous of 4 GiB - 1
        {1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1},  // wanted past the end
        {1, 0, 0, 0, 0, 0, 0, 0, 0},                    // wanted length cut short
        {2, 0, 0, 0, 0, 0, 0, 0, 0, 0},                 // second entry missing
        {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0},              // 254 entries missing
    };
    for (const Bytes& bytes : cases)
        EXPECT_FALSE(Journal::entries(bytes)) << bytes.size();
}

TEST(Journal, BrokenUtf8NamesReadWithReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{'a', 0xFF, 'b'}, "a" + r + "b"},
        {{0xE2, 0x82}, r},  // cut short: one replacement
        {{0xE2, 0x82, 'x'}, r + "x"},
        {{0xED, 0xA0, 0x80}, r + r + r},  // a surrogate is not UTF-8
        {{0xC0, 0xAF}, r + r},            // over-long form
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
        {{0xF4, 0x90, 0x80, 0x80}, r + r + r + r},  // above U+10FFFF
        {{0xC3, 0xA9}, "\xC3\xA9"},
    };
    for (const auto& [name, text] : cases) {
        Bytes journal{1, static_cast<std::uint8_t>(name.size())};
        journal.insert(journal.end(), name.begin(), name.end());
        journal.insert(journal.end(), {0, 0, 0, 0, 0, 0, 0, 0});
        const auto entries = Journal::entries(journal);
        ASSERT_TRUE(entries);
        EXPECT_EQ(entries->front().region, text);
    }
}
