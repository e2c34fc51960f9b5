/*
 * Checks the polling rate code tables and the report slots that hold a rate. The first test walks
 * one table in both directions, rate to code and code back to rate. The slot tests go from a
 * profile number or region name to a slot, then from the slot to the commands that read or write
 * its single rate byte. Nothing is shared between the tests, and no device is needed because
 * replies are built by hand.
 */
#include <gtest/gtest.h>

#include "Replies.h"
#include "razer_protocol/PollingKind.h"
#include "razer_protocol/PollingSlot.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;

TEST(PollingKind, CodeTables) {
    EXPECT_EQ(pollingOptions(PollingKind::classic), (std::vector{1000, 500, 250, 125}));
    EXPECT_EQ(pollingOptions(PollingKind::highFrequency),
              (std::vector{8000, 4000, 2000, 1000, 500, 250, 125}));
    // Columns are rate, classic code and high-frequency code. One rate has a different code in
    // each kind: 1000 Hz is 0x01 in classic but 0x08 in high frequency, so a code means nothing
    // without its kind.
    const std::tuple<int, std::optional<std::uint8_t>, std::uint8_t> rows[] = {
        {8000, std::nullopt, 0x01}, {4000, std::nullopt, 0x02}, {2000, std::nullopt, 0x04},
        {1000, 0x01, 0x08},         {500, 0x02, 0x10},          {250, 0x04, 0x20},
        {125, 0x08, 0x40},
    };
    for (const auto& [hertz, classic, highFrequency] : rows) {
        SCOPED_TRACE(hertz);
        EXPECT_EQ(pollingCode(PollingKind::classic, hertz), classic);
        EXPECT_EQ(pollingCode(PollingKind::highFrequency, hertz), highFrequency);
        EXPECT_EQ(pollingHertz(PollingKind::highFrequency, highFrequency), hertz);
        if (classic) {
            EXPECT_EQ(pollingHertz(PollingKind::classic, *classic), hertz);
        }
    }
    // Near misses give no value: 0x03 would be the 1000 and 500 codes combined, and 0x80 is the
    // bit above the last code, 0x40.
    EXPECT_EQ(pollingCode(PollingKind::classic, 300), std::nullopt);
    EXPECT_EQ(pollingHertz(PollingKind::classic, 0x03), std::nullopt);
    EXPECT_EQ(pollingHertz(PollingKind::highFrequency, 0x80), std::nullopt);
}

TEST(PollingSlot, ProfilesAndRegions) {
    EXPECT_EQ(PollingSlot::ofProfile(1), PollingSlot{1});
    EXPECT_EQ(PollingSlot::ofProfile(6), PollingSlot{6});
    EXPECT_EQ(PollingSlot::ofProfile(0), std::nullopt);
    EXPECT_EQ(PollingSlot::ofProfile(7), std::nullopt);
    EXPECT_EQ(PollingSlot::memory.region(), "rate.0");
    EXPECT_EQ(PollingSlot{3}.region(), "rate.3");
    EXPECT_EQ(PollingSlot::ofRegion("rate.3"), PollingSlot{3});
    EXPECT_EQ(PollingSlot::ofRegion("rate.0"), PollingSlot::memory);
    // The match is exact, so a leading zero, a trailing space or a number past 6 is refused.
    for (const char* name : {"rate.7", "rate.03", "rate.", "rate", "", "actuation.1.6e", "rate.3 "})
        EXPECT_EQ(PollingSlot::ofRegion(name), std::nullopt) << name;
}

TEST(PollingSlot, CodesAndCommands) {
    // A slot does not know the polling kind: 0x20 passes although it exists in the high-frequency
    // table alone.
    EXPECT_TRUE(PollingSlot::isValid(Bytes{0x20}));
    EXPECT_FALSE(PollingSlot::isValid(Bytes{0x03}));
    EXPECT_FALSE(PollingSlot::isValid(Bytes{}));
    EXPECT_FALSE(PollingSlot::isValid(Bytes{0x20, 0x20}));

    const auto read = PollingSlot{2}.read();
    EXPECT_EQ(read.commandClass, 0x00);
    EXPECT_EQ(read.commandID, 0xC0);
    EXPECT_EQ(read.dataSize, 0x02);
    EXPECT_EQ(read.echoedArguments, 1);
    EXPECT_FALSE(read.isStored);
    EXPECT_EQ(sent(read), (Bytes{0x02, 0x00}));
    // The echoed slot byte 0x02 is dropped and the byte after the rate, 0xFF, is ignored.
    EXPECT_EQ(read.decode(replyArguments({0x02, 0x08, 0xFF})), (Bytes{0x08}));

    const auto write = PollingSlot::memory.write(Bytes{0x02});
    EXPECT_EQ(write.commandID, 0x40);
    EXPECT_EQ(write.dataSize, 0x02);
    EXPECT_EQ(sent(write), (Bytes{0x00, 0x02}));
    // An empty value still sends two bytes, the second one zero-filled.
    EXPECT_EQ(sent(PollingSlot{4}.write(Bytes{})), (Bytes{0x04, 0x00}));
    EXPECT_DEATH((void)PollingSlot{4}.write(Bytes{1, 2}), "one byte");
}
