/*
 * Checks how SDP requests are built and how answers are joined, decoded and turned into a device
 * with its services. Helpers build answers byte by byte, so that a test can damage one field and
 * leave the rest right. Bytes pass through three layers: SdpQuery checks each response PDU and
 * joins the parts, SdpRecord::decodeLists reads the joined bytes as records, and
 * ClassicSource::seen combines the records with the pairing data. The malformed cases expect a
 * failed step or an empty optional, and a device without services.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_hid/ClassicSource.h"
#include "device_hid/SdpPdu.h"
#include "device_hid/SdpQuery.h"
#include "emulators/bluetooth/SdpElements.h"

using namespace cobaltine;

namespace sdp_test {

// A response PDU of the transaction carrying the lists' bytes and the continuation state.
Bytes responsePdu(std::uint16_t transaction, const Bytes& lists, const Bytes& continuation) {
    // Sizes go out high byte first: lists of 300 bytes (0x012C) start with 0x01, 0x2C.
    Bytes parameters{static_cast<std::uint8_t>(lists.size() >> 8),
                     static_cast<std::uint8_t>(lists.size() & 0xFF)};
    parameters.insert(parameters.end(), lists.begin(), lists.end());
    // One byte holds the length of the continuation state, and 0 says that the answer is complete.
    parameters.push_back(static_cast<std::uint8_t>(continuation.size()));
    parameters.insert(parameters.end(), continuation.begin(), continuation.end());
    // The length field counts the parameters but not this five-byte header, so the list byte count
    // lands at indexes 5 and 6 of the PDU.
    Bytes pdu{0x07, static_cast<std::uint8_t>(transaction >> 8),
              static_cast<std::uint8_t>(transaction & 0xFF),
              static_cast<std::uint8_t>(parameters.size() >> 8),
              static_cast<std::uint8_t>(parameters.size() & 0xFF)};
    pdu.insert(pdu.end(), parameters.begin(), parameters.end());
    return pdu;
}

// A headset's answer: a serial port service on channel 3 and its PnP record.
Bytes headsetLists(std::string_view serviceName = "Serial") {
    using namespace SdpElements;
    return attributeLists(
        {serviceRecord({uuid16(0x1101)}, serviceName, 3), pnpRecord(2, 0x05AC, 0x265, 0x110)});
}

// The name comes from the pairing and not from the SDP answer. Its tab lets a test see that seen
// drops control characters.
const ClassicPlatform::Paired pairedHeadset{.address = "00:11:22:33:44:55",
                                            .name = "Head\tset",
                                            .classMajor = 4,
                                            .classMinor = 1,
                                            .isConnected = true};

// An answer that does not decode is treated like one with no records, so a test that must tell the
// two apart has to call decodeLists itself.
ClassicDevice seenOf(const Bytes& lists) {
    return ClassicSource::seen(pairedHeadset,
                               SdpRecord::decodeLists(lists).value_or(std::vector<SdpRecord>{}));
}

}  // namespace sdp_test

using namespace sdp_test;

// The length 0x000F counts what follows the header: 5 bytes of pattern, 2 of byte limit, 7 of
// attribute range and 1 of continuation length, 15 in all.
TEST(Sdp, TheRequestAsksThePublicBrowseGroupForEveryAttribute) {
    EXPECT_EQ(SdpPdu::request(0x0102, {}),
              (Bytes{0x06, 0x01, 0x02, 0x00, 0x0F,              // PDU id, transaction, length
                     0x35, 0x03, 0x19, 0x10, 0x02,              // pattern: public browse group
                     0xFF, 0xFF,                                // most attribute bytes
                     0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF,  // attributes 0x0000-0xFFFF
                     0x00}));                                   // no continuation
    // Two bytes of state raise the length from 15 to 17 (0x11), and their own count 0x02 goes in
    // front of them.
    const Bytes continued = SdpPdu::request(2, Bytes{0xAA, 0xBB});
    EXPECT_EQ(continued[4], 0x11);
    EXPECT_EQ(Bytes(continued.end() - 3, continued.end()), (Bytes{0x02, 0xAA, 0xBB}));
}

TEST(Sdp, AnAnswerSplitOverContinuationsIsJoined) {
    const Bytes lists = headsetLists();
    // The cut ignores element borders, so the first part need not decode alone and the query has
    // to join the bytes before it reads them. The second part takes the odd byte, if there is one.
    const std::size_t half = lists.size() / 2;
    SdpQuery query;
    EXPECT_EQ(query.request(), SdpPdu::request(1, {}));
    ASSERT_EQ(query.take(responsePdu(1, Bytes(lists.begin(), lists.begin() + half), {0x07, 0x08})),
              SdpQuery::Step::more);
    EXPECT_EQ(query.records(), std::nullopt);  // not complete yet
    // The follow-up request takes the next transaction id and hands the device's continuation
    // state back unchanged.
    EXPECT_EQ(query.request(), SdpPdu::request(2, Bytes{0x07, 0x08}));
    ASSERT_EQ(query.take(responsePdu(2, Bytes(lists.begin() + half, lists.end()), {})),
              SdpQuery::Step::done);
    ASSERT_TRUE(query.records());
    EXPECT_EQ(query.records()->size(), 2u);

    // Another transaction id, an error response or lengths that do not add up fail the read.
    const Bytes good = responsePdu(1, lists, {});
    // Index 6 is the low byte of the list byte count. Raising it by one makes the count disagree
    // with the bytes present, while the PDU length stays right.
    Bytes shortCount = good;
    shortCount[6] = static_cast<std::uint8_t>(shortCount[6] + 1);
    // SDP allows at most 16 bytes of continuation state, so 17 must be refused even though the
    // lengths add up.
    Bytes longContinuation = responsePdu(1, lists, Bytes(17, 1));
    // The second entry is an error response (id 0x01) that carries transaction 1, so it is refused
    // for its PDU id and not for its transaction.
    const std::vector<Bytes> refused{
        responsePdu(9, lists, {}), {0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, shortCount,
        longContinuation,          Bytes(good.begin(), good.end() - 1),        {}};
    for (const Bytes& pdu : refused) {
        // A new query for each PDU keeps an earlier failure from hiding a PDU that would be
        // accepted.
        SdpQuery failing;
        EXPECT_EQ(failing.take(pdu), SdpQuery::Step::failed);
        EXPECT_EQ(failing.records(), std::nullopt);
    }
}

// The upper five bits of the header give the type and the lower three the size form. Forms 0 to 4
// mean 1, 2, 4, 8 or 16 bytes, and forms 5 to 7 put the length in the next 1, 2 or 4 bytes. So
// 0x09 is type 1 with form 1, a two-byte unsigned integer, and 0x26 is type 4 with a two-byte
// length. Nil is the exception: form 0 with no value bytes.
TEST(Sdp, EveryDataElementSizeForm) {
    const struct {
        Bytes bytes;
        SdpElement::Type type;
        std::size_t valueSize;
        // Empty for types that are not integers, and for the 16-byte integer, which does not fit
        // into 64 bits.
        std::optional<std::int64_t> number;
    } cases[] = {
        {{0x00}, SdpElement::Type::nil, 0, std::nullopt},
        {{0x08, 0x05}, SdpElement::Type::unsignedInteger, 1, 5},
        {{0x09, 0x01, 0x02}, SdpElement::Type::unsignedInteger, 2, 0x0102},
        {{0x0A, 0, 0, 1, 0}, SdpElement::Type::unsignedInteger, 4, 256},
        {{0x0B, 0, 0, 0, 0, 0, 0, 0, 7}, SdpElement::Type::unsignedInteger, 8, 7},
        {Bytes{0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         SdpElement::Type::unsignedInteger, 16, std::nullopt},
        {{0x10, 0xFF}, SdpElement::Type::signedInteger, 1, -1},
        {{0x11, 0xFF, 0xFE}, SdpElement::Type::signedInteger, 2, -2},
        {{0x19, 0x11, 0x01}, SdpElement::Type::uuid, 2, std::nullopt},
        {{0x1A, 0, 0, 0x11, 0x01}, SdpElement::Type::uuid, 4, std::nullopt},
        {Bytes(17, 0x1C), SdpElement::Type::uuid, 16, std::nullopt},
        {{0x25, 0x02, 'h', 'i'}, SdpElement::Type::text, 2, std::nullopt},
        {{0x26, 0x00, 0x01, 'h'}, SdpElement::Type::text, 1, std::nullopt},
        {{0x27, 0x00, 0x00, 0x00, 0x01, 'h'}, SdpElement::Type::text, 1, std::nullopt},
        {{0x28, 0x01}, SdpElement::Type::boolean, 1, std::nullopt},
        {{0x35, 0x02, 0x08, 0x01}, SdpElement::Type::sequence, 0, std::nullopt},
        {{0x36, 0x00, 0x02, 0x08, 0x01}, SdpElement::Type::sequence, 0, std::nullopt},
        {{0x37, 0x00, 0x00, 0x00, 0x02, 0x08, 0x01}, SdpElement::Type::sequence, 0, std::nullopt},
        {{0x3D, 0x02, 0x08, 0x01}, SdpElement::Type::alternative, 0, std::nullopt},
        {{0x45, 0x01, 'u'}, SdpElement::Type::url, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        // decode moves this view past what it read, so an empty view afterwards shows that the
        // element took exactly its own bytes.
        ByteView bytes = c.bytes;
        const auto element = SdpElement::decode(bytes);
        ASSERT_TRUE(element) << "header " << int(c.bytes[0]);
        EXPECT_TRUE(bytes.empty()) << "header " << int(c.bytes[0]);
        EXPECT_EQ(element->type, c.type);
        EXPECT_EQ(element->value.size(), c.valueSize);
        EXPECT_EQ(element->number(), c.number) << "header " << int(c.bytes[0]);
        // Lists keep their content in items and leave value empty. Each list in the table holds
        // the one element 0x08 0x01.
        if (element->isList()) {
            EXPECT_EQ(element->items.size(), 1u);
        }
    }
}

TEST(Sdp, MalformedElementsFailCleanlyAndGiveNoServices) {
    Bytes deep;
    // Each round wraps the bytes so far in one more sequence: 35 00, then 35 02 35 00. The length
    // must fit into one byte, which holds while deepest is at most 126; beyond that the input
    // would fail for a wrong length instead of its depth.
    for (int i = 0; i <= SdpElement::deepest + 1; ++i)
        deep.insert(deep.begin(), {0x35, static_cast<std::uint8_t>(deep.size())});
    const std::vector<Bytes> malformed{
        {},
        {0x26, 0x00},              // a length cut short
        {0x27, 0x00, 0x00},        // a 32-bit length cut short
        {0x25, 0x05, 'a'},         // a text past the end
        {0x35, 0x04, 0x09, 0x01},  // a sequence past the end
        {0x35, 0x02, 0x09, 0x01},  // an element past its sequence
        {0x0A, 0x00, 0x01},        // a fixed size past the end
        {0x01},                    // nil with a size
        {0x18, 0x01},              // a one-byte UUID
        {0x20, 0x00},              // a text without a length
        {0x48, 0x00},              // an unknown type
        deep,                      // nesting past the bound
    };
    for (const Bytes& bytes : malformed) {
        // Exactly sized, so a read past the end is a sanitizer's error.
        const auto copy = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        ByteView view(copy.get(), bytes.size());
        EXPECT_FALSE(SdpElement::decode(view)) << ::testing::PrintToString(bytes);
        EXPECT_EQ(SdpRecord::decodeLists(bytes), std::nullopt);
    }
    // Whole answers that decode as elements but not as records.
    using namespace SdpElements;
    // The added 0x00 is a valid nil element by itself, so the refusal comes from having something
    // after the outer sequence.
    Bytes trailing = headsetLists();
    trailing.push_back(0x00);
    const std::vector<Bytes> notRecords{
        trailing, sequence({unsigned8(1)}),                  // a list that is no sequence
        sequence({sequence({unsigned8(1), unsigned8(2)})}),  // an id of one byte
        sequence({sequence({unsigned16(1)})}),               // an id without value
    };
    for (const Bytes& bytes : notRecords) {
        EXPECT_EQ(SdpRecord::decodeLists(bytes), std::nullopt);
        EXPECT_TRUE(seenOf(bytes).services.empty());
        EXPECT_EQ(seenOf(bytes).deviceID, std::nullopt);
    }
}

TEST(Sdp, SeenReadsClassesChannelNameAndTheFirstPnpRecord) {
    using namespace SdpElements;
    const Bytes vendor{0x93, 0x1C, 0x7E, 0x8A, 0x54, 0x0F, 0x46, 0x86,
                       0xB7, 0x98, 0xE8, 0xDF, 0x0A, 0x2A, 0xD9, 0xF7};
    Record single{{0x0001, uuid16(0x110B)}, {0x0100, text("Audio")}};  // one UUID, no sequence
    Record wideChannel = serviceRecord({uuid16(0x1101)}, "Wide", std::nullopt);
    // A protocol list written by hand, with the channel as a 16-bit number. Cut to one byte, 300
    // would become 44, so the test also catches a reader that narrows before it checks the range.
    wideChannel.emplace_back(0x0004, sequence({sequence({uuid16(0x0100)}),
                                               sequence({uuid16(0x0003), unsigned16(300)})}));
    // The two PnP records count as services too, which makes five. They differ in each field, so
    // the device id shows which of them was used.
    const ClassicDevice device = seenOf(attributeLists(
        {serviceRecord({uuid16(0x1101), uuid128(vendor)}, "Serial", 3), single, wideChannel,
         pnpRecord(2, 0x05AC, 0x265, 0x110), pnpRecord(1, 0x009E, 1, 1)}));
    EXPECT_EQ(device.name, "Headset");  // the tab is not printable
    ASSERT_EQ(device.services.size(), 5u);
    EXPECT_EQ(device.services[0],
              ClassicService({"1101", "931C7E8A-540F-4686-B798-E8DF0A2AD9F7"}, "Serial", 3));
    EXPECT_EQ(device.services[1], ClassicService({"110B"}, "Audio", std::nullopt));
    EXPECT_EQ(device.services[2].channel, std::nullopt);  // 300 is no RFCOMM channel
    EXPECT_EQ(device.deviceID,
              (ClassicDeviceID{.source = 2, .vendor = 0x05AC, .product = 0x265, .version = 0x110}));

    // A PnP record without a product gives no device id; source and version default to 0.
    Record noProduct = pnpRecord(2, 0x05AC, 0x265, 0x110);
    // 0x0202 is the product attribute; the vendor stays in the record, yet it is not enough for a
    // device id.
    std::erase_if(noProduct, [](const auto& a) { return a.first == 0x0202; });
    EXPECT_EQ(seenOf(attributeLists({noProduct})).deviceID, std::nullopt);
    Record bare{
        {0x0001, sequence({uuid16(0x1200)})}, {0x0201, unsigned16(7)}, {0x0202, unsigned16(8)}};
    EXPECT_EQ(seenOf(attributeLists({bare})).deviceID,
              (ClassicDeviceID{.source = 0, .vendor = 7, .product = 8, .version = 0}));
}

TEST(Sdp, AServiceNameCannotBreakOrForgeAReportLine) {
    // The name tries to start a second service line and to claim channel 9. The letter r ends the
    // escape \xFF, because a hex escape runs on for as long as hex digits follow.
    const ClassicDevice device = seenOf(headsetLists("Chat\nservice 1101 \xC0\xFFrfcomm 9\r"));
    ASSERT_EQ(device.services.size(), 2u);
    for (const std::string& line : device.report())
        EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos) << line;
    // The line breaks are dropped, which joins Chat and service, and each invalid UTF-8 byte
    // becomes U+FFFD. The forged text stays inside the quotation marks, and the real channel 3
    // follows them.
    EXPECT_EQ(device.report()[2],
              "service 1101 \u00ABChatservice 1101 \uFFFD\uFFFDrfcomm 9\u00BB rfcomm 3");
}
