/*
 * Checks which reports a format accepts as output and as input, whether it fits a given report
 * size, and which incomplete formats end the program. Output must have one exact length, input may
 * have several, and both are held to the listed ids. The last test covers what a transport answers
 * when it implements no more than writing, receiving and discarding.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/ReportTransport.h"

using namespace cobaltine;

TEST(ReportFormat, AcceptsOutputAndInput) {
    // One format is told apart by its id, the other has no ids and relies on prefixes. An empty id
    // list therefore puts no limit on the first byte of output.
    const ReportFormat numbered(4, {4, 6}, {0x20});
    const ReportFormat prefixed(3, {3}, {}, {{0xAA, 0x01}, {0xBB}});
    struct Row {
        const ReportFormat* format;
        Bytes report;
        bool output, input;
    };
    // The second row has six bytes, which is a listed input length but not the output length of
    // four, so just input accepts it.
    const Row rows[] = {
        {&numbered, {0x20, 1, 2, 3}, true, true},
        {&numbered, {0x20, 1, 2, 3, 4, 5}, false, true},
        {&numbered, {0x21, 1, 2, 3}, false, false},
        {&numbered, {0x20, 1, 2}, false, false},
        {&numbered, {}, false, false},
        {&prefixed, {0xAA, 0x01, 0x07}, true, true},
        {&prefixed, {0xBB, 0x00, 0x00}, true, true},
        {&prefixed, {0xAA, 0x02, 0x07}, true, false},  // output ignores prefixes
        {&prefixed, {0xAA, 0x01}, false, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(row.format->acceptsOutput(row.report), row.output) << "row " << i;
        EXPECT_EQ(row.format->acceptsInput(row.report), row.input) << "row " << i;
    }
    // A prefix longer than the report does not match.
    const ReportFormat longPrefix(2, {2}, {}, {{0x01, 0x02, 0x03}});
    EXPECT_FALSE(longPrefix.acceptsInput(Bytes{0x01, 0x02}));
}

TEST(ReportFormat, FittingNeedsRoomForTheOutputReport) {
    const ReportFormat format(64, {64}, {0x01});
    // A size at or above the 64 byte output report gives the format back unchanged; 63 gives
    // nothing.
    EXPECT_EQ(format.fitting(64), format);
    EXPECT_EQ(format.fitting(90), format);
    EXPECT_EQ(format.fitting(63), std::nullopt);
}

TEST(ReportFormatDeathTest, RequirementsGuardTheCatalogue) {
    EXPECT_DEATH(ReportFormat(0, {1}, {1}), "output length");
    EXPECT_DEATH(ReportFormat(1, {}, {1}), "input length");
    EXPECT_DEATH(ReportFormat(1, {1}, {}), "report id or a prefix");
    // One empty prefix differs from no prefix: it would match any report, so it is refused by its
    // own check.
    EXPECT_DEATH(ReportFormat(1, {1}, {}, {{}}), "prefix must not be empty");
}

namespace {

// Overrides nothing beyond the three calls it needs, so the queries below reach the defaults of
// the base class.
class Plain final : public ReportTransport {
  public:
    Status write(ByteView) override { return ok(); }
    Result<Bytes> receive(Seconds) override { return fail(PeripheralError::timeout); }
    void discardPending() override {}
};

}  // namespace

TEST(ReportTransport, DefaultsWhenTheTransportDeclaresNothing) {
    const Plain plain;
    EXPECT_EQ(plain.unsolicited(), nullptr);
    EXPECT_FALSE(plain.repeatsLastInput());
    EXPECT_EQ(plain.connection(), std::nullopt);
}
