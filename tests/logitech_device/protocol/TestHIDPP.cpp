/*
 * Checks the HID++ framing on fixed byte strings, with no device involved. A request becomes a
 * 20-byte long report; an incoming report is then held against that request by reply(), and what
 * reply() recognises goes to failure(), which turns error codes into a PeripheralError or gives
 * nothing for a payload. Reports that carry software id 0 answer no request and are read by
 * event() instead. The request the reply table is matched against is a shared constant, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include "logitech_device/protocol/Feature.h"
#include "logitech_device/protocol/HIDPP.h"
#include "peripherals/RawValue.h"

namespace cobaltine::logitech {
namespace {

// A request for function 3 of feature index 0x05 on device 0x01, software id 0x0E: its
// function byte is 0x3E.
const HIDPP::Request hidppAsked(0x01, 0x05, 3, {});

TEST(HIDPP, FramesARequestAsALongReportPaddedToTwentyBytes) {
    // The function byte packs the function into the high four bits and software id 0x0E into the
    // low four: function 1 gives 0x1E. After the four header bytes there is room for 16
    // parameters; three are given here, so 13 zeros follow.
    const HIDPP::Request request(0xFF, 0x00, 1, {0x00, 0x00, 0x5A});
    //                      id    dev   feat  fn|sw  parameters
    const Bytes expected{0x11, 0xFF, 0x00, 0x1E, 0x00, 0x00, 0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(request.frame(), expected);
    // The frame must also be one the report format lets out, or a correctly built request could
    // still not be sent.
    EXPECT_TRUE(HIDPP::format().acceptsOutput(expected));
}

TEST(HIDPP, MatchesRepliesAndMapsErrors) {
    Bytes long20(20, 0);
    long20[0] = 0x11, long20[1] = 0x01, long20[2] = 0x05, long20[3] = 0x3E;
    // Each payload byte holds its own position, 4 to 19, so a payload cut at the wrong offset or
    // length cannot compare equal.
    for (int i = 4; i < 20; ++i) long20[i] = static_cast<std::uint8_t>(i);
    Bytes expectedLong(long20.begin() + 4, long20.end());

    // An empty reply means the report does not answer this request, which is different from an
    // answer that carries an error.
    struct Case {
        const char* what;
        Bytes report;
        std::optional<HIDPP::Reply> reply;
        std::optional<PeripheralError> error;
    };
    // A payload has to repeat the device, the feature index and the whole function byte 0x3E; 0x3D
    // differs only in the software id and 0x2E only in the function. An error report puts 0xFF or
    // 0x8F where the feature index would be, which moves the rest along by one: index in byte 3,
    // function byte in byte 4, code in byte 5. Lengths other than 7 and 20 and report id 0x12 are
    // turned away.
    const std::vector<Case> cases{
        {"20-byte reply: bytes 4-19", long20, HIDPP::Payload{expectedLong}, std::nullopt},
        //  short  dev   feat  fn|sw  three payload bytes
        {"7-byte reply: 3 bytes and 13 zeros", {0x10, 0x01, 0x05, 0x3E, 0xAA, 0xBB, 0xCC},
         HIDPP::Payload{{0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt},
        {"another software id (stale)", {0x10, 0x01, 0x05, 0x3D, 0xAA, 0xBB, 0xCC}, std::nullopt,
         std::nullopt},
        {"another function", {0x10, 0x01, 0x05, 0x2E, 0xAA, 0xBB, 0xCC}, std::nullopt,
         std::nullopt},
        {"another device", {0x10, 0x02, 0x05, 0x3E, 0xAA, 0xBB, 0xCC}, std::nullopt, std::nullopt},
        //  long   dev   0xFF  feat  fn|sw code
        {"HID++ 2.0 busy", {0x11, 0x01, 0xFF, 0x05, 0x3E, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         HIDPP::FeatureError{8}, PeripheralError::busy},
        {"HID++ 1.0 code 9", {0x10, 0x01, 0x8F, 0x05, 0x3E, 0x09, 0x00}, HIDPP::LegacyError{9},
         PeripheralError::timeout},
        {"HID++ 2.0 code 0", {0x10, 0x01, 0xFF, 0x05, 0x3E, 0x00, 0x00}, HIDPP::FeatureError{0},
         PeripheralError::failure},
        {"HID++ 2.0 code 1", {0x10, 0x01, 0xFF, 0x05, 0x3E, 0x01, 0x00}, HIDPP::FeatureError{1},
         PeripheralError::failure},
        {"error of another function", {0x10, 0x01, 0xFF, 0x05, 0x2E, 0x08, 0x00}, std::nullopt,
         std::nullopt},
        {"error mark neither 0xFF nor 0x8F", {0x10, 0x01, 0x40, 0x05, 0x3E, 0x08, 0x00},
         std::nullopt, std::nullopt},
        {"6 bytes", {0x10, 0x01, 0x05, 0x3E, 0xAA, 0xBB}, std::nullopt, std::nullopt},
        {"21 bytes", Bytes(21, 0x11), std::nullopt, std::nullopt},
        {"report 0x12", {0x12, 0x01, 0x05, 0x3E, 0xAA, 0xBB, 0xCC}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = HIDPP::reply(hidppAsked, c.report);
        EXPECT_EQ(reply, c.reply);
        // failure() needs a recognised reply, so the error column is not compared for rows where
        // none is expected.
        if (reply) {
            EXPECT_EQ(HIDPP::failure(*reply), c.error);
        }
    }
}

TEST(HIDPP, MapsEveryErrorCode) {
    using E = PeripheralError;
    // The code is kept as an int and narrowed only for the call, since a uint8_t would be printed
    // as a character in the failure message. Code 255 stands for codes without a meaning of their
    // own, which become a plain failure.
    const std::vector<std::pair<int, E>> feature{{2, E::invalidValue}, {3, E::invalidValue},
                                                  {4, E::failure},      {5, E::failure},
                                                  {6, E::notSupported}, {7, E::notSupported},
                                                  {8, E::busy},         {9, E::notSupported},
                                                  {10, E::failure},     {255, E::failure}};
    for (const auto& [code, error] : feature)
        EXPECT_EQ(HIDPP::failure(HIDPP::FeatureError{static_cast<std::uint8_t>(code)}), error)
            << code;
    // The two protocol generations number their errors differently, so the error type decides the
    // meaning: 8 is a timeout here but busy in the table above, and 7 is busy here but
    // notSupported there.
    const std::vector<std::pair<int, E>> legacy{
        {7, E::busy}, {8, E::timeout}, {9, E::timeout}, {4, E::notSupported}, {1, E::notSupported}};
    for (const auto& [code, error] : legacy)
        EXPECT_EQ(HIDPP::failure(HIDPP::LegacyError{static_cast<std::uint8_t>(code)}), error)
            << code;
    // A payload is a success whatever it holds, even all zeros.
    EXPECT_EQ(HIDPP::failure(HIDPP::Payload{Bytes(16, 0)}), std::nullopt);
}

TEST(HIDPP, TellsEventsFromAnswers) {
    struct Case {
        const char* what;
        Bytes report;
        std::optional<HIDPP::Event> event;
    };
    // The fourth byte holds the event number in its high half and must have 0 in its low half:
    // 0x10 is event 1, while 0x0E carries a software id and so belongs to a request. The index
    // column tries both sides of the accepted range: 63 passes, 0 and 64 do not, and neither do
    // the error marks 0xFF and 0x8F.
    const std::vector<Case> cases{
        //  short  dev   feat  ev|sw
        {"battery event 0 at index 8", {0x10, 0x02, 0x08, 0x00, 0x50, 0, 0}, HIDPP::Event{2, 8, 0}},
        {"event 1, long", Bytes{0x11, 0x01, 0x3F, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         HIDPP::Event{1, 63, 1}},
        {"feature index 0", {0x10, 0x01, 0x00, 0x00, 0, 0, 0}, std::nullopt},
        {"feature index 64", {0x10, 0x01, 0x40, 0x00, 0, 0, 0}, std::nullopt},
        {"error report", {0x10, 0x01, 0xFF, 0x00, 0, 0, 0}, std::nullopt},
        {"HID++ 1.0 error", {0x10, 0x01, 0x8F, 0x00, 0, 0, 0}, std::nullopt},
        {"a software id: an answer", {0x10, 0x01, 0x08, 0x0E, 0, 0, 0}, std::nullopt},
        {"6 bytes", {0x10, 0x01, 0x08, 0x00, 0, 0}, std::nullopt},
        {"21 bytes", Bytes(21, 0x10), std::nullopt},
        {"report 0x12", {0x12, 0x01, 0x08, 0x00, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HIDPP::event(c.report), c.event) << c.what;
}

TEST(HIDPP, FeatureIdsAndKeyboardTypes) {
    EXPECT_EQ(rawValue(Feature::onboardProfiles), 0x8100);
    EXPECT_EQ(fromRawValue<Feature>(0x2202), Feature::extendedDPI);
    EXPECT_EQ(fromRawValue<Feature>(0x1234), std::nullopt);
    // The count and both ends are pinned, so adding a feature or changing the order of the list
    // means changing these lines too.
    EXPECT_EQ(allCases<Feature>().size(), 17u);
    EXPECT_EQ(allCases<Feature>().front(), Feature::root);
    EXPECT_EQ(allCases<Feature>().back(), Feature::onboardProfiles);
    EXPECT_EQ(HIDPP::keyboardTypes(), (std::set<std::uint8_t>{0, 2}));
    EXPECT_EQ(HIDPP::format().inputs(), (std::set<int>{7, 20}));
    EXPECT_EQ(HIDPP::format().reportIDs(), (std::set<std::uint8_t>{0x10, 0x11}));
    // The long report needs 20 bytes, so a limit of 19 leaves no usable format, while 64 gives
    // back the same one.
    EXPECT_EQ(HIDPP::format().fitting(19), std::nullopt);
    EXPECT_EQ(HIDPP::format().fitting(64), HIDPP::format());
}

}  // namespace
}  // namespace cobaltine::logitech
