/*
 * Feeds raw request bytes to an emulated Bluetooth mouse and compares the notifications it queues
 * with literal ones, then looks at the state the requests left behind. A request is a header
 * write, followed by its payload in writes of at most 20 bytes; the replies queue up until they
 * are received or discarded. Waiting runs on the fixture's clock, so a timeout can be measured
 * exactly. The last test leaves the protocol aside: it sets a state, presses the DPI buttons and
 * reads the state again.
 */
#include <gtest/gtest.h>

#include "tests/razer_device/BluetoothMouseFixture.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

// Every notification pending after the writes, in order.
std::vector<Bytes> answer(RazerBluetoothEmulator& device, const std::vector<Bytes>& writes) {
    // The expectation is a non-fatal one because gtest's ASSERT macros need a function returning
    // void.
    for (const Bytes& w : writes)
        EXPECT_TRUE(device.write(w));
    std::vector<Bytes> out;
    // Receiving only while something is pending means a zero wait is enough and the result can be
    // dereferenced.
    while (device.pending() > 0)
        out.push_back(*device.receive(Seconds{0}));
    return out;
}

}  // namespace

TEST(RazerBluetoothEmulator, AnswersRequestsAsTheVendorServiceDoes) {
    // The stage list is 38 bytes long with the active stage in byte 0, so it travels as a piece of
    // 20 bytes and one of 18.
    const Bytes stages = RazerBluetoothEmulator::State::standard(PeripheralKind::mouse).stages;
    Bytes strayActive = stages;
    strayActive[0] = 9;  // no stage 9 among the three
    struct Case {
        const char* name;
        std::vector<Bytes> writes;
        std::vector<Bytes> notifications;
    };
    // In a request, byte 0 is the id, byte 1 the payload length and bytes 4 to 7 the command. The
    // reply header repeats the id, gives its own payload length in byte 1 and ends in a status:
    // 0x02 for success, 0x03 for a bad payload, 0x05 for an unsupported command. Numbers are
    // little-endian, so the idle reply 2C 01 is 0x012C, 300 seconds.
    const Case cases[] = {
        {"idle read",
         {{0x31, 0, 0, 0, 0x05, 0x84, 0x00, 0x00}},
         {{0x31, 2, 0, 0, 0, 0, 0, 0x02}, {0x2C, 0x01}}},
        {"stages read in two notifications",
         {{0x32, 0, 0, 0, 0x0B, 0x84, 0x01, 0x00}},
         {{0x32, 38, 0, 0, 0, 0, 0, 0x02},
          Bytes(stages.begin(), stages.begin() + 20),
          Bytes(stages.begin() + 20, stages.end())}},
        {"idle write with its payload in a second write",
         {{0x33, 2, 0, 0, 0x05, 0x04, 0x00, 0x00}, {0x58, 0x02}},
         {{0x33, 0, 0, 0, 0, 0, 0, 0x02}}},
        {"a payload of the wrong length",
         {{0x34, 1, 0, 0, 0x05, 0x04, 0x00, 0x00}, {0x58}},
         {{0x34, 0, 0, 0, 0, 0, 0, 0x03}}},
        {"an unknown command",
         {{0x35, 0, 0, 0, 0x7F, 0x80, 0x00, 0x00}},
         {{0x35, 0, 0, 0, 0, 0, 0, 0x05}}},
        {"a zone that does not answer",
         {{0x36, 0, 0, 0, 0x10, 0x85, 0x01, 0x0A}},
         {{0x36, 0, 0, 0, 0, 0, 0, 0x05}}},
        {"a stage list without its active stage",
         {{0x37, 38, 0, 0, 0x0B, 0x04, 0x01, 0x00},
          Bytes(strayActive.begin(), strayActive.begin() + 20),
          Bytes(strayActive.begin() + 20, strayActive.end())},
         {{0x37, 0, 0, 0, 0, 0, 0, 0x03}}},
        {"anything but a header first is dropped", {{0x05, 0x84}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own device, so a write in one case cannot change what a later one
        // reads.
        BluetoothMouseFixture f;
        EXPECT_EQ(answer(*f.device, c.writes), c.notifications);
    }

    BluetoothMouseFixture f;
    (void)answer(*f.device, {{0x33, 2, 0, 0, 0x05, 0x04, 0x00, 0x00}, {0x58, 0x02}});
    // The payload 58 02 is 0x0258, which is 600.
    EXPECT_EQ(f.device->state().idleSeconds, 600);
    EXPECT_EQ(f.device->write(Bytes{}).error(), PeripheralError::invalidValue);
    // 20 bytes are the longest piece accepted above; one byte more is refused, as is an empty
    // write.
    EXPECT_EQ(f.device->write(Bytes(21, 0)).error(), PeripheralError::invalidValue);
}

TEST(RazerBluetoothEmulator, SilenceWaitsOnTheGivenClockAndPendingRepliesCanBeDropped) {
    BluetoothMouseFixture f;
    const auto start = f.clock->now();
    EXPECT_EQ(f.device->receive(Seconds{2.5}).error(), PeripheralError::timeout);
    // Seconds holds fractions, so 2.5 is cast to the clock's own duration before the exact
    // comparison.
    EXPECT_EQ(f.clock->now() - start,
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds{2.5}));
    ASSERT_TRUE(f.device->write(Bytes{0x31, 0, 0, 0, 0x05, 0x84, 0x00, 0x00}));
    // A read that succeeds queues two notifications, the header and the payload, and both have to
    // go when the replies are dropped.
    EXPECT_EQ(f.device->pending(), 2u);
    f.device->discardPending();
    EXPECT_EQ(f.device->pending(), 0u);
}

// Firmware without the DPI read answers it as an unknown command, and still takes the DPI write
// and runs the active stage's DPI after a stages write.
TEST(RazerBluetoothEmulator, FirmwareWithoutTheDPIReadStillTakesItsWrites) {
    RazerBluetoothEmulator::Model model;
    model.readsDPI = false;
    BluetoothMouseFixture f(model);
    EXPECT_EQ(answer(*f.device, {{0x31, 0, 0, 0, 0x0B, 0x81, 0x01, 0x00}}),
              (std::vector<Bytes>{{0x31, 0, 0, 0, 0, 0, 0, 0x05}}));
    (void)answer(*f.device,
                 {{0x32, 6, 0, 0, 0x0B, 0x01, 0x01, 0x00}, {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01}});
    // B0 04 is 0x04B0, 1200 DPI, given once for each axis; the last two bytes are stored as they
    // came.
    EXPECT_EQ(f.device->state().dpi, (Bytes{0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01}));
    const Bytes stages = f.device->state().stages;  // the 800 DPI stage active
    (void)answer(*f.device, {{0x33, 38, 0, 0, 0x0B, 0x04, 0x01, 0x00},
                             Bytes(stages.begin(), stages.begin() + 20),
                             Bytes(stages.begin() + 20, stages.end())});
    // 20 03 is 0x0320, the 800 DPI of the active stage. The 07 01 behind it comes from the DPI
    // write above, since a stages write replaces only the first four bytes.
    EXPECT_EQ(f.device->state().dpi, (Bytes{0x20, 0x03, 0x20, 0x03, 0x07, 0x01}));
}

// The DPI buttons move the active stage along the listed stages, stopping at the ends, and the
// mouse runs the stage's DPI with the two bytes of its own after it kept; a DPI off its stage
// (1200 on the 800 stage) is left for the next stage's.
TEST(RazerBluetoothEmulator, DPIButtonsMoveTheActiveStageAndRunItsDPI) {
    struct Case {
        const char* name;
        std::vector<bool> presses;  // true: up
        std::uint8_t stage;
        Bytes dpi;
    };
    // The three stages run 800, 1600 and 3200 DPI: 40 06 is 0x0640 and 80 0C is 0x0C80. Pressing
    // down on stage 1 moves nothing, so the 1200 set beforehand stays, while up and then down ends
    // on the 800 of stage 1.
    const Case cases[] = {
        {"up", {true}, 2, {0x40, 0x06, 0x40, 0x06, 0x07, 0x01}},
        {"up past the last stage", {true, true, true}, 3, {0x80, 0x0C, 0x80, 0x0C, 0x07, 0x01}},
        {"down at the first stage", {false}, 1, {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01}},
        {"up and down", {true, false}, 1, {0x20, 0x03, 0x20, 0x03, 0x07, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RazerBluetoothEmulator device;
        auto state = device.state();
        state.dpi = {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01};
        device.setState(state);
        for (const bool isUp : c.presses)
            device.pressDPIButton(isUp);
        const auto pressed = device.state();
        EXPECT_EQ(pressed.stages[0], c.stage);
        EXPECT_EQ(pressed.dpi, c.dpi);
        // Putting the old active stage back into byte 0 makes the lists equal only if no other
        // byte changed.
        Bytes others = pressed.stages;
        others[0] = state.stages[0];
        EXPECT_EQ(others, state.stages) << "only the active stage moves";
    }
}
