/*
 * Exercises the core of the headphones object against the emulator: identifying, battery, the text
 * report and the general write that the individual settings build on. The emulator is told to
 * refuse, stay silent, ignore or clamp, and each test checks which result or error the caller then
 * sees. A write counts as successful when a read afterwards satisfies the caller's predicate, so
 * the acknowledgement alone proves nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoseBench.h"
#include "bose_device/BoseHeadphones.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

namespace {

// Default emulator state except for the product number it reports.
BoseHeadsetEmulator::State boseStateWith(std::uint16_t product) {
    BoseHeadsetEmulator::State state;
    state.product = product;
    return state;
}

}  // namespace

TEST(BoseHeadphones, IdentifiesByTheProductTable) {
    struct Case {
        std::uint16_t product;
        std::string name;
        bool isRecognized;
    };
    // A known product number supplies the name. The unknown 4025 falls back to the Bluetooth name
    // of the link and is marked as not recognized, but identifying still succeeds.
    const std::vector<Case> cases{
        {0x4020, "QuietComfort 35 II", true},
        {0x400C, "QuietComfort 35", true},
        {0x4025, "Bose QC35 II", false},
    };
    for (const auto& c : cases) {
        BoseBench bench(boseStateWith(c.product));
        auto device = bench.headphones();
        const auto identity = bench.run([&] { return device->identify(); });
        ASSERT_TRUE(identity) << c.name;
        EXPECT_EQ(identity->name, c.name);
        EXPECT_EQ(identity->isRecognized, c.isRecognized) << c.name;
        EXPECT_EQ(identity->product, (ProductID{0x9E, c.product})) << c.name;
        EXPECT_EQ(identity->kind, PeripheralKind::headset);
        EXPECT_EQ(identity->connection, Connection::bluetooth);
        EXPECT_EQ(identity->firmware, "4.5.2");
        EXPECT_EQ(device->workerSuffix(), ".bose.device");
    }
}

// The product function may be refused without failing identify(). The name and product then come
// from the link, so the result says 4020 although this emulator is a 400C, and product() stays
// empty because the headset itself gave no number.
TEST(BoseHeadphones, ARefusedProductStillIdentifiesFromTheClassicLink) {
    BoseBench bench(boseStateWith(0x400C));
    bench.headset->setError(0, 3, 3);
    auto device = bench.headphones();
    const auto identity = bench.run([&] { return device->identify(); });
    ASSERT_TRUE(identity);
    EXPECT_FALSE(device->product());
    EXPECT_EQ(identity->name, "Bose QC35 II");
    EXPECT_FALSE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x9E, 0x4020}));  // the PnP record's

    // Clears the error. The same object identifies again and now picks up the product, so an
    // earlier refusal is not remembered.
    bench.headset->setError(0, 3, std::nullopt);
    ASSERT_TRUE(bench.run([&] { return device->identify(); }));
    EXPECT_EQ(device->product(), 0x400C);
}

TEST(BoseHeadphones, AOneByteProductReplyKeepsTheProduct) {
    BoseBench bench(boseStateWith(0x400C));
    auto device = bench.headphones();
    // This first read stores 400C, the value that has to survive the short reply.
    ASSERT_TRUE(bench.run([&] { return device->identify(); }));
    // The product answered with a status of one byte.
    bench.headset->setErrorPayload(0, 3, {0x40});
    bench.headset->setReplyOperation(3);
    (void)bench.run([&] { return device->identify(); });
    // A product number takes two bytes. The single 40 is not enough for one, and the number read
    // before stays in place.
    EXPECT_EQ(device->product(), 0x400C);
}

// Unlike the product, the version function is required: whichever of these error codes it answers
// with, identify() fails with notSupported.
TEST(BoseHeadphones, ARefusedVersionIsNotSupported) {
    for (const std::uint8_t code : {0, 3, 5}) {
        BoseBench bench;
        bench.headset->setError(0, 1, code);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] { return device->identify(); }),
                  fail(PeripheralError::notSupported))
            << int(code);
    }
}

TEST(BoseHeadphones, ReadsTheBattery) {
    struct Case {
        std::optional<Bytes> errorPayload;  // the battery reply: a status with these bytes
        Result<std::optional<BatteryStatus>> expected;
    };
    // The byte is the percentage: 64 is 100 and is accepted, while 65 is 101 and out of range. An
    // empty status is not an error but a headset without a battery reading.
    const std::vector<Case> cases{
        {Bytes{0x64}, std::optional<BatteryStatus>(BatteryStatus{100, std::nullopt})},
        {Bytes{0x65}, fail(PeripheralError::invalidResponse)},
        {Bytes{}, std::optional<BatteryStatus>()},
    };
    for (const auto& c : cases) {
        BoseBench bench;
        auto device = bench.headphones();
        // The payload is dereferenced without a check, so a new case has to supply one. Together
        // with reply operation 3 it is sent as a status, not as an error.
        bench.headset->setErrorPayload(2, 2, *c.errorPayload);
        bench.headset->setReplyOperation(3);
        const auto battery = bench.run([&] { return device->battery(); });
        EXPECT_EQ(battery, c.expected) << ::testing::PrintToString(*c.errorPayload);
    }
}

TEST(BoseHeadphones, ReportsTheFunctions) {
    BoseHeadsetEmulator::State state;
    state.battery = 0x55;
    BoseBench bench(state);
    auto device = bench.headphones();
    const auto before = bench.run([&] { return device->report(); });
    ASSERT_GE(before.size(), 2U);
    // Nothing has been identified yet, so version and product are shown as dashes, while the
    // functions are still read and printed as raw hex under [block.function].
    EXPECT_EQ(before[0], "bose bmap -");
    EXPECT_EQ(before[1], "product -");
    EXPECT_NE(std::ranges::find(before, "bose battery [2.2] -> 55"), before.end());
    EXPECT_NE(std::ranges::find(before, "bose noiseCancelling [1.6] -> 01 0f"), before.end());

    ASSERT_TRUE(bench.run([&] { return device->identify(); }));
    // A silent headset does not empty the report: version and product come from the identify()
    // just before, and a function that gets no answer has its line end in timeout.
    bench.headset->setSilent(true);
    const auto silent = bench.run([&] { return device->report(); }, Seconds{0.5});
    EXPECT_EQ(silent[0], "bose bmap 1.3.0");
    EXPECT_EQ(silent[1], "product 4020");
    EXPECT_NE(std::ranges::find(silent, "bose battery [2.2] -> timeout"), silent.end());
}

TEST(BoseHeadphones, WritesThroughReadBack) {
    // Makes the check that write() applies to the read-back. The test for empty comes first
    // because back[0] needs at least one byte.
    const auto noiseIs = [](std::uint8_t level) {
        return [level](const Bytes& back) { return !back.empty() && back[0] == level; };
    };
    {
        // Stored: success, with the setGet and the read-back on the wire.
        BoseBench bench;
        auto device = bench.headphones();
        EXPECT_TRUE(bench.run(
            [&] { return device->write(Bmap::Function::noiseCancelling, {0x02}, noiseIs(2)); }));
        const auto requests = bench.headset->requests();
        // The last two requests in order: operator 02 with the new level, then operator 01 with
        // length 00, which reads the same function.
        EXPECT_EQ(requests[requests.size() - 2], (Bytes{0x01, 0x06, 0x02, 0x01, 0x02}));
        EXPECT_EQ(requests.back(), (Bytes{0x01, 0x06, 0x01, 0x00}));
    }
    {
        // Acknowledged but not stored: unverified.
        BoseBench bench;
        bench.headset->setIgnoresWrites(true);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] {
            return device->write(Bmap::Function::noiseCancelling, {0x02}, noiseIs(2));
        }),
                  fail(PeripheralError::unverified));
    }
    {
        // Stored clamped: the read-back differs.
        BoseBench bench;
        bench.headset->setClampsTo(1);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] {
            return device->write(Bmap::Function::noiseCancelling, {0x03}, noiseIs(3));
        }),
                  fail(PeripheralError::unverified));
    }
    {
        // Refused: failure.
        BoseBench bench;
        bench.headset->setError(1, 6, 4);
        auto device = bench.headphones();
        EXPECT_EQ(bench.run([&] {
            return device->write(Bmap::Function::noiseCancelling, {0x02}, noiseIs(2));
        }),
                  fail(PeripheralError::failure));
    }
}

// A missing answer does not settle whether the headset stored the value, so the read-back decides.
// Here 3C, 60 minutes, was stored without a reply and the write succeeds.
TEST(BoseHeadphones, ATimedOutWriteThatReadsBackHolds) {
    BoseBench bench;
    bench.headset->setSilentWrites(true);
    auto device = bench.headphones();
    const auto isSixty = [](const Bytes& back) { return !back.empty() && back[0] == 0x3C; };
    EXPECT_TRUE(bench.run([&] { return device->write(Bmap::Function::autoOff, {0x3C}, isSixty); },
                          Seconds{0.5}));
    // Not stored either: the timeout stands.
    bench.headset->setIgnoresWrites(true);
    const auto isTen = [](const Bytes& back) { return !back.empty() && back[0] == 0x0A; };
    // The emulator still holds 3C, so the check for 0A fails. The caller gets the original timeout
    // and not unverified, since the write was never acknowledged.
    EXPECT_EQ(bench.run([&] { return device->write(Bmap::Function::autoOff, {0x0A}, isTen); },
                        Seconds{0.5}),
              fail(PeripheralError::timeout));
}

TEST(BoseHeadphones, RefusesUnwritableWritesWithoutSending) {
    BoseBench bench;
    auto device = bench.headphones();
    // Accepts whatever comes back, so that a refusal below cannot be due to the read-back.
    const auto any = [](const Bytes&) { return true; };
    EXPECT_EQ(device->write(Bmap::Function::noiseCancelling, {}, any),
              fail(PeripheralError::invalidValue));
    EXPECT_EQ(device->write(Bmap::Function::battery, {0x10}, any),
              fail(PeripheralError::invalidValue));
    // The frame has one length byte, which ends at 255; a payload of 256 bytes does not fit.
    EXPECT_EQ(device->write(Bmap::Function::name, Bytes(256, 0x41), any),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(bench.headset->requests().empty());
}
