// The HID++ emulator is as strict as a device: what it refuses and how, and how it shows itself.
#include <gtest/gtest.h>

#include "device_hid/HIDProperties.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

Bytes longRequest(std::uint8_t device, std::uint8_t feature, std::uint8_t functionAndSoftware,
                  Bytes parameters = {}) {
    Bytes report{0x11, device, feature, functionAndSoftware};
    report.insert(report.end(), parameters.begin(), parameters.end());
    report.resize(20, 0);
    return report;
}

// Everything the emulator answers to one report.
std::vector<Bytes> answers(Emulator& device, ByteView report) {
    device.discardPending();
    EXPECT_TRUE(device.write(report));
    std::vector<Bytes> taken;
    while (auto received = device.receive(Seconds{0}))
        taken.push_back(*received);
    return taken;
}

TEST(LogitechEmulator, AnswersOnlyWellFormedRequestsAndRefusesAsADeviceWould) {
    const auto device = Emulator::receiver();
    struct Case {
        const char* what;
        Bytes request;
        std::vector<Bytes> replies;
    };
    Bytes shortRequest = longRequest(1, 0, 0x1A);
    shortRequest.resize(7);
    shortRequest[0] = 0x10;
    Bytes nineteen = longRequest(1, 0, 0x1A);
    nineteen.pop_back();
    auto longReply = [](std::uint8_t device, Bytes head) {
        head.insert(head.begin(), {0x11, device});
        head.resize(20, 0);
        return head;
    };
    const std::vector<Case> cases{
        //                                              dev feat  fn|sw params
        {"a ping echoes its value and software id",
         longRequest(1, 0, 0x1A, {0, 0, 0x5A}),
         {longReply(1, {0x00, 0x1A, 0x04, 0x00, 0x5A})}},
        {"feature lookup of deviceName",
         longRequest(1, 0, 0x03, {0x00, 0x05}),
         {longReply(1, {0x00, 0x03, 0x03})}},
        {"a short request is ignored", shortRequest, {}},
        {"a 19-byte request is ignored", nineteen, {}},
        {"an empty slot: HID++ 1.0 error 8",
         longRequest(3, 0, 0x1A),
         {{0x10, 0x03, 0x8F, 0x00, 0x1A, 0x08, 0x00}}},
        {"a feature index beyond the count: error 6",
         longRequest(1, 9, 0x0E),
         {longReply(1, {0xFF, 0x09, 0x0E, 0x06})}},
        {"an unknown function: error 7",
         longRequest(1, 3, 0x9E),
         {longReply(1, {0xFF, 0x03, 0x9E, 0x07})}},
        {"the receiver itself at 0xFF is type 7",
         longRequest(0xFF, 1, 0x2E),
         {longReply(0xFF, {0x01, 0x2E, 0x07})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers(*device, c.request), c.replies) << c.what;

    // On a cable nothing answers at an index without a device.
    const auto cabled = Emulator::direct();
    EXPECT_TRUE(answers(*cabled, longRequest(1, 0, 0x1A)).empty());
    EXPECT_EQ(cabled->requests().size(), 1u);
}

TEST(LogitechEmulator, SendsEventsWithSoftwareIdZero) {
    const auto device = Emulator::receiver();
    device->sendBatteryEvent(1);
    device->sendProfileEvent(1);
    device->sendStageEvent(1);
    device->sendBatteryEvent(4);  // no device there: nothing
    std::vector<Bytes> events;
    while (auto received = device->receive(Seconds{0}))
        events.push_back(*received);
    //                          short  dev   feat  ev|sw
    EXPECT_EQ(events, (std::vector<Bytes>{{0x10, 0x01, 0x04, 0x00, 0, 0, 0},
                                          {0x10, 0x01, 0x08, 0x00, 0, 0, 0},
                                          {0x10, 0x01, 0x08, 0x10, 0, 0, 0}}));
}

TEST(LogitechEmulator, RefusesMemoryRequestsOutsideTheRules) {
    const auto device = Emulator::receiver();
    const auto memory = device->model(1)->memory;
    constexpr std::uint8_t onboard = 8;  // the feature index of onboard profiles
    const auto invalidArgument = [](std::uint8_t function) {
        Bytes reply{0x11, 0x01, 0xFF, onboard, static_cast<std::uint8_t>(function << 4 | 0x0E),
                    0x02};
        reply.resize(20, 0);
        return std::vector<Bytes>{reply};
    };
    struct Case {
        const char* what;
        std::uint8_t function;
        Bytes parameters;
    };
    const std::vector<Case> cases{
        {"a chunk outside a started write", 7, Bytes(16, 0xAA)},
        {"an end outside a started write", 8, {}},
        {"a write start at the factory profile", 6, {0x01, 0x01, 0, 0, 0, 0xFF}},
        {"a write start beyond the user profiles", 6, {0x00, 0x06, 0, 0, 0, 0xFF}},
        {"a write start of part of a sector", 6, {0x00, 0x01, 0, 0x10, 0, 0xEF}},
        {"a read at offset 240", 5, {0x00, 0x01, 0, 240}},
        {"a read of a sector that does not exist", 5, {0x00, 0x09, 0, 0}},
        {"the activation of an erased sector", 3, {0x00, 0x03}},
        {"a stage beyond the profile's four", 0x0C, {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers(*device,
                          longRequest(1, onboard, static_cast<std::uint8_t>(c.function << 4 | 0x0E),
                                      c.parameters)),
                  invalidArgument(c.function))
            << c.what;
    EXPECT_EQ(device->model(1)->memory, memory);
    EXPECT_EQ(device->writeCount(), 0);

    // A whole write: start, chunks applied as they arrive, end; the activation sends its event.
    const auto write = [&](std::uint8_t function, Bytes parameters) {
        return answers(*device,
                       longRequest(1, onboard, static_cast<std::uint8_t>(function << 4 | 0x0E),
                                   std::move(parameters)));
    };
    EXPECT_EQ(write(6, {0x00, 0x03, 0, 0, 0, 0xFF}).size(), 1u);
    EXPECT_EQ(write(7, Bytes(16, 0xAB)).size(), 1u);
    EXPECT_EQ(device->model(1)->memory.at(0x0003)[15], 0xAB);
    EXPECT_EQ(device->model(1)->memory.at(0x0003)[16], 0xFF);
    EXPECT_EQ(write(8, {}).size(), 1u);
    EXPECT_EQ(write(7, Bytes(16, 0xAB)), invalidArgument(7));
    const auto activated = write(3, {0x00, 0x02});
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[1], (Bytes{0x10, 0x01, onboard, 0x00, 0x00, 0x02, 0x00}));
    EXPECT_EQ(device->writeCount(), 4);
}

TEST(LogitechEmulator, RunsTheProfileAsItLoadedItUntilItLoadsItAgain) {
    const auto device = Emulator::receiver();
    constexpr std::uint8_t extendedDPI = 7;  // feature indexes of the standard mouse
    constexpr std::uint8_t onboard = 8;
    const auto request = [&](std::uint8_t feature, std::uint8_t function, Bytes parameters) {
        return answers(*device,
                       longRequest(1, feature, static_cast<std::uint8_t>(function << 4 | 0x0E),
                                   std::move(parameters)));
    };
    // Profile 1's sector written: start, sixteen chunks (the last one padded), end.
    const auto writeProfileOne = [&](const Bytes& sector) {
        request(onboard, 6, {0x00, 0x01, 0, 0, 0, 0xFF});
        for (std::size_t at = 0; at < sector.size(); at += 16) {
            const auto from = sector.begin() + static_cast<std::ptrdiff_t>(at);
            Bytes chunk(from, from + static_cast<std::ptrdiff_t>(
                                         std::min<std::size_t>(16, sector.size() - at)));
            chunk.resize(16, 0xFF);
            request(onboard, 7, chunk);
        }
        request(onboard, 8, {});
        EXPECT_EQ(device->model(1)->memory.at(0x0001), sector);
    };
    // The sensor's preset list: the first two stages in effect, high byte first.
    const auto presets = [&] {
        const auto replies = request(extendedDPI, 3, {0x00, 0x00});
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? Bytes() : Bytes(replies[0].begin() + 6, replies[0].begin() + 10);
    };
    const Bytes loaded = device->model(1)->memory.at(0x0001);
    const Bytes rewritten = Emulator::profileSector({1000, 2000});
    EXPECT_EQ(device->model(1)->inEffect, loaded);
    EXPECT_EQ(presets(), (Bytes{0x01, 0x90, 0x03, 0x20}));  // 400, 800

    // The running sector rewritten: memory holds the new stages, the device runs the old ones
    // until the profile is activated again.
    writeProfileOne(rewritten);
    EXPECT_EQ(device->model(1)->inEffect, loaded);
    EXPECT_EQ(presets(), (Bytes{0x01, 0x90, 0x03, 0x20}));
    request(onboard, 3, {0x00, 0x01});
    EXPECT_EQ(device->model(1)->inEffect, rewritten);
    EXPECT_EQ(presets(), (Bytes{0x03, 0xE8, 0x07, 0xD0}));  // 1000, 2000

    // Or until the power comes back.
    writeProfileOne(loaded);
    EXPECT_EQ(device->model(1)->inEffect, rewritten);
    device->powerCycle();
    EXPECT_EQ(device->model(1)->inEffect, loaded);
    EXPECT_EQ(presets(), (Bytes{0x01, 0x90, 0x03, 0x20}));
}

// The user's presses: the DPI button (a DPI cycle on button 5) goes round the running profile's
// stages, a profile button goes round the enabled profiles that pass their CRC and loads the one
// it switches to; each raises its event, and the memory stays as it is.
TEST(LogitechEmulator, ItsDPIAndProfileButtonsSwitchWhatItRunsAndNotItsMemory) {
    const auto device = Emulator::receiver();
    auto model = *device->model(1);
    for (const std::uint16_t profile : {0x0001, 0x0002})
        model.memory[profile] = withBinding(model.memory[profile], 6, profileCycleBinding);
    device->setModel(1, model);
    device->powerCycle();  // it loads profile 1 as it now holds it
    const auto memory = device->model(1)->memory;
    const struct {
        std::size_t button;
        std::uint8_t profile;  // running afterwards
        std::uint8_t stage;
        Bytes event;
    } presses[] = {
        {5, 1, 2, {0x10, 0x01, 0x08, 0x10, 2, 0, 0}},  // from the default stage 1
        {5, 1, 3, {0x10, 0x01, 0x08, 0x10, 3, 0, 0}},
        {5, 1, 0, {0x10, 0x01, 0x08, 0x10, 0, 0, 0}},  // round: profile 1 has four stages
        {6, 2, 1, {0x10, 0x01, 0x08, 0x00, 0, 2, 0}},  // profile 2 at its default stage
        {5, 2, 0, {0x10, 0x01, 0x08, 0x10, 0, 0, 0}},  // round: profile 2 has two
        {6, 1, 1, {0x10, 0x01, 0x08, 0x00, 0, 1, 0}},
        {0, 1, 1, {}},  // a left click
    };
    for (const auto& press : presses) {
        SCOPED_TRACE("button " + std::to_string(press.button));
        device->discardPending();
        device->press(1, press.button);
        const auto now = *device->model(1);
        EXPECT_EQ(now.activeProfile, (std::array<std::uint8_t, 2>{0x00, press.profile}));
        EXPECT_EQ(now.activeStage, press.stage);
        EXPECT_EQ(now.inEffect, memory.at(press.profile));
        EXPECT_EQ(now.memory, memory);
        std::vector<Bytes> events;
        while (auto received = device->receive(Seconds{0}))
            events.push_back(*received);
        EXPECT_EQ(events,
                  press.event.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{press.event});
    }
    // A profile whose sector no longer passes its CRC is not reached.
    model = *device->model(1);
    model.memory[0x0002][10] ^= 0xFF;
    device->setModel(1, model);
    device->press(1, 6);
    EXPECT_EQ(device->model(1)->activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
}

TEST(LogitechEmulator, ShowsItsCollectionsAsAHidNode) {
    for (const auto mode : {Emulator::Mode::receiver, Emulator::Mode::bluetooth}) {
        const Emulator device(mode, {});
        const HidNode node{.name = "hidraw0", .properties = device.properties()};
        const HIDInterface interface = HIDProperties::interface(node, true);
        if (mode == Emulator::Mode::receiver) {
            EXPECT_EQ(interface.transport, "USB");
            EXPECT_EQ(interface.inputReports({0xFF00, 0x01}),
                      (ReportLengths{{0x10, 7}, {0x11, 20}, {0x12, 64}}));
            EXPECT_EQ(interface.outputReports({0xFF00, 0x01}),
                      (ReportLengths{{0x10, 7}, {0x11, 20}, {0x12, 64}}));
        } else {
            EXPECT_TRUE(interface.isLowEnergy());
            EXPECT_EQ(interface.inputReports({0xFF43, 0x0202}), (ReportLengths{{0x11, 20}}));
            EXPECT_EQ(interface.outputReports({0xFF43, 0x0202}), (ReportLengths{{0x11, 20}}));
        }
    }
}

}  // namespace
}  // namespace cobaltine::logitech
