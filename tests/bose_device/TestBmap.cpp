/*
 * Checks the packet codec of the Bose protocol without a link: splitting received bytes, building
 * requests, and reading operators, value masks and error codes. A packet is a block, a function,
 * an operator and a payload length, one byte each, and then the payload. Bmap::packets works on
 * the caller's buffer, taking whole packets from its front and leaving the rest, so a caller can
 * append the next delivery to the same buffer and call again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bose_device/Bmap.h"

using namespace cobaltine;
using namespace cobaltine::bose;

using BmapF = Bmap::Function;
using BmapOp = Bmap::Operator;

TEST(Bmap, SplitsReceivedBytesIntoPackets) {
    struct Case {
        std::string name;
        Bytes buffer;
        std::vector<Bmap::Packet> packets;
        Bytes left;
    };
    // In the first case 02 02 03 01 55 reads as block 2, function 2, operator 3 and one payload
    // byte, 55. An operator byte of 0x43 comes out as 3.
    const std::vector<Case> cases{
        {"one status packet", {0x02, 0x02, 0x03, 0x01, 0x55}, {{2, 2, 3, {0x55}}}, {}},
        {"three bytes", {0x02, 0x02, 0x03}, {}, {0x02, 0x02, 0x03}},
        {"payload incomplete", {0x01, 0x06, 0x03, 0x02, 0x01}, {}, {0x01, 0x06, 0x03, 0x02, 0x01}},
        {"two packets and a partial header",
         {0x02, 0x02, 0x03, 0x01, 0x55, 0x00, 0x01, 0x03, 0x00, 0x01, 0x03},
         {{2, 2, 3, {0x55}}, {0, 1, 3, {}}},
         {0x01, 0x03}},
        {"high operation bits dropped", {0x01, 0x06, 0x43, 0x00}, {{1, 6, 3, {}}}, {}},
        {"empty payload", {0x04, 0x04, 0x03, 0x00}, {{4, 4, 3, {}}}, {}},
    };
    for (const auto& c : cases) {
        // The call shortens the buffer it is given, so it works on a copy and the remainder can be
        // compared too.
        Bytes buffer = c.buffer;
        EXPECT_EQ(Bmap::packets(buffer), c.packets) << c.name;
        EXPECT_EQ(buffer, c.left) << c.name;
    }
}

TEST(Bmap, CompletesAPacketWhenItsLastByteArrives) {
    Bytes buffer{0x01, 0x06, 0x03, 0x02, 0x01};
    EXPECT_TRUE(Bmap::packets(buffer).empty());
    buffer.push_back(0x03);
    const auto packets = Bmap::packets(buffer);
    ASSERT_EQ(packets.size(), 1U);
    EXPECT_EQ(packets[0], (Bmap::Packet{1, 6, 3, {0x01, 0x03}}));
    // Writing the packet out again gives the bytes received, with the length byte 02 for its two
    // payload bytes.
    EXPECT_EQ(packets[0].bytes(), (Bytes{0x01, 0x06, 0x03, 0x02, 0x01, 0x03}));
    EXPECT_TRUE(buffer.empty());
}

TEST(Bmap, ReadsOperators) {
    EXPECT_EQ(Bmap::op(0x03), BmapOp::status);
    EXPECT_EQ(Bmap::op(0x07), BmapOp::processing);
    // Values that name no operator give no value instead of a cast to an enumerator that does not
    // exist.
    for (const int raw : {0, 8, 15})
        EXPECT_EQ(Bmap::op(static_cast<std::uint8_t>(raw)), std::nullopt) << raw;
}

TEST(Bmap, EncodesRequests) {
    const Bytes address{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    struct Case {
        std::string name;
        std::optional<Bmap::Request> request;
        std::optional<Bytes> bytes;
    };
    // A get has no payload, so its length byte is 0. Connect puts a zero byte before the six
    // address bytes, hence length 7, where disconnect and remove send the address alone with
    // length 6. Request::act gives no request for an address of five bytes or for a function that
    // is not an order about a host.
    const std::vector<Case> cases{
        {"battery get", Bmap::Request::get(BmapF::battery), Bytes{0x02, 0x02, 0x01, 0x00}},
        {"noise setGet", Bmap::Request::setGet(BmapF::noiseCancelling, {0x01}),
         Bytes{0x01, 0x06, 0x02, 0x01, 0x01}},
        {"version get", Bmap::Request::get(BmapF::version), Bytes{0x00, 0x01, 0x01, 0x00}},
        {"sidetone get", Bmap::Request::get(BmapF::sidetone), Bytes{0x01, 0x0B, 0x01, 0x00}},
        {"connect", Bmap::Request::act(BmapF::connect, address),
         Bytes{0x04, 0x01, 0x05, 0x07, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {"disconnect", Bmap::Request::act(BmapF::disconnect, address),
         Bytes{0x04, 0x02, 0x05, 0x06, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {"remove", Bmap::Request::act(BmapF::remove, address),
         Bytes{0x04, 0x03, 0x05, 0x06, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        {"five-byte address", Bmap::Request::act(BmapF::connect, ByteView(address).first(5)),
         std::nullopt},
        {"not a host order", Bmap::Request::act(BmapF::name, address), std::nullopt},
    };
    for (const auto& c : cases) {
        // Asserted first, so that the bytes below are there to read whenever a request is.
        ASSERT_EQ(c.request.has_value(), c.bytes.has_value()) << c.name;
        if (c.request) {
            EXPECT_EQ(c.request->bytes(), *c.bytes) << c.name;
        }
    }
}

TEST(Bmap, ReadsOfferedValueMasks) {
    struct Case {
        Bytes mask;
        std::vector<int> bits;
    };
    // Masks are big-endian: the last byte holds bits 0 to 7. In twelve bytes the top bit of the
    // first is 11 * 8 + 7 = 95, beyond a 64-bit integer, and 0x06 at the end gives bits 1 and 2.
    Bytes long_(12, 0x00);
    long_.front() = 0x80;  // the top bit of a 96-bit mask
    long_.back() = 0x06;
    const std::vector<Case> cases{
        {{}, {}},
        {{0x0A}, {1, 3}},
        {{0x01, 0x00}, {8}},
        {{0x80}, {7}},
        {{0x00, 0x00, 0x00, 0x07}, {0, 1, 2}},
        {long_, {1, 2, 95}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bmap::bits(c.mask), c.bits) << ::testing::PrintToString(c.mask);
}

TEST(Bmap, KnowsAbsentCodesAndDeviceManagement) {
    // Absence is told apart from other errors here: in the link's tests code 4 ends as
    // notSupported, code 5 as a plain failure.
    EXPECT_TRUE(Bmap::isAbsent(3));
    EXPECT_TRUE(Bmap::isAbsent(4));
    EXPECT_FALSE(Bmap::isAbsent(0));
    EXPECT_FALSE(Bmap::isAbsent(5));
    EXPECT_TRUE(Bmap::isDeviceManagement(BmapF::deviceInfo));
    EXPECT_TRUE(Bmap::isDeviceManagement(BmapF::remove));
    EXPECT_FALSE(Bmap::isDeviceManagement(BmapF::battery));
}
