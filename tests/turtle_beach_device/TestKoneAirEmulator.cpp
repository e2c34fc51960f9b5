/*
 * Sends raw reports to the emulated mouse and checks both its answers and the state it keeps, so
 * that driver tests can rely on it being as strict as the mouse's request forms. Requests are
 * padded to full reports, written, and answered through a timed receive; a refusal is told by its
 * status bytes. The remaining tests cover where block writes land, how silence passes time, and
 * which interface is presented for cable and receiver.
 */
#include <gtest/gtest.h>

#include "emulators/turtle_beach/KoneAirEmulator.h"
#include "emulators/turtle_beach/KoneAirHidDescription.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

// Pads with zeros to a full report; a shorter length gives the deliberately undersized request in
// the table below.
Bytes koneAirReport(Bytes listed, std::size_t length = 64) {
    listed.resize(length, 0x00);
    return listed;
}

// The answer to one request, or none.
std::optional<Bytes> koneAirAsk(KoneAirEmulator& mouse, const Bytes& request) {
    EXPECT_TRUE(mouse.write(request));
    auto answer = mouse.receive(Seconds{0.5});
    if (!answer) return std::nullopt;
    return *answer;
}

// A status has 0x03, 0x00, 0xEC in bytes 2 to 4, and 0xAC in byte 5 means done; anything else
// there is a refusal. No answer at all does not count as one.
bool isKoneAirRefusal(const std::optional<Bytes>& answer) {
    return answer && (*answer)[2] == 0x03 && (*answer)[3] == 0x00 && (*answer)[4] == 0xEC &&
           (*answer)[5] != 0xAC;
}

}  // namespace

TEST(KoneAirEmulator, RefusesEveryRequestOutsideTheMousesForms) {
    const std::pair<const char*, Bytes> cases[] = {
        // The token or the profile in byte 3, where the header keeps 0x00.
        {"info without the header's byte 3",
         koneAirReport({0x90, 0x00, 0x04, 0x18, 0x25, 0x51, 0x32})},
        {"select without the header's byte 3", koneAirReport({0x10, 0x13, 0x01, 0x03})},
        {"activate without the header's byte 3", koneAirReport({0x10, 0x03, 0x01, 0x03})},
        {"saving without the header's byte 3", koneAirReport({0x10, 0x72, 0x01, 0xAA})},
        {"another token", koneAirReport({0x90, 0x00, 0x04, 0x00, 0x18, 0x25, 0x51, 0x33})},
        {"32 bytes", koneAirReport({0x10, 0x13, 0x01, 0x00, 0x03}, 32)},
        {"a short block", koneAirReport({0x10, 0x50, 0x13, 0x00, 0x02})},
        {"bytes after the data", koneAirReport({0x10, 0x13, 0x01, 0x00, 0x03, 0x01})},
        {"an unknown command", koneAirReport({0x90, 0x33, 0x00, 0x00})},
        {"another prefix", koneAirReport({0x11, 0x13, 0x01, 0x00, 0x03})},
    };
    // Each malformed request meets a new emulator, and must leave the selection, the active
    // profile, the saving state, the slot and the write count untouched as well as being refused.
    for (const auto& [name, request] : cases) {
        SCOPED_TRACE(name);
        KoneAirEmulator mouse;
        const Bytes first = mouse.slot(1);
        const auto answer = koneAirAsk(mouse, request);
        EXPECT_TRUE(isKoneAirRefusal(answer));
        EXPECT_EQ(mouse.selected(), 1);
        EXPECT_EQ(mouse.active(), 1);
        EXPECT_FALSE(mouse.isSaving());
        EXPECT_EQ(mouse.slot(1), first);
        EXPECT_EQ(mouse.writesStored(), 0);
    }
}

TEST(KoneAirEmulator, BlockWritesLandInTheProfileTheSensorBlockNames) {
    KoneAirEmulator mouse;
    Bytes sensor = mouse.block(2, 0);
    // The first byte of the sensor block names the profile, here 4, although the block was copied
    // from profile 2 and profile 1 is selected.
    sensor[0] = 4;
    Bytes write{0x10, 0x50, 20, 0x00};
    write.insert(write.end(), sensor.begin(), sensor.end());
    EXPECT_FALSE(isKoneAirRefusal(koneAirAsk(mouse, koneAirReport(write))));
    // The lighting block names no profile 4 anywhere the test could rely on: its first byte is 2.
    // It still lands in profile 4, because the sensor block before it chose the destination.
    const Bytes light{0x02, 0, 0, 50, 3, 1, 2, 3, 4, 5, 6};
    write = {0x10, 0x50, 11, 0x01};
    write.insert(write.end(), light.begin(), light.end());
    EXPECT_FALSE(isKoneAirRefusal(koneAirAsk(mouse, koneAirReport(write))));
    EXPECT_EQ(mouse.block(4, 0), sensor);
    EXPECT_EQ(mouse.block(4, 1), light);
    EXPECT_EQ(mouse.selected(), 1);
    EXPECT_EQ(mouse.writesStored(), 2);
}

TEST(KoneAirEmulator, SilenceCostsNoRealTime) {
    KoneAirEmulator mouse;
    double waited = 0;
    // The emulator reports its waiting here instead of sleeping, so the half-second timeout adds
    // up without slowing the test.
    mouse.setElapse([&waited](Seconds span) { waited += span.count(); });
    mouse.setFaults({.silent = true});
    EXPECT_FALSE(koneAirAsk(mouse, koneAirReport({0x90, 0x0A, 0x00, 0x00})));
    EXPECT_DOUBLE_EQ(waited, 0.5);
}

TEST(KoneAirEmulator, ShowsItselfAsTheCablesOrTheReceiversInterface) {
    KoneAirEmulator::Model wireless;
    wireless.isWireless = true;
    const auto cable = KoneAirHidDescription::properties(KoneAirEmulator::Model{});
    const auto receiver = KoneAirHidDescription::properties(wireless);
    EXPECT_EQ(cable.vendorID, 0x1E7D);
    EXPECT_EQ(cable.productID, 0x2C92);
    EXPECT_EQ(Bytes(cable.reportDescriptor.begin(), cable.reportDescriptor.begin() + 3),
              (Bytes{0x06, 0x13, 0xFF}));
    EXPECT_EQ(Bytes(receiver.reportDescriptor.begin(), receiver.reportDescriptor.begin() + 3),
              (Bytes{0x06, 0x00, 0xFF}));
}
