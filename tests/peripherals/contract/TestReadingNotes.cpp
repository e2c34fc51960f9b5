/*
 * Checks the bounded log of requests and replies: how a note is written as a line, how notes
 * replace each other, and that one thread may write while another reads. A note is identified by
 * its request bytes, so a repeat replaces the old line and clearing takes the same bytes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "peripherals/contract/ReadingNotes.h"

using namespace cobaltine;

namespace {
// Gives n ascending bytes, so a cut at the wrong place shows up in the hex text.
Bytes count(std::size_t n, std::uint8_t start = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(start + i);
    return b;
}
}  // namespace

TEST(ReadingNotes, LineFormat) {
    EXPECT_EQ(ReadingNotes::hex(Bytes{0x0F, 0xA0, 0x3C}), "0F A0 3C");
    EXPECT_EQ(ReadingNotes::hex(Bytes{}), "");

    struct Case {
        Bytes order;
        std::string label;
        Bytes reply;
        std::string line;
    };
    // Forty bytes are the most that a line shows. A reply of 41 bytes is cut and marked with an
    // ellipsis, whereas an order of 50 bytes is cut without a mark.
    const std::string forty = ReadingNotes::hex(count(40));
    const Case cases[] = {
        {{0x10, 0x01, 0xFF},
         "error 05",
         {0x10, 0x01, 0xFF, 0x05},
         "note 10 01 FF -> error 05 | 10 01 FF 05"},
        {{0x01}, "", {}, "note 01 -> "},
        {{0x01}, "x", count(40), "note 01 -> x | " + forty},
        {{0x01}, "x", count(41), "note 01 -> x | " + forty + " \u2026"},
        {count(50), "x", {}, "note " + forty + " -> x"},
    };
    for (const auto& c : cases) {
        ReadingNotes notes;
        notes.note(c.order, c.label, c.reply);
        EXPECT_EQ(notes.lines(), std::vector<std::string>{c.line});
    }
}

TEST(ReadingNotes, OneNotePerRequestBoundedAndCleared) {
    ReadingNotes notes;
    notes.note({1}, "first", {});
    notes.note({2}, "other", {});
    // Noting request 1 again drops its first line and puts the new one at the end, behind request
    // 2.
    notes.note({1}, "second", {});
    EXPECT_EQ(notes.lines(), (std::vector<std::string>{"note 02 -> other", "note 01 -> second"}));

    notes.clear({9});  // never noted
    EXPECT_EQ(notes.lines().size(), 2u);
    notes.clear({1});
    EXPECT_EQ(notes.lines(), std::vector<std::string>{"note 02 -> other"});

    ReadingNotes many;
    // Requests 0 to 64 are one more than the limit, so request 0 falls out; the last is 64,
    // written as hex 40.
    for (std::uint8_t i = 0; i < 65; ++i)
        many.note({i}, "x", {});
    const auto lines = many.lines();
    ASSERT_EQ(lines.size(), ReadingNotes::limit);
    EXPECT_EQ(lines.front(), "note 01 -> x");
    EXPECT_EQ(lines.back(), "note 40 -> x");
}

TEST(ReadingNotes, WrittenAndReadFromTwoThreads) {
    ReadingNotes notes;
    std::thread writer([&] {
        // The 100 distinct requests exceed the limit, so the log must be full once the writer has
        // ended.
        for (int i = 0; i < 2000; ++i)
            notes.note({static_cast<std::uint8_t>(i % 100)}, "x", Bytes{1});
    });
    for (int i = 0; i < 2000; ++i)
        EXPECT_LE(notes.lines().size(), ReadingNotes::limit);
    writer.join();
    EXPECT_EQ(notes.lines().size(), ReadingNotes::limit);
}
