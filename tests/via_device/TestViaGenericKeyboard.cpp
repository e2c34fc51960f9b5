/*
 * Checks the generic keyboard against an emulated device in three steps: whether a protocol reply
 * is accepted, what identity follows from the candidate alone, and which lines a report holds.
 * Each test builds a bench from a model, and the keyboard shares the bench's emulator and clock.
 * Faults set on the emulator then steer the replies, and the tests compare returned values, notes
 * and the requests the emulator recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/contract/ReportExchange.h"
#include "tests/via_device/ViaBench.h"
#include "via_device/ViaGenericKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::via;
using namespace cobaltine::testing;

namespace {

// The candidate is built from the emulator's own model, so a test has to finish changing the model
// before it makes the bench.
ViaGenericKeyboard genericOn(const ViaBench& bench) {
    return ViaGenericKeyboard(bench.emulator, viaCandidate(bench.emulator->model()), bench.clock);
}

}  // namespace

TEST(ViaGenericKeyboard, ConfirmsProtocolVersionsNineToThirteen) {
    struct Case {
        std::uint16_t version;
        bool confirms;
    };
    // The whole 16-bit version counts: 0x010C has the accepted low byte 0x0C but is still refused,
    // because its value is 268.
    for (const Case c : {Case{0x000C, true}, Case{0x0009, true}, Case{0x000D, true},
                         Case{0x0008, false}, Case{0x000E, false}, Case{0x010C, false}}) {
        ViaEmulator::Model model = ViaEmulator::Model::otherVendor();
        model.protocolVersion = c.version;
        ViaBench bench(model);
        ReportExchange exchange(bench.emulator, ViaGenericKeyboard::format(), bench.clock);
        EXPECT_EQ(ViaGenericKeyboard::confirms(exchange), c.confirms) << c.version;
    }
    ViaBench bench(ViaEmulator::Model::otherVendor());
    ReportExchange exchange(bench.emulator, ViaGenericKeyboard::format(), bench.clock);
    // A device that answers but does not know the request is a plain "no", while silence is an
    // error. The caller can thus tell another kind of device from one that did not reply.
    bench.emulator->setFaults({.unhandled = {0x01}});
    EXPECT_EQ(ViaGenericKeyboard::confirms(exchange), false);
    bench.emulator->setFaults({.silent = {0x01}});
    EXPECT_EQ(ViaGenericKeyboard::confirms(exchange), fail(PeripheralError::timeout));
}

TEST(ViaGenericKeyboard, IdentifiesFromItsCandidateWithoutAsking) {
    ViaEmulator::Model model = ViaEmulator::Model::otherVendor();
    model.serialNumber = "OV-1";
    ViaBench bench(model);
    ViaGenericKeyboard keyboard = genericOn(bench);
    const auto identity = keyboard.identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Open VIA Keyboard");
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_EQ(identity->firmware, std::nullopt);
    EXPECT_EQ(identity->serialNumber, "OV-1");
    EXPECT_FALSE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x1209, 0x5601}));
    EXPECT_EQ(identity->unit, UnitKey(0x1209, 0x5601, "OV-1"));
    // No request may go out for an identity. That is also why the firmware above is empty: the
    // candidate does not supply it.
    EXPECT_TRUE(bench.emulator->requests().empty());
    EXPECT_NE(keyboard.workerSuffix(), ViaGenericKeyboard::profile().id);
}

TEST(ViaGenericKeyboard, ReportsTheKeymapUpToItsLastCodeThenOneLineOfZeros) {
    ViaBench bench(ViaEmulator::Model::otherVendor());  // 2 layers
    // Only the first 56 bytes hold codes.
    Bytes keymap(2 * 288, 0);
    // Codes are two bytes with the high byte first, so only odd offsets are set. They run from
    // 0x0004 at offset 0 to 0x001F at offset 54, which fills exactly two chunks of 28 bytes.
    for (std::size_t i = 0; i < 56; i += 2)
        keymap[i + 1] = static_cast<std::uint8_t>(0x04 + i / 2);
    bench.emulator->setKeymap(keymap);
    ViaGenericKeyboard keyboard = genericOn(bench);
    const std::vector<std::string> lines = keyboard.report();

    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "via protocol 01 confirmed 9-13");
    EXPECT_EQ(lines[1], "via protocol -> c");
    EXPECT_EQ(lines[2], "via layers -> 2");
    EXPECT_EQ(lines[3],
              "via keymap 0000 -> 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C "
              "00 0D 00 0E 00 0F 00 10 00 11");
    EXPECT_EQ(lines[4].substr(0, 19), "via keymap 001c -> ");
    // 0x38 is 56, the first byte after the last code, and 0x400 is 1024, the end of the range
    // read. Everything between is zero and folds into one line.
    EXPECT_EQ(lines[5], "via keymap 0038-0400 -> 00");
    // 1024 bytes in 37 chunks: 36 of 28 bytes and one of 16.
    std::vector<Bytes> keymapReads;
    for (const Bytes& request : bench.emulator->requests())
        if (request[0] == 0x12) keymapReads.push_back(Bytes(request.begin(), request.begin() + 4));
    ASSERT_EQ(keymapReads.size(), 37u);
    EXPECT_EQ(keymapReads[1], (Bytes{0x12, 0x00, 0x1C, 0x1C}));
    // The last read starts at 36 * 28 = 1008, or 0x03F0, and asks for the 16 bytes that remain.
    EXPECT_EQ(keymapReads.back(), (Bytes{0x12, 0x03, 0xF0, 0x10}));
}

TEST(ViaGenericKeyboard, ShortensTheReportAtEachFailedRead) {
    ViaBench bench(ViaEmulator::Model::otherVendor());
    ViaGenericKeyboard keyboard = genericOn(bench);

    bench.emulator->setFaults({.unhandled = {0x01}});
    // The first line states the rule for the protocol and needs no reply, so it stays even when
    // the very first question fails.
    EXPECT_EQ(keyboard.report(), std::vector<std::string>{"via protocol 01 confirmed 9-13"});
    EXPECT_TRUE(hasNote(keyboard.readings(), "unknown"));

    // Each call replaces the earlier faults: the protocol question is answered again, and the
    // report now stops one step later, at the layer count.
    bench.emulator->setFaults({.silent = {0x11}});
    EXPECT_EQ(keyboard.report().size(), 2u);
    EXPECT_TRUE(hasNote(keyboard.readings(), "timeout"));

    // A keymap read answered without its offset notes "echo" and ends the reading.
    bench.emulator->setFaults({.withoutPrefix = {0x12}});
    EXPECT_EQ(keyboard.report(),
              (std::vector<std::string>{"via protocol 01 confirmed 9-13", "via protocol -> c",
                                        "via layers -> 2"}));
    EXPECT_TRUE(hasNote(keyboard.readings(), "echo"));
}

TEST(ViaGenericKeyboard, ALayerCountOfSeventeenEndsTheReport) {
    ViaEmulator::Model model = ViaEmulator::Model::otherVendor();
    model.layers = 17;
    ViaBench bench(model);
    ViaGenericKeyboard keyboard = genericOn(bench);
    // The count is still reported as read, but no keymap line follows it.
    EXPECT_EQ(keyboard.report(),
              (std::vector<std::string>{"via protocol 01 confirmed 9-13", "via protocol -> c",
                                        "via layers -> 17"}));
}
