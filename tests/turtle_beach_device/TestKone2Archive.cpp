// The Kone II's "CBK2" assignment archive: its malformed and later forms as one table, and a
// full table written and read back, with no traffic to the mouse.
#include <gtest/gtest.h>

#include "Kone2Rig.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

// Exercises the writing and reading of assignment archives through a device object over an
// emulated mouse. The first test runs a table of byte strings through inputEntries and expects an
// error or an entry count. The second sets two buttons, turns the resulting table into an archive
// and parses that back into equal entries. The bytes checked show the layout: a five-byte header
// of magic and version, then five bytes per entry, the slot followed by its four-byte record.
struct Kone2ArchiveCase {
    const char* name;
    Bytes archive;
    std::optional<PeripheralError> error;
    std::size_t entries;
};

TEST(Kone2Archive, ReaderChecksMagicVersionAndLength) {
    const Bytes header{'C', 'B', 'K', '2', 0x01};
    // Tails go behind a sound header, so a refusal comes from the tail alone: five bytes make one
    // whole entry, while six (11 in all) leave a byte over.
    auto with = [&header](std::initializer_list<std::uint8_t> tail) {
        Bytes bytes = header;
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    const std::vector<Kone2ArchiveCase> cases{
        {"header alone", header, std::nullopt, 0},
        {"one entry", with({1, 0x00, 0x00, 0x02, 0x01}), std::nullopt, 1},
        {"eleven bytes", with({1, 0x00, 0x00, 0x02, 0x01, 0x00}), PeripheralError::invalidValue, 0},
        {"too short", Bytes{'C', 'B', 'K', '2'}, PeripheralError::invalidValue, 0},
        {"empty", Bytes{}, PeripheralError::invalidValue, 0},
        {"wrong magic", Bytes{'C', 'B', 'C', '2', 0x01}, PeripheralError::invalidValue, 0},
        {"version 2", Bytes{'C', 'B', 'K', '2', 0x02}, PeripheralError::notSupported, 0},
        {"slot 12", with({12, 0x00, 0x00, 0x02, 0x01}), PeripheralError::invalidValue, 0},
    };
    Kone2Rig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = rig.device->inputEntries(c.archive, 17);
        if (c.error) {
            EXPECT_EQ(entries.error(), *c.error);
        } else {
            ASSERT_TRUE(entries.has_value());
            EXPECT_EQ(entries->size(), c.entries);
        }
    }
    EXPECT_EQ(rig.mouse->reads(), 0);
    EXPECT_TRUE(rig.mouse->received().empty());
}

TEST(Kone2Archive, FullTableRoundTripsAndSlotsAboveElevenAreRefused) {
    Kone2Rig rig;
    ASSERT_TRUE(rig.device->setInput({4, InputAction::key(0, 0x05)}, 1).has_value());
    ASSERT_TRUE(rig.device->setInput({5, InputAction::key(0x02, 0x06)}, 1).has_value());
    const auto table = rig.device->inputTable(1);
    ASSERT_TRUE(table.has_value());
    const auto archive = rig.device->inputArchive(table->entries, 1);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->size(), 5u + 5u * 12u);
    // Slot 4's entry starts at 5 + 4 * 5 = 25: the slot number, then the plain key record with the
    // key code in its second byte.
    EXPECT_EQ(Bytes(archive->begin() + 25, archive->begin() + 30),
              (Bytes{4, 0x00, 0x05, 0x00, 0x06}));
    const auto entries = rig.device->inputEntries(*archive, 1);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, table->entries);

    // Slots run from 0 to 11, so the writer refuses 12 just as the reader does.
    EXPECT_EQ(rig.device->inputArchive({{12, InputAction::key(0, 0x05)}}, 1).error(),
              PeripheralError::invalidValue);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
