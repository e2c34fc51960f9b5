// The Swarm II driver's record in a unit store: the cable serials the shared store lists and the
// last write to each table, read from what this and earlier versions wrote, and written back
// as read.
#include <gtest/gtest.h>

#include <string>

#include "turtle_beach_device/Swarm2Record.h"

namespace cobaltine::turtlebeach::testing {
namespace {

// Copies the characters without a terminating zero, which matters because a zero byte separates
// the serial lines from the writes.
Bytes swarm2Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(Swarm2Record, ReadsSerialLinesAndTheWritesAfterThem) {
    const Journal::Entry b1{"b1", Bytes(32, 0x01), Bytes(32, 0x02)};
    Bytes withWrites = swarm2Text("CABLE01\nCABLE02\n");
    withWrites.push_back(0x00);
    const Bytes form = *Journal::bytes({b1});
    withWrites.insert(withWrites.end(), form.begin(), form.end());
    Bytes untying = swarm2Text("CABLE01\n");
    untying.push_back(0x00);
    // An untied table is stored as one more journal entry, with "untied." before its name and both
    // values empty; reading turns it back into the name b1.
    const Bytes untiedForm = *Journal::bytes({b1, Journal::Entry{"untied.b1", {}, {}}});
    untying.insert(untying.end(), untiedForm.begin(), untiedForm.end());
    Bytes spoiled = swarm2Text("CABLE01\n");
    spoiled.insert(spoiled.end(), {0x00, 0x05, 0x01});
    struct Case {
        const char* name;
        Bytes bytes;
        Swarm2Record read;
    };
    // Each serial line here is eight bytes with its newline, so skipping 16 leaves the zero byte
    // and the writes. A line counts when it is a plausible serial ended by a newline: CABLE03 is
    // dropped for lacking one. Writes that fail to decode do not cost the serials before them.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"serial lines alone, as earlier versions wrote", swarm2Text("CABLE01\nCABLE02\n"),
         {{"CABLE01", "CABLE02"}, {}, {}}},
        {"serials and writes", withWrites, {{"CABLE01", "CABLE02"}, {b1}, {}}},
        {"writes alone", Bytes(withWrites.begin() + 16, withWrites.end()), {{}, {b1}, {}}},
        {"a write and its untied table", untying, {{"CABLE01"}, {b1}, {"b1"}}},
        {"lines that name no cable", swarm2Text("CABLE 01\n0000\n\nCABLE03"), {}},
        {"writes that do not decode", spoiled, {{"CABLE01"}, {}, {}}},
    };
    for (const Case& c : cases) {
        const Swarm2Record read = Swarm2Record::fromBytes(c.bytes);
        EXPECT_EQ(read, c.read) << c.name;
        // Records are compared here because rejected input is not written back byte for byte; the
        // well-formed inputs are held to that below.
        EXPECT_EQ(Swarm2Record::fromBytes(*read.bytes()), read) << c.name;
    }
    EXPECT_EQ(Swarm2Record::fromBytes(withWrites).bytes(), withWrites);
    EXPECT_EQ(Swarm2Record::fromBytes(untying).bytes(), untying);
}

TEST(Swarm2Record, AWriteTakesThePlaceOfItsTablesEarlierOne) {
    Swarm2Record record;
    record.setWrite({"b1", Bytes(32, 0x01), Bytes(32, 0x02)});
    record.setWrite({"e1", Bytes(32, 0x03), Bytes(32, 0x04)});
    // The whole entry is replaced, so both its previous and its wanted value are the new ones, and
    // e1 stays as it was.
    record.setWrite({"b1", Bytes(32, 0x02), Bytes(32, 0x05)});
    ASSERT_EQ(record.writes.size(), 2u);
    ASSERT_TRUE(record.write("b1"));
    EXPECT_EQ(record.write("b1")->wanted, Bytes(32, 0x05));
    EXPECT_EQ(record.write("e1")->previous, Bytes(32, 0x03));
    EXPECT_EQ(record.write("b2"), nullptr);
    record.untie("b1");
    // Untying twice must leave a single name in the list.
    record.untie("b1");
    EXPECT_TRUE(record.isUntied("b1"));
    EXPECT_FALSE(record.isUntied("e1"));
    EXPECT_EQ(record.untied.size(), 1u);
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
