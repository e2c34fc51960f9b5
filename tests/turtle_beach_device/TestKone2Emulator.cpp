// The Kone II emulator is as strict as the mouse: every malformed set report is refused with
// status 2 and stores nothing.
#include <gtest/gtest.h>

#include "emulators/turtle_beach/Kone2Emulator.h"

namespace cobaltine::turtlebeach {
namespace {

// The status byte a status read gives now.
std::uint8_t kone2EmulatorStatus(Kone2Emulator& mouse) {
    // Byte 1 of the four-byte answer is the status. A missing or odd-sized answer becomes 0xFF,
    // which matches neither the 1 nor the 2 the tests expect.
    const auto report = mouse.feature(0x04, 4);
    return report && report->size() == 4 ? (*report)[1] : 0xFF;
}

TEST(Kone2Emulator, RefusesMalformedReportsAndStoresNothing) {
    struct Row {
        const char* name;
        // The row gets the emulator so that it can start from a block the mouse itself holds and
        // spoil one thing in it.
        std::function<Bytes(const Kone2Emulator&)> report;
    };
    const std::vector<Row> rows{
        {"an unknown report id", [](const Kone2Emulator&) { return Bytes{0x08, 0x00, 0x00, 0x00}; }},
        {"the info report",
         [](const Kone2Emulator&) { return Bytes{0x09, 0x00, 0x01, 0, 0, 0, 0, 0, 0}; }},
        {"a settings block one byte short",
         [](const Kone2Emulator& e) {
             Bytes b = e.settings(1);
             b.pop_back();
             return b;
         }},
        {"a settings block with length byte 68",
         [](const Kone2Emulator& e) {
             Bytes b = e.settings(1);
             b[1] = 68;
             b[33] += 1;  // the sum still fits: one taken away, one added
             return b;
         }},
        {"a buttons block with a wrong sum",
         [](const Kone2Emulator& e) {
             Bytes b = e.buttons(1);
             // Flipping the lowest bit moves this byte by one while the stored sum stays, so the
             // two no longer agree.
             b[10] ^= 0x01;
             return b;
         }},
        {"a settings block of profile 5",
         [](const Kone2Emulator& e) {
             Bytes b = e.settings(1);
             b[2] = 5;
             // Byte 2 went from 1 to 5, so 4 is taken off here to balance the sum; the profile
             // number is then what gets refused.
             b[33] -= 4;
             return b;
         }},
        {"a select of block 0x85", [](const Kone2Emulator&) { return Bytes{0x04, 0x01, 0x85, 0x00}; }},
        {"an activation of profile 5",
         [](const Kone2Emulator&) { return Bytes{0x05, 0x04, 0x05, 0x05}; }},
        {"a global block with another second byte",
         [](const Kone2Emulator& e) {
             Bytes b = e.global();
             b[1] = 0x10;
             b[2] += 1;
             return b;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new emulator per row keeps one row's effects out of the next.
        Kone2Emulator mouse;
        const Bytes before = mouse.settings(1);
        const Bytes buttons = mouse.buttons(1);
        const Bytes global = mouse.global();
        // The transfer succeeds even for a refused report; the refusal shows only in the status
        // read that follows.
        ASSERT_TRUE(mouse.setFeature(row.report(mouse)).has_value());
        EXPECT_EQ(kone2EmulatorStatus(mouse), 2);
        EXPECT_EQ(mouse.settings(1), before);
        EXPECT_EQ(mouse.buttons(1), buttons);
        EXPECT_EQ(mouse.global(), global);
        EXPECT_EQ(mouse.activeProfile(), 0);
        EXPECT_TRUE(mouse.activations().empty());
    }
}

TEST(Kone2Emulator, ABlockWrittenLandsInTheProfileOfItsByteTwo) {
    Kone2Emulator mouse;
    Bytes block = mouse.settings(3);
    // The byte and the sum must rise by the same 5, or the block would be refused like the one
    // with a wrong sum.
    block[33] += 5;
    block[67] += 5;  // the low byte of the sum, which does not carry here
    // Selects profile 1 although the block sent next is profile 3's, which proves that the select
    // does not steer where a write lands.
    ASSERT_TRUE(mouse.setFeature(Bytes{0x04, 0x01, 0x80, 0x00}).has_value());
    ASSERT_TRUE(mouse.setFeature(block).has_value());
    EXPECT_EQ(kone2EmulatorStatus(mouse), 1);
    EXPECT_EQ(mouse.settings(3), block);
    // The select picks what the next block read returns; settings take effect on activation.
    EXPECT_EQ(*mouse.feature(0x06, 69), mouse.settings(1));
    // Byte 2 names the profile to activate, here 3; until then the new block is stored but not in
    // effect.
    ASSERT_TRUE(mouse.setFeature(Bytes{0x05, 0x04, 0x03, 0x05}).has_value());
    EXPECT_EQ(mouse.effective(), block);
    EXPECT_EQ(mouse.activations(), std::vector<int>{3});

    // One more report is answered before the power goes, so the first read succeeds and the second
    // fails.
    mouse.cutPowerAfter(1);
    EXPECT_TRUE(mouse.feature(0x05, 4).has_value());
    EXPECT_FALSE(mouse.feature(0x05, 4).has_value());
    mouse.powerCycle();
    // The stored block outlasts the loss of power.
    EXPECT_EQ(mouse.settings(3), block);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
