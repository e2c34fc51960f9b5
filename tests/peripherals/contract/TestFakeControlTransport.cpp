#include <gtest/gtest.h>

#include "tests/support/FakeControlTransport.h"

using namespace cobaltine;

// The control fake stands in for USB control transfers in driver tests: replies follow requests,
// and a request nobody answers reads as a failed transfer.
TEST(FakeControlTransport, RepliesFollowRequestsAndSilenceFails) {
    FakeControlTransport transport;
    transport.respond([](ByteView sent) { return std::vector<Bytes>{{0x02, sent[1]}}; });
    EXPECT_EQ(transport.send(Bytes{0x00, 0x42}), AnyStatus{});
    EXPECT_EQ(transport.receive(), (Bytes{0x02, 0x42}));
    EXPECT_EQ(transport.receive(), std::unexpected(AnyError{FakeControlTransport::silence()}));

    const AnyError gone{SystemError{.domain = "hid", .name = "io", .code = 19, .isLasting = false}};
    transport.failSends(gone);
    EXPECT_EQ(transport.send(Bytes{0x00, 0x43}), std::unexpected(gone));
    EXPECT_EQ(transport.sent(), (std::vector<Bytes>{{0x00, 0x42}}));
    EXPECT_EQ(transport.receives(), 2);
}
