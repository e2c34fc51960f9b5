/*
 * Checks how a Bluetooth command is cut into writes and how notifications are joined back into one
 * reply. A command gives an eight-byte header (a tag, the payload length, two zero bytes and the
 * four-byte key), then the payload in pieces of at most 20 bytes. A reply keeps state between
 * calls: it waits for a header with its own tag and then collects payload until the announced
 * length is reached.
 */
#include <gtest/gtest.h>

#include "razer_protocol/BluetoothCommand.h"
#include "razer_protocol/BluetoothReply.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using Outcome = BluetoothReply::Outcome;

TEST(BluetoothCommand, HeaderAndWrites) {
    const BluetoothCommand brightness({0x10, 0x85, 0x01, 0x01});
    EXPECT_EQ(brightness.header(0x31), (Bytes{0x31, 0x00, 0x00, 0x00, 0x10, 0x85, 0x01, 0x01}));
    EXPECT_TRUE(brightness.isRead());
    EXPECT_EQ(brightness.writes(0x31), (std::vector<Bytes>{brightness.header(0x31)}));

    Bytes payload(45);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i);
    // 45 payload bytes take four writes: the header, two pieces of 20 and a last one of 5.
    const BluetoothCommand long_({0x0B, 0x04, 0x01, 0x00}, payload);
    EXPECT_FALSE(long_.isRead());
    const auto writes = long_.writes(0x07);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], (Bytes{0x07, 45, 0x00, 0x00, 0x0B, 0x04, 0x01, 0x00}));
    EXPECT_EQ(writes[1], Bytes(payload.begin(), payload.begin() + 20));
    EXPECT_EQ(writes[2], Bytes(payload.begin() + 20, payload.begin() + 40));
    EXPECT_EQ(writes[3], Bytes(payload.begin() + 40, payload.end()));

    // 40 bytes divide evenly, so no empty piece may follow the second one.
    const BluetoothCommand exact({0x0B, 0x04, 0x01, 0x00}, Bytes(40, 0xAA));
    EXPECT_EQ(exact.writes(1).size(), 3u);
}

TEST(BluetoothReply, Assembly) {
    {
        BluetoothReply reply(0x31);
        EXPECT_EQ(reply.append(Bytes{0x31, 0x00, 0, 0, 0, 0, 0, 0x02}), Outcome::complete({}));
    }
    {
        BluetoothReply reply(0x31);
        EXPECT_EQ(reply.append(Bytes{0x31, 0x03, 0, 0, 0, 0, 0, 0x02, 0xEE}),
                  Outcome::incomplete());  // the ninth byte is not payload
        EXPECT_EQ(reply.append(Bytes{0x01, 0x02}), Outcome::incomplete());
        // One of the three announced bytes is still due, so 0x03 completes the reply and the
        // surplus is dropped.
        EXPECT_EQ(reply.append(Bytes{0x03, 0x04, 0x05, 0x06}),
                  Outcome::complete({0x01, 0x02, 0x03}));
    }
    {
        BluetoothReply reply(0x31);
        EXPECT_EQ(reply.append(Bytes{0x32, 0x00, 0, 0, 0, 0, 0, 0x02}), Outcome::incomplete());
        EXPECT_EQ(reply.append(Bytes{0x31, 0x00, 0, 0, 0, 0, 0}), Outcome::incomplete());
        EXPECT_EQ(reply.append(Bytes{}), Outcome::incomplete());
        // The last header byte is a status: 0x02 lets the payload follow, while 1 and 5 reject the
        // reply with that number, even when a length of 4 is announced.
        EXPECT_EQ(reply.append(Bytes{0x31, 0x04, 0, 0, 0, 0, 0, 0x01}), Outcome::rejected(1));
        EXPECT_EQ(reply.append(Bytes{0x31, 0x00, 0, 0, 0, 0, 0, 0x05}), Outcome::rejected(5));
        // A rejection leaves the reply waiting for its header.
        EXPECT_EQ(reply.append(Bytes{0x31, 0x01, 0, 0, 0, 0, 0, 0x02}), Outcome::incomplete());
        EXPECT_EQ(reply.append(Bytes{0x09}), Outcome::complete({0x09}));
    }
    {
        // Once the header is in, notifications are payload whatever they hold.
        BluetoothReply reply(0x31);
        EXPECT_EQ(reply.append(Bytes{0x31, 0x08, 0, 0, 0, 0, 0, 0x02}), Outcome::incomplete());
        const Bytes lookalike{0x31, 0x08, 0, 0, 0, 0, 0, 0x01};
        EXPECT_EQ(reply.append(lookalike), Outcome::complete(lookalike));
    }
}
