/*
 * Checks how a mouse finds the index of the device it talks to and how it gets one reply to one
 * request, on an emulated receiver or cabled device. Each test opens a mouse on an emulator, gives
 * that emulator models or faults, and compares the outcome with the requests it recorded or the
 * time the fixture measured. The recorded requests pile up across calls and across mice on one
 * emulator, so they are cleared before those of a single call are counted.
 */
#include <gtest/gtest.h>

#include "logitech_device/LogitechFixture.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

class LogitechExchange : public LogitechFixture {};

TEST_F(LogitechExchange, FindsADirectDeviceAfterSixSilentSlots) {
    const auto device = Emulator::direct();
    const auto mouse = open(device);
    ASSERT_EQ(mouse->resolveDevice(), 0xFF);
    // Each of the six receiver indexes costs one unanswered ping of 1.0 s.
    EXPECT_NEAR(elapsed(), 6.0, 0.01);
    EXPECT_EQ(mouse->device(), 0xFF);
    // Found once: asking again sends nothing.
    device->clearRequests();
    EXPECT_EQ(mouse->resolveDevice(), 0xFF);
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(LogitechExchange, SixSleepingSlotsMakeTheDeviceAsleep) {
    // With no model in the map, every slot answers its ping with HID++ 1.0 error 8, which the
    // search reads as a device that is away.
    const auto device = std::make_shared<Emulator>(Emulator::Mode::receiver,
                                                   std::map<std::uint8_t, Emulator::Model>{});
    const auto mouse = open(device);
    EXPECT_EQ(mouse->resolveDevice(), fail(PeripheralError::asleep));
    // Error 8 answers at once; the receiver at 0xFF is taken for nothing.
    EXPECT_EQ(elapsed(), 0.0);

    // A slot answering another code is not away: the search ends in a timeout.
    device->setSlotError(3, 0x03);
    // Five slots still answer 8 here; the single differing code from slot 3 is enough to turn the
    // result from asleep into timeout.
    EXPECT_EQ(open(device)->resolveDevice(), fail(PeripheralError::timeout));
}

TEST_F(LogitechExchange, SkipsIndexesThatDoNotQualifyAndTellsKeyboards) {
    struct Case {
        const char* what;
        std::uint8_t major;
        std::uint8_t type;
        std::optional<std::uint8_t> found;
        PeripheralKind kind;
    };
    // A row without an index expects the search to fail, and its kind is then not compared.
    const std::vector<Case> cases{
        {"protocol 1", 1, 3, std::nullopt, PeripheralKind::mouse},
        {"a receiver", 4, 7, std::nullopt, PeripheralKind::mouse},
        {"type 0", 4, 0, 2, PeripheralKind::keyboard},
        {"type 2", 4, 2, 2, PeripheralKind::keyboard},
        {"type 3", 4, 3, 2, PeripheralKind::mouse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        model.protocolMajor = c.major;
        model.type = c.type;
        // The model sits at slot 2, so the search must first get past the empty slot 1.
        const auto device = std::make_shared<Emulator>(
            Emulator::Mode::receiver, std::map<std::uint8_t, Emulator::Model>{{2, model}});
        const auto mouse = open(device);
        const auto found = mouse->resolveDevice();
        if (c.found) {
            EXPECT_EQ(found, *c.found);
            EXPECT_EQ(mouse->kind(), c.kind);
        } else {
            EXPECT_FALSE(found.has_value());
        }
    }
}

TEST_F(LogitechExchange, SkipsAPingWithAWrongEchoAndRepliesOfAnotherDevice) {
    Emulator::Model wrongEcho;
    wrongEcho.pingEcho = 0x77;
    // Slot 1 returns 0x77 instead of the byte it was sent, and slots 2 and 3 are empty, which
    // makes 4 the first index that qualifies.
    const auto device = std::make_shared<Emulator>(
        Emulator::Mode::receiver,
        std::map<std::uint8_t, Emulator::Model>{{1, wrongEcho}, {4, Emulator::Model{}}});
    EXPECT_EQ(open(device)->resolveDevice(), 4);

    // Replies carrying another device index never count: nothing qualifies before the deadline.
    device->setFaults({.corruptsReplies = true});
    EXPECT_EQ(open(device)->resolveDevice(), fail(PeripheralError::timeout));
}

TEST_F(LogitechExchange, RotatesSoftwareIdsWhenTheTransportRepeatsItsLastInput) {
    const auto device = Emulator::receiver();
    device->setRepeatsLastInput(true);
    const auto mouse = open(device);
    // Software ids run from 1 to 15, as 0 marks the device's own events. Sixteen requests are one
    // more than that, so the last one shows the first id coming round again.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(mouse->exchange(HIDPP::Request(1, 0, 1, {0, 0, 1}), 1));
    std::vector<int> ids;
    for (const auto& request : device->requests())
        ids.push_back(request.software);
    // Neighbouring requests must differ in id: a repeated old input then cannot pass for the reply
    // to the new request.
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2}));

    device->setRepeatsLastInput(false);
    const auto steady = open(device);
    // The sixteen earlier requests are still recorded, and the first of them would otherwise be
    // the one looked at below.
    device->clearRequests();
    ASSERT_TRUE(steady->exchange(HIDPP::Request(1, 0, 1), 1));
    EXPECT_EQ(device->requests().at(0).software, 0x0E);
}

TEST_F(LogitechExchange, RetriesBusyAndThrowsOtherErrorsAtOnceWithANote) {
    const auto device = Emulator::receiver();
    const auto mouse = open(device);
    ASSERT_TRUE(mouse->resolveDevice());
    // HID++ 2.0 error 8 means busy. Without a count of times the refusal lasts, so all three
    // attempts are used up.
    device->setFaults({.rejected = {{{Emulator::deviceNameID, 0}, {.code = 8}}}});
    device->clearRequests();
    const HIDPP::Request nameLength(1, 3, 0);
    EXPECT_EQ(mouse->exchange(nameLength, 3), fail(PeripheralError::busy));
    EXPECT_EQ(device->requests().size(), 3u);

    // Only the first attempt is refused, so two attempts are just enough.
    device->setFaults({.rejected = {{{Emulator::deviceNameID, 0}, {.code = 8, .times = 1}}}});
    EXPECT_TRUE(mouse->exchange(nameLength, 2));

    device->setFaults({.rejected = {{{Emulator::deviceNameID, 0}, {.code = 6}}}});
    device->clearRequests();
    EXPECT_EQ(mouse->exchange(nameLength, 3), fail(PeripheralError::notSupported));
    // Three attempts were allowed, but error 6 ends the exchange after the first.
    EXPECT_EQ(device->requests().size(), 1u);
    const auto lines = mouse->readings().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error 06"), std::string::npos) << lines[0];

    // A later success of the same request forgets the note.
    device->setFaults({});
    EXPECT_TRUE(mouse->exchange(nameLength, 1));
    EXPECT_TRUE(mouse->readings().lines().empty());
    // Zero attempts give a timeout even though the device would now answer.
    EXPECT_EQ(mouse->exchange(nameLength, 0), fail(PeripheralError::timeout));
}

TEST_F(LogitechExchange, WaitsPastForeignAndMalformedReportsForItsReply) {
    const auto device = Emulator::receiver();
    const auto mouse = open(device);
    ASSERT_TRUE(mouse->resolveDevice());
    const HIDPP::Request nameLength(1, 3, 0);
    // One attempt has to do under each fault, so the mouse must keep reading within it instead of
    // sending again.
    for (const Emulator::Faults& faults : {Emulator::Faults{.sendsStale = true},
                                          Emulator::Faults{.sendsVeryLong = true},
                                          Emulator::Faults{.repliesShort = true}}) {
        device->setFaults(faults);
        const auto payload = mouse->exchange(nameLength, 1);
        ASSERT_TRUE(payload);
        // A long report of 20 bytes less its 4 header bytes leaves 16.
        EXPECT_EQ(payload->size(), 16u);
        EXPECT_EQ((*payload)[0], 18);
    }
    device->setFaults({.corruptsReplies = true});
    const double before = elapsed();
    EXPECT_EQ(mouse->exchange(nameLength, 2), fail(PeripheralError::timeout));
    // Replies with the wrong index do not end the wait early: two attempts of 1.0 s each take 2.0
    // s.
    EXPECT_NEAR(elapsed() - before, 2.0, 0.01);
}

TEST_F(LogitechExchange, CachesAFeatureAtIndexZeroAsAbsent) {
    const auto device = Emulator::receiver();
    const auto mouse = open(device);
    EXPECT_EQ(mouse->index(Feature::deviceName), 3);
    device->clearRequests();
    // Index 0 belongs to the root feature, so a lookup that returns it means the device lacks the
    // feature.
    EXPECT_EQ(mouse->index(Feature::batteryVoltage), std::nullopt);
    EXPECT_EQ(device->requests().size(), 1u);
    EXPECT_EQ(mouse->index(Feature::batteryVoltage), std::nullopt);
    EXPECT_EQ(mouse->index(Feature::deviceName), 3);
    // The count stays at 1: neither the absent feature nor the one looked up before the clearing
    // is asked for again.
    EXPECT_EQ(device->requests().size(), 1u);
}

TEST_F(LogitechExchange, ReportsASilentDeviceInOneLine) {
    const auto device = Emulator::receiver();
    device->setFaults({.isSilent = true});
    const auto mouse = open(device);
    // The whole list is compared, so a silent device must not add a line for each reading that
    // failed.
    EXPECT_EQ(mouse->report(), (std::vector<std::string>{"hid++ -> timeout"}));
    EXPECT_EQ(mouse->workerSuffix(), ".logitech.device");
}

}  // namespace
}  // namespace cobaltine::logitech
