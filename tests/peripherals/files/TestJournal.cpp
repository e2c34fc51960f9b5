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

// What one file holds is written in the one-file form, byte for byte as ever; more entries than
// 255, or more bytes than a file takes, make a head and links of at most that much each.
TEST(Journal, ChainsWhatOneFileCannotHold) {
    EXPECT_EQ(Journal::files(twoEntriesDecoded, 1000), std::vector<Bytes>{twoEntries});
    EXPECT_EQ(Journal::files({}, 1000), std::vector<Bytes>{Bytes{0}});

    const std::vector<JournalEntry> many(256, JournalEntry{"r", {1}, {2}});
    const auto counted = Journal::files(many, 1'048'576);
    ASSERT_TRUE(counted);
    ASSERT_EQ(counted->size(), 3u);
    EXPECT_EQ(counted->at(0), (Bytes{0x00, 0x01, 2, 0, 0, 0, 0x00, 0x01, 0, 0}));
    EXPECT_EQ(counted->at(1), Journal::bytes(std::vector<JournalEntry>(255, many.front())));
    EXPECT_EQ(counted->at(2), Journal::bytes({many.front()}));

    // Entries of 1 + 1 + 4 + 300 + 4 + 300 bytes: two fit a link of 1300 bytes, three do not.
    const std::vector<JournalEntry> large(5, JournalEntry{"r", Bytes(300, 1), Bytes(300, 2)});
    const auto sized = Journal::files(large, 1300);
    ASSERT_TRUE(sized);
    ASSERT_EQ(sized->size(), 4u);
    EXPECT_EQ(Journal::chain(sized->at(0)), (Journal::Chain{.links = 3, .entries = 5}));
    for (std::size_t link = 1; link < sized->size(); ++link)
        EXPECT_LE(sized->at(link).size(), 1300u);
    EXPECT_EQ(Journal::joined(*Journal::chain(sized->at(0)),
                              std::vector<Bytes>(sized->begin() + 1, sized->end())),
              large);
    // One entry that no link holds.
    EXPECT_FALSE(Journal::files(large, 610));
}

// A reader of the one-file form alone refuses a head, so it never takes a chain for a journal
// of no entries; a head is read only whole, and a chain only with every link it names.
TEST(Journal, ReadsAChainOnlyWhole) {
    const Bytes head{0x00, 0x01, 2, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_FALSE(Journal::entries(head));
    EXPECT_EQ(Journal::chain(head), (Journal::Chain{.links = 2, .entries = 3}));
    for (const Bytes& odd : std::vector<Bytes>{
             {0x00},
             {0x00, 0x02, 2, 0, 0, 0, 3, 0, 0, 0},
             {0x00, 0x01, 0, 0, 0, 0, 3, 0, 0, 0},
             {0x00, 0x01, 2, 0, 0, 0, 0, 0, 0, 0},
             {0x00, 0x01, 2, 0, 0, 0, 3, 0, 0},
             {0x00, 0x01, 2, 0, 0, 0, 3, 0, 0, 0, 0},
             twoEntries})
        EXPECT_FALSE(Journal::chain(odd)) << odd.size();

    const Journal::Chain chain{.links = 2, .entries = 3};
    const Bytes one = *Journal::bytes({{"c", {3}, {4}}});
    EXPECT_EQ(Journal::joined(chain, {twoEntries, one}),
              (std::vector<JournalEntry>{twoEntriesDecoded[0], twoEntriesDecoded[1],
                                         {"c", {3}, {4}}}));
    EXPECT_FALSE(Journal::joined(chain, {twoEntries})) << "a link missing";
    EXPECT_FALSE(Journal::joined(chain, {twoEntries, twoEntries})) << "four entries";
    EXPECT_FALSE(Journal::joined(chain, {twoEntries, Bytes{0}})) << "an empty link";
    EXPECT_FALSE(Journal::joined(chain, {twoEntries, Bytes{1}})) << "a link cut short";
}
