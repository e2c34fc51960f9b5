// The Bragi wire format: the report format, both framings, the answer decoders and the values.
#include <gtest/gtest.h>

#include "corsair_device/protocol/Bragi.h"

namespace cobaltine::corsair {
namespace {

using namespace Bragi;

// Pads the head with zeros to a full report, so a case spells out only the bytes that matter. A
// head longer than `length` would be cut.
Bytes answerOf(Bytes head, std::size_t length = 64) {
    head.resize(length, 0);
    return head;
}

TEST(BragiFormat, TakesOnlyAnswersOfTheLengthWithTheTwentyFourPrefixes) {
    const ReportFormat format = Bragi::format(64);
    EXPECT_EQ(format.output(), 64);
    EXPECT_EQ(format.inputs(), std::set<int>{64});
    EXPECT_TRUE(format.reportIDs().empty());
    // Two first bytes, 0x00 and 0x01, each with the same twelve second bytes make 24. The
    // comparison covers the order as well as the contents.
    const std::vector<Bytes> expected{
        {0x00, 0x00}, {0x00, 0x0F}, {0x00, 0x02}, {0x00, 0x01}, {0x00, 0x05}, {0x00, 0x06},
        {0x00, 0x07}, {0x00, 0x08}, {0x00, 0x09}, {0x00, 0x0B}, {0x00, 0x0C}, {0x00, 0x0D},
        {0x01, 0x00}, {0x01, 0x0F}, {0x01, 0x02}, {0x01, 0x01}, {0x01, 0x05}, {0x01, 0x06},
        {0x01, 0x07}, {0x01, 0x08}, {0x01, 0x09}, {0x01, 0x0B}, {0x01, 0x0C}, {0x01, 0x0D}};
    EXPECT_EQ(format.prefixes(), expected);
    // Each refusal breaks one condition: an unlisted second byte, an unlisted first byte, then a
    // listed prefix in a report one byte short.
    EXPECT_FALSE(format.acceptsInput(answerOf({0x00, 0x03})));
    EXPECT_FALSE(format.acceptsInput(answerOf({0x02, 0x00})));
    EXPECT_FALSE(format.acceptsInput(answerOf({0x00, 0x02}, 63)));
    EXPECT_TRUE(Bragi::format(512).acceptsOutput(Bytes(512, 0x08)));
}

TEST(BragiFraming, FramesBothWays) {
    const Request read = Request::read(Property::dpi, Target::peripheral);
    // Classic framing puts 0x08 plus the address first, so address 1 gives 0x09, followed by the
    // order and the payload. The property id is low byte first, and zeros fill the report to the
    // requested length.
    EXPECT_EQ(read.framed(Bragi::Framing::classic, 0, 1, 12),
              (Bytes{0x09, 0x02, 0x20, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Sessions framing sends the address as it is, then 0x01, the session and the order, so the
    // payload starts two bytes later than in classic framing.
    EXPECT_EQ(read.framed(Bragi::Framing::sessions, 7, 1, 12),
              (Bytes{0x01, 0x01, 0x07, 0x02, 0x20, 0x00, 0, 0, 0, 0, 0, 0}));
    const Request open{
        .target = Target::receiver, .order = 0x1B, .payload = {0x01, 0x44, 0x33, 0x22, 0x11}};
    // Order 0x1B opens a session, so the session byte goes out as 0 even though 9 was passed in.
    EXPECT_EQ(open.framed(Bragi::Framing::sessions, 9, 0, 10),
              (Bytes{0x00, 0x01, 0x00, 0x1B, 0x01, 0x44, 0x33, 0x22, 0x11, 0}));
    // The first byte follows the address argument, here 0, and not the request's target. The
    // payload is the property id in two bytes and the value in four.
    EXPECT_EQ(
        Request::mode(Mode::host, Target::peripheral).framed(Bragi::Framing::classic, 0, 0, 10),
        (Bytes{0x08, 0x01, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0}));
    EXPECT_EQ(Request::release().payload, (Bytes{0x01, 0x00}));
    EXPECT_EQ(Request::size().order, 0x09);
    EXPECT_EQ(Request::chunk().order, 0x08);
    const Bytes first{0xAA, 0xBB};
    // The length is that of the whole file, not of this first piece: 300 is 0x012C, written as 2C
    // 01 00 00 before the two data bytes.
    EXPECT_EQ(Request::fileStart(first, 300).payload,
              (Bytes{0x00, 0x2C, 0x01, 0x00, 0x00, 0xAA, 0xBB}));
    // A read may be sent again, while a mode change may not.
    EXPECT_TRUE(read.repeatable);
    EXPECT_FALSE(Request::mode(Mode::device, Target::receiver).repeatable);
}

// Classic framing takes only property ids that fit in one byte, so motionSync at 0x0113 is out, as
// is the session order 0x1B.
TEST(BragiFraming, FitsClassicOnlyItsOrdersAndEightBitProperties) {
    EXPECT_TRUE(Request::read(Property::winLock, Target::peripheral).fitsClassic());
    EXPECT_FALSE(Request::read(Property::motionSync, Target::peripheral).fitsClassic());
    EXPECT_FALSE(
        (Request{.target = Target::receiver, .order = 0x1B, .payload = {0x01}}).fitsClassic());
    EXPECT_TRUE(Request::chunk().fitsClassic());
}

struct ClassicCase {
    const char* name;
    std::uint8_t order;
    std::uint8_t address;
    Bytes answer;
    // An empty optional means the report is not an answer to this request, which differs from an
    // answer that reports a failure. The success row also leaves it empty, because the loop checks
    // that row separately.
    std::optional<Outcome> expected;
};

TEST(BragiAnswers, DecodesClassicAnswers) {
    const Outcome absent = std::unexpected(Failure::absent());
    const Outcome unsupported = std::unexpected(Failure::unsupported());
    // The same status means different things by order and address. Status 9 is unsupported for a
    // get but rejected for a set; status 6 from the peripheral means it is absent. A failing
    // answer from the receiver to a request for the peripheral also means absent, while a success
    // from it is ignored.
    const std::vector<ClassicCase> cases{
        {"success", 0x02, 1, answerOf({0x01, 0x02, 0x00, 0x20, 0x03}), std::nullopt},
        {"status 6 from the receiver, set", 0x01, 0, answerOf({0x00, 0x01, 0x06}),
         Outcome(std::unexpected(Failure::rejected(6)))},
        {"status 6 from the receiver, get", 0x02, 0, answerOf({0x00, 0x02, 0x06}), unsupported},
        {"status 6 from the peripheral", 0x01, 1, answerOf({0x01, 0x01, 0x06}), absent},
        {"status 9, get", 0x02, 1, answerOf({0x01, 0x02, 0x09}), unsupported},
        {"status 9, set", 0x01, 1, answerOf({0x01, 0x01, 0x09}),
         Outcome(std::unexpected(Failure::rejected(9)))},
        {"the receiver answering for the peripheral", 0x02, 1, answerOf({0x00, 0x02, 0x02}),
         absent},
        {"the receiver's success is not the peripheral's", 0x02, 1, answerOf({0x00, 0x02, 0x00}),
         std::nullopt},
        {"another order", 0x02, 1, answerOf({0x01, 0x0D, 0x00}), std::nullopt},
        {"too short", 0x02, 1, Bytes{0x01, 0x02, 0x00, 0, 0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Request request{.target = Target::peripheral, .order = c.order, .payload = {}};
        const auto outcome = request.classicOutcome(c.answer, c.address);
        if (std::string(c.name) == "success") {
            ASSERT_TRUE(outcome && *outcome) << c.name;
            // The three header bytes are removed, so 64 bytes leave 61. The value bytes 20 03 then
            // read as 0x0320, or 800.
            EXPECT_EQ((*outcome)->size(), 61u);
            EXPECT_EQ(Bragi::number(**outcome, 2), 0x0320u);
            continue;
        }
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
}

struct SessionsCase {
    const char* name;
    std::uint8_t order;
    Bytes answer;
    std::optional<Outcome> expected;
};

TEST(BragiAnswers, DecodesSessionsAnswers) {
    const Outcome refused = std::unexpected(Failure::refused());
    // The header is address, marker, session, order and status. Marker 0x0F is a refusal whatever
    // the session and status say; with marker 0x00, the session must be the 5 passed below, except
    // for order 0x1B.
    const std::vector<SessionsCase> cases{
        {"marker 0x0F with another session and status", 0x02,
         answerOf({0x01, 0x0F, 0x63, 0x02, 0x07}), refused},
        {"status 3", 0x02, answerOf({0x01, 0x00, 0x05, 0x02, 0x03}), refused},
        {"status 5", 0x01, answerOf({0x01, 0x00, 0x05, 0x01, 0x05}),
         Outcome(std::unexpected(Failure::unsupported()))},
        {"status 6", 0x01, answerOf({0x01, 0x00, 0x05, 0x01, 0x06}),
         Outcome(std::unexpected(Failure::rejected(6)))},
        {"another session", 0x02, answerOf({0x01, 0x00, 0x06, 0x02, 0x00}), std::nullopt},
        {"another address", 0x02, answerOf({0x00, 0x00, 0x05, 0x02, 0x00}), std::nullopt},
        {"another order", 0x02, answerOf({0x01, 0x00, 0x05, 0x01, 0x00}), std::nullopt},
        {"another marker", 0x02, answerOf({0x01, 0x02, 0x05, 0x02, 0x00}), std::nullopt},
        {"session opening with any session byte", 0x1B,
         answerOf({0x01, 0x00, 0x77, 0x1B, 0x00, 1, 2, 3, 4, 9}), Outcome(Bytes{})},
    };
    for (const auto& c : cases) {
        const Request request{.target = Target::peripheral, .order = c.order, .payload = {}};
        const auto outcome = request.sessionsOutcome(c.answer, 1, 5);
        // An opening can't match on a session that doesn't exist yet. Its data starts after the
        // five header bytes, so the 9 lands at index 4; the row's expected value is not compared.
        if (c.order == 0x1B) {
            ASSERT_TRUE(outcome && *outcome) << c.name;
            EXPECT_EQ((**outcome)[4], 9) << c.name;
            continue;
        }
        EXPECT_EQ(outcome, c.expected) << c.name;
    }
    const Request get{.target = Target::peripheral, .order = 0x02, .payload = {}};
    // Nine bytes hold a whole header with a matching address, session and order, yet the report is
    // too short to count as an answer.
    EXPECT_FALSE(get.sessionsOutcome(Bytes{0x01, 0x00, 0x05, 0x02, 0, 0, 0, 0, 0}, 1, 5));
}

TEST(BragiFailures, MapToOneErrorEach) {
    EXPECT_EQ(Failure::rejected(9).error(), PeripheralError::failure);
    EXPECT_EQ(Failure::refused().error(), PeripheralError::failure);
    EXPECT_EQ(Failure::unsupported().error(), PeripheralError::notSupported);
    EXPECT_EQ(Failure::absent().error(), PeripheralError::timeout);
    EXPECT_EQ(Failure::rejected(9).label(), "rejected(9)");
    EXPECT_EQ(Failure::absent().label(), "absent");
    // Status 3 and a refusal both count as something missing, while status 5 does not.
    EXPECT_TRUE(Failure::rejected(3).meansMissing());
    EXPECT_TRUE(Failure::refused().meansMissing());
    EXPECT_FALSE(Failure::rejected(5).meansMissing());
}

TEST(BragiProperties, HaveTheirIdsAndTargets) {
    EXPECT_EQ(allCases<Property>().size(), 40u);
    EXPECT_EQ(propertyFromRaw(0x0113), Property::motionSync);
    EXPECT_EQ(propertyFromRaw(0x0004), std::nullopt);
    EXPECT_EQ(readable(Target::receiver),
              (std::vector<Property>{Property::pollingRate, Property::maximumPollingRate,
                                     Property::links, Property::mode}));
    // The 4 receiver properties and these 37 add up to 41, one more than the 40 that exist, so the
    // two lists overlap.
    EXPECT_EQ(readable(Target::peripheral).size(), 37u);
    EXPECT_EQ(readable(Target::peripheral).front(), Property::brightness);
    EXPECT_EQ(readable(Target::peripheral).back(), Property::rippleControl);
}

TEST(BragiValues, RatesStagesMasksLiftOffAndBrightness) {
    EXPECT_EQ(hertz(Rate::hz125), 125);
    EXPECT_EQ(hertz(Rate::hz8000), 8000);
    EXPECT_EQ(rateFromHertz(2000), Rate::hz2000);
    EXPECT_EQ(rateFromHertz(300), std::nullopt);
    // Raw stages count from zero, so 4 is the fifth and last one.
    EXPECT_EQ(stageFromRaw(4), Stage::fifth);
    EXPECT_EQ(stageFromRaw(5), std::nullopt);
    EXPECT_EQ(liftOffFromRaw(2), LiftOff::low);
    EXPECT_EQ(liftOffFromRaw(1), std::nullopt);
    EXPECT_EQ(liftOffFromRaw(5), std::nullopt);

    // Bit 0 is the first stage: 0x13 is binary 10011, which sets bits 0, 1 and 4.
    EXPECT_EQ(StageMask{0x13}.enabled(),
              (std::vector<Stage>{Stage::first, Stage::second, Stage::fifth}));
    // Enabling replaces the five stage bits instead of adding to them, so 0x13 becomes 0x04. Bits
    // above them are kept, so 0x20 becomes 0x24. An empty set gives no mask.
    EXPECT_EQ(StageMask{0x13}.enabling({Stage::third}), StageMask{0x04});
    EXPECT_EQ(StageMask{0x20}.enabling({Stage::third}), StageMask{0x24});
    EXPECT_EQ(StageMask{0x13}.enabling({}), std::nullopt);

    ASSERT_TRUE(Brightness::make(50, 5));
    // The value is in tenths of a percent: 50 becomes 500, or 0x01F4, sent low byte first.
    EXPECT_EQ(Change::brightness(*Brightness::make(50, 5)).value(),
              (Bytes{0xF4, 0x01, 0x00, 0x00}));
    // 52 is not a multiple of the step 5, 101 is past the top, and a step of 0 is refused.
    EXPECT_EQ(Brightness::make(52, 5), std::nullopt);
    EXPECT_EQ(Brightness::make(101), std::nullopt);
    EXPECT_EQ(Brightness::make(10, 0), std::nullopt);
}

TEST(BragiChanges, WriteTheirPropertyAndValue) {
    const auto profileStage = Change::profileStage(3, Stage::second);
    ASSERT_TRUE(profileStage);
    // Profiles count from zero, so index 3 selects the fourth profile's property, and index 5 is
    // past the last.
    EXPECT_EQ(profileStage->property(), Property::fourthProfileStage);
    EXPECT_EQ(profileStage->value(), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Change::profileStage(0, Stage::first)->property(), Property::firstProfileStage);
    EXPECT_EQ(Change::profileStage(5, Stage::first), std::nullopt);
    EXPECT_EQ(Change::stage(Stage::third, {.dpi = 1600}).property(), Property::thirdStage);
    EXPECT_EQ(Change::stage(Stage::third, {.dpi = 1600}).value(), (Bytes{0x40, 0x06, 0, 0}));
    EXPECT_EQ(Change::toggle(Toggle::motionSync, true).property(), Property::motionSync);
    EXPECT_EQ(Change::toggle(Toggle::winLock, false).value(), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Change::storedSurface().property(), Property::surfaceMode);
    EXPECT_EQ(Change::liftOff(LiftOff::high).value(), (Bytes{4, 0, 0, 0}));
    // The polling rate goes to the receiver, unlike the sleep time, so a sender has to take the
    // target from the change.
    EXPECT_EQ(Change::pollingRate(Rate::hz1000).target(), Target::receiver);
    EXPECT_EQ(Change::sleep(60000).target(), Target::peripheral);
    // Equality covers the property too: both changes are made from 1 and still differ.
    EXPECT_NE(Change::angle({.value = 1}), Change::surface({.value = 1}));
    EXPECT_EQ(Change::activeProfile(2), Change::activeProfile(2));
}

TEST(BragiNumbers, ReadLittleEndian) {
    // The count limits how many bytes are read, so the third is left out here. Input shorter than
    // the count is read as far as it goes, and empty input gives 0.
    EXPECT_EQ(Bragi::number(Bytes{0x1C, 0x1B, 0x00}, 2), 0x1B1Cu);
    EXPECT_EQ(Bragi::number(Bytes{0x1C}, 4), 0x1Cu);
    EXPECT_EQ(Bragi::number(Bytes{}, 4), 0u);
    EXPECT_EQ(Bragi::bytes(0x01020304), (Bytes{4, 3, 2, 1}));
}

}  // namespace
}  // namespace cobaltine::corsair
