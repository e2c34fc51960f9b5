/*
 * Checks the commands for pointer speed and polling rate, along with the rules their values must
 * meet first. DPI and DPIStageRules decide which numbers and stage lists are acceptable, and the
 * command tests then compare the bytes written and the values decoded from replies. Multi-byte
 * values travel high byte first. For polling, the list of offered rates picks between two command
 * pairs that code the same rate differently, so the kind has to be settled before a reply can be
 * read.
 */
#include <gtest/gtest.h>

#include "Replies.h"
#include "razer_protocol/DPI.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/PointerCommands.h"
#include "razer_protocol/PollingSlot.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using razer::testing::replyArguments;
using razer::testing::sent;
using Stage = DPIStages::Stage;

namespace {

// The options must be ones that PollingRate::make accepts, as the result is dereferenced. A rate
// outside the options is allowed, and the tests below use this for 300 and 2000.
PollingRate rate(std::vector<int> options, int hertz) {
    return *PollingRate::make(std::move(options), hertz);
}

}  // namespace

TEST(DPI, LimitsAndRange) {
    // Valid values run from 100 to 50000 in steps of 50. 125 lies inside the limits but between
    // two steps.
    EXPECT_TRUE(DPI::isValid(100));
    EXPECT_TRUE(DPI::isValid(50000));
    EXPECT_FALSE(DPI::isValid(50));
    EXPECT_FALSE(DPI::isValid(50050));
    EXPECT_FALSE(DPI::isValid(125));

    const auto range = DPI::range(30000);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->minimum(), 100);
    EXPECT_EQ(range->maximum(), 30000);
    EXPECT_EQ(range->segments(), (std::vector<DPIRange::Segment>{{30000, 50}}));
    // A maximum above the limit is lowered to 50000, while one that leaves no room above the
    // minimum of 100 gives no range.
    EXPECT_EQ(DPI::range(60000)->maximum(), 50000);
    EXPECT_FALSE(DPI::range(100));
    EXPECT_FALSE(DPI::range(0));
}

TEST(DPIStageRules, Validity) {
    struct Case {
        const char* name;
        DPIStages stages;
        bool valid;
    };
    // Besides valid DPI values on both axes, a list needs one to five stages, distinct ids and an
    // active id that is among them.
    const Case cases[] = {
        {"three stages", DPIStages(2, {Stage(1, 800), Stage(2, 1600), Stage(3, 3200)}), true},
        {"repeated id", DPIStages(1, {Stage(1, 800), Stage(2, 1600), Stage(2, 3200)}), false},
        {"active id missing", DPIStages(4, {Stage(1, 800), Stage(2, 1600), Stage(3, 3200)}), false},
        {"six stages",
         DPIStages(1, {Stage(1, 400), Stage(2, 800), Stage(3, 1200), Stage(4, 1600), Stage(5, 2000),
                       Stage(6, 2400)}),
         false},
        {"vertical off the grid", DPIStages(1, {Stage(1, 800, 175)}), false},
        {"vertical valid", DPIStages(1, {Stage(1, 800, 1600)}), true},
        {"DPI off the grid", DPIStages(1, {Stage(1, 825)}), false},
        {"no stages", DPIStages(1, {}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DPIStageRules::isValid(c.stages), c.valid) << c.name;
    EXPECT_EQ(DPIStageRules::slots, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
}

TEST(PointerCommands, DPI) {
    const auto read = commands::dpi();
    EXPECT_EQ(read.commandClass, 0x04);
    EXPECT_EQ(read.commandID, 0x85);
    EXPECT_EQ(read.dataSize, 0x07);
    EXPECT_TRUE(read.isStored);
    EXPECT_EQ(sent(read, 0x02), (Bytes{0x02, 0, 0, 0, 0, 0, 0}));
    // The first byte is skipped, then 0x0320 = 800 and 0x0C80 = 3200 are the two axes.
    EXPECT_EQ(read.decode(replyArguments({0x01, 0x03, 0x20, 0x0C, 0x80})),
              (std::vector{800, 3200}));

    const auto write = commands::setDPI(1600, 26000);
    EXPECT_EQ(write.commandID, 0x05);
    EXPECT_TRUE(write.isStored);
    EXPECT_EQ(sent(write, 0x03), (Bytes{0x03, 0x06, 0x40, 0x65, 0x90, 0x00, 0x00}));
}

TEST(PointerCommands, StagesReply) {
    const auto read = commands::dpiStages();
    EXPECT_EQ(read.commandClass, 0x04);
    EXPECT_EQ(read.commandID, 0x86);
    // 3 leading bytes and five stages of 7 bytes give 38 = 0x26.
    EXPECT_EQ(read.dataSize, 0x26);
    EXPECT_TRUE(read.isStored);
    EXPECT_EQ(sent(read).front(), 0x01);

    const auto stages = read.decode(replyArguments({0x01, 0x02, 0x02,                          //
                                                    0x01, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00,  //
                                                    0x02, 0x06, 0x40, 0x0C, 0x80, 0x00, 0x00}));
    ASSERT_TRUE(stages);
    EXPECT_EQ(*stages, DPIStages(2, {Stage(1, 800), Stage(2, 1600, 3200)}));
    // Stage 1 has 800 on both axes, which decodes as no separate vertical value. Writing does the
    // reverse and repeats the horizontal value.
    EXPECT_EQ(stages->stages[0].vertical, std::nullopt);
    EXPECT_EQ(stages->profile, std::nullopt);

    // The third byte is the stage count, and 0 and 6 fall outside the range of 1 to 5.
    EXPECT_FALSE(read.decode(replyArguments({0x01, 0x01, 0x00})));
    EXPECT_FALSE(read.decode(replyArguments({0x01, 0x01, 0x06})));
    // Five stages fill the reply's stage area; the count alone is checked.
    EXPECT_EQ(read.decode(replyArguments({0x01, 0x09, 0x05}))->stages.size(), 5u);
}

TEST(PointerCommands, StagesWrite) {
    const auto write = commands::setDPIStages(DPIStages(2, {Stage(1, 800), Stage(2, 1600, 3200)}));
    EXPECT_EQ(write.commandID, 0x06);
    EXPECT_EQ(write.dataSize, 0x26);
    EXPECT_TRUE(write.isStored);
    Bytes expected{0x03, 0x02, 0x02,                          //
                   0x01, 0x03, 0x20, 0x03, 0x20, 0x00, 0x00,  //
                   0x02, 0x06, 0x40, 0x0C, 0x80, 0x00, 0x00};
    // Unused stage slots are sent as zeros, so the length is the same for any number of stages.
    expected.resize(0x26, 0x00);
    EXPECT_EQ(sent(write, 0x03), expected);

    const DPIStages five(
        1, {Stage(1, 400), Stage(2, 800), Stage(3, 1200), Stage(4, 1600), Stage(5, 50000)});
    EXPECT_EQ(sent(commands::setDPIStages(five)).size(), 38u);
    // The fifth stage starts at 3 + 4 * 7 = 31. Index 32 is the high byte of its DPI and index 36
    // the first of its two closing zeros.
    EXPECT_EQ(sent(commands::setDPIStages(five))[36], 0x00);
    EXPECT_EQ(sent(commands::setDPIStages(five))[32], 0xC3);  // 50000 = 0xC350

    const DPIStages six(1, {Stage(1, 400), Stage(2, 800), Stage(3, 1200), Stage(4, 1600),
                            Stage(5, 2000), Stage(6, 2400)});
    // A sixth stage has no room in the 38 bytes, so the call stops the program. Check the stages
    // with DPIStageRules before building the command.
    EXPECT_DEATH((void)commands::setDPIStages(six), "stages");
}

TEST(PointerCommands, PollingRates) {
    const auto classic = rate({125, 250, 500, 1000}, 500);
    const auto highFrequency = rate({125, 250, 500, 1000, 2000, 4000, 8000}, 4000);
    EXPECT_EQ(pollingKind(classic), PollingKind::classic);
    // The offered rates decide, not the current one: a list with 2000 is high-frequency even while
    // running at 1000.
    EXPECT_EQ(pollingKind(rate({125, 250, 500, 1000, 2000}, 1000)), PollingKind::highFrequency);
    EXPECT_EQ(pollingKind(highFrequency), PollingKind::highFrequency);

    const auto hf = commands::setPollingRate(highFrequency);
    ASSERT_TRUE(hf);
    EXPECT_EQ(hf->commandClass, 0x00);
    EXPECT_EQ(hf->commandID, 0x40);
    EXPECT_EQ(hf->dataSize, 0x02);
    // The high-frequency code is 8000 divided by the rate, so 4000 gives 2, sent behind a zero
    // byte.
    EXPECT_EQ(sent(*hf), (Bytes{0x00, 0x02}));

    const auto c = commands::setPollingRate(classic);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->commandID, 0x05);
    EXPECT_EQ(c->dataSize, 0x01);
    // The classic code divides 1000 instead, so the same 2 means 500 here.
    EXPECT_EQ(sent(*c), (Bytes{0x02}));

    // 300 has no code, so there is no command to send.
    EXPECT_FALSE(commands::setPollingRate(rate({125, 250, 500, 1000}, 300)));
    // A classic list cannot carry a high-frequency-only rate: 2000 makes it high-frequency.
    EXPECT_EQ(sent(*commands::setPollingRate(rate({125, 250, 500, 1000}, 2000))),
              (Bytes{0x00, 0x04}));

    const auto readClassic = commands::pollingRate(PollingKind::classic);
    EXPECT_EQ(readClassic.commandID, 0x85);
    EXPECT_EQ(readClassic.dataSize, 0x01);
    EXPECT_EQ(readClassic.decode(replyArguments({0x02})), rate({1000, 500, 250, 125}, 500));
    // 3 is not the code of a listed rate, and the reply is refused rather than rounded.
    EXPECT_FALSE(readClassic.decode(replyArguments({0x03})));
    const auto readHigh = commands::pollingRate(PollingKind::highFrequency);
    EXPECT_EQ(readHigh.commandID, 0xC0);
    EXPECT_EQ(readHigh.dataSize, 0x01);
    // The code is the second byte of this reply, unlike the classic one, which starts with it.
    const auto read = readHigh.decode(replyArguments({0x00, 0x01}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hertz, 8000);
    EXPECT_EQ(read->listed(), (std::vector{125, 250, 500, 1000, 2000, 4000, 8000}));
    EXPECT_FALSE(readHigh.decode(replyArguments({0x00, 0x03})));

    // Returns the code alone; the leading zero byte is added by the command.
    EXPECT_EQ(PollingSlot::code(highFrequency), (Bytes{0x02}));
    EXPECT_EQ(PollingSlot::code(rate({}, 300)), std::nullopt);
}
