/*
 * These tests cover how lighting is read and written zone by zone, and how rewrite puts back the
 * value a device already holds, for pointer and power settings as well as lighting. A lighting
 * reading comes first in most tests, as it discovers the zones that later writes may name. The
 * tests then compare the commands sent, in order, with the state left in the emulated device.
 * Faults are set after that reading, so that they strike the step under test and not the
 * discovery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>

#include "peripherals/contract/JobCancellation.h"
#include "razer_device/LightingModel.h"
#include "razer_protocol/BluetoothPayload.h"
#include "tests/razer_device/BluetoothMouseFixture.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using Rejection = RazerBluetoothEmulator::Rejection;
using Zone = RazerBluetoothEmulator::Zone;
using Place = LightZone::Place;

namespace {

// The emulator holds an effect at its full length, while parameters() may be shorter, so the rest
// is filled with zeros. Comparing without the filling would fail on length alone.
Bytes stored(const LightingEffect& effect) {
    Bytes bytes = effect.parameters();
    bytes.resize(LightingEffect::longestParameters, 0x00);
    return bytes;
}

// The mouse's lighting calls take LightZone, a number with a place, while the protocol's commands
// take LightingZone. The tests need both forms of the same two zones.
const LightZone wheel(0x01, Place::wheel);
const LightZone logo(0x04, Place::logo);
const std::vector<LightingZone> wheelAndLogo{LightingZone::wheel, LightingZone::logo};

// The list and the lighting are set apart on purpose: a zone may be listed and have no lighting,
// and it then refuses its requests. The rest of the state stays as it was.
void setZones(BluetoothMouseFixture& f, Bytes listed,
              std::map<std::uint8_t, RazerBluetoothEmulator::Zone> lighting) {
    auto state = f.device->state();
    state.zones = std::move(listed);
    state.lighting = std::move(lighting);
    f.device->setState(state);
}

}  // namespace

// The device lists the logo, 04, before the wheel, 01. Zones in the state are ordered by number,
// so index 0 is the wheel, while discovered() gives the logo first; code that pairs the two must
// match by zone and not by index.
TEST(RazerBluetoothMouseLighting, MouseZonesWithTheirBrightnessAndEffects) {
    BluetoothMouseFixture f;
    setZones(f, {0x04, 0x01},
             {{0x01, Zone{255, stored(LightingEffect::spectrum())}},
              {0x04, Zone{128, stored(LightingEffect::fixed({0, 255, 0}))}}});
    auto state = f.mouse->lightingState();
    ASSERT_TRUE(state);
    // The levels come sorted by zone; the discovered list keeps the device's order.
    const auto expected =
        lightingState({LightLevel{LightingZone::wheel, 255, LightingEffect::spectrum()},
                       LightLevel{LightingZone::logo, 128, LightingEffect::fixed({0, 255, 0})}},
                      LightingEffect::Options::mouse());
    EXPECT_EQ(*state, expected);
    ASSERT_EQ(state->zones.size(), 2u);
    EXPECT_EQ(state->zones[0].zone, wheel);
    EXPECT_EQ(state->zones[1].brightness->value, 128);
    EXPECT_EQ(f.mouse->discovered(), (std::vector{LightingZone::logo, LightingZone::wheel}));
}

// Of five listed zones two remain. A mouse leaves out the general zone 00 without a note, and a
// zone without a usable brightness is dropped. An effect that does not decode costs less: the logo
// stays, with brightness 128 and no effect, and still counts as discovered.
TEST(RazerBluetoothMouseLighting, ZonesThatDoNotAnswerAreSkippedAndBadRepliesNoted) {
    BluetoothMouseFixture f;
    // 0x10 is listed but does not answer; 0x11 answers an empty brightness; 0x04's effect does
    // not decode.
    setZones(f, {0x00, 0x01, 0x10, 0x11, 0x04},
             {{0x00, Zone{9, stored(LightingEffect::off())}},
              {0x01, Zone{255, stored(LightingEffect::spectrum())}},
              {0x04, Zone{128, Bytes{0x09, 0x09}}},
              {0x11, Zone{1, stored(LightingEffect::off())}}});
    // LightingZone::left is zone 0x11, whose brightness reply is empty here although the device
    // holds 1 for it.
    f.device->setFaults({.replies = {{BluetoothCommand::brightness(LightingZone::left).key, {}}}});
    auto state = f.mouse->lightingState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state,
              lightingState({LightLevel{LightingZone::wheel, 255, LightingEffect::spectrum()},
                             LightLevel{LightingZone::logo, 128, std::nullopt}},
                            LightingEffect::Options::mouse()));
    EXPECT_EQ(f.mouse->discovered(), wheelAndLogo);
    EXPECT_EQ(f.mouse->readings().lines(),
              (std::vector<std::string>{"note 10 85 01 10 -> status 05 | 34 00 00 00 00 00 00 05",
                                        "note 10 85 01 11 -> unparsed",
                                        "note 10 83 00 04 -> unparsed | 09 09"}));
}

// Zone 00 alone means different things by kind: a mouse ends up with no zones, and a keyboard with
// one. The mouse's reading still succeeds, so an empty zone list is a valid state that later
// writes have to cope with.
TEST(RazerBluetoothMouseLighting, OnlyTheGeneralZoneListed) {
    // A mouse has no lighting zones then, and lighting writes have nowhere to go.
    BluetoothMouseFixture mouse;
    setZones(mouse, {0x00}, {{0x00, Zone{200, stored(LightingEffect::spectrum())}}});
    auto state = mouse.mouse->lightingState();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->zones.empty());
    EXPECT_EQ(mouse.mouse->discovered(), std::vector<LightingZone>{});
    mouse.takeRequests();
    const LightZone general(0, Place::general);
    // The general zone exists on the device but was not discovered, so naming it is an invalid
    // value. Rewrite names no zone and has nothing to write, which makes it not supported. None of
    // the three sends a request.
    EXPECT_EQ(mouse.mouse->setBrightness(10, {general}, std::nullopt).error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(mouse.mouse->setEffect(LightEffect(LightEffect::Kind::off), {general}, std::nullopt)
                  .error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(mouse.mouse->rewrite(Stored::brightness).error(), PeripheralError::notSupported);
    EXPECT_TRUE(mouse.takeRequests().empty());

    // A keyboard reads the general zone, with the keyboard's options; so it does when the zone
    // list is refused.
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        BluetoothMouseFixture keyboard(BluetoothMouseFixture::keyboard());
        if (refused)
            keyboard.device->setFaults(
                {.rejected = {{BluetoothCommand::zones().key, Rejection{.status = 0x05}}}});
        state = keyboard.mouse->lightingState();
        ASSERT_TRUE(state);
        EXPECT_EQ(
            *state,
            lightingState({LightLevel{LightingZone::general, 200, LightingEffect::wave(40, false)}},
                          LightingEffect::Options::keyboard()));
        EXPECT_EQ(state->zones[0].effects.size(), 7u);
        EXPECT_EQ(keyboard.mouse->discovered(), std::vector{LightingZone::general});
    }
}

// Writing needs a reading first, because a zone is accepted only if it was discovered. Values are
// checked before anything goes out: 256 does not fit the byte, and zone 0x0A is not among the
// wheel and the logo.
TEST(RazerBluetoothMouseLighting, BrightnessIsWrittenZoneByZoneAndReadBack) {
    BluetoothMouseFixture f;
    EXPECT_EQ(f.mouse->setBrightness(10, {wheel}, std::nullopt).error(),
              PeripheralError::invalidValue);  // no reading yet
    ASSERT_TRUE(f.mouse->lightingState());
    f.takeRequests();
    EXPECT_EQ(f.mouse->setBrightness(256, {wheel}, std::nullopt).error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(f.mouse->setBrightness(10, {LightZone(0x0A, Place::base)}, std::nullopt).error(),
              PeripheralError::invalidValue);
    EXPECT_TRUE(f.takeRequests().empty());

    // Zones are written in the caller's order, logo first here, and each is read back before the
    // next is written. The last argument, 3, leaves no trace in the commands.
    ASSERT_TRUE(f.mouse->setBrightness(60, {logo, wheel}, 3));
    EXPECT_EQ(f.takeCommands(),
              (std::vector{BluetoothCommand::setBrightness(60, LightingZone::logo),
                           BluetoothCommand::brightness(LightingZone::logo),
                           BluetoothCommand::setBrightness(60, LightingZone::wheel),
                           BluetoothCommand::brightness(LightingZone::wheel)}));
    EXPECT_EQ(f.device->state().lighting.at(0x01).brightness, 60);

    // The first zone that does not keep the value ends the write.
    f.device->setFaults({.maximumBrightness = 50});
    // The wheel stores 50 for 70, so its write and read back are the two requests and the logo is
    // left alone. After such an error some zones may have changed and others not.
    EXPECT_EQ(f.mouse->setBrightness(70, {wheel, logo}, std::nullopt).error(),
              PeripheralError::unverified);
    EXPECT_EQ(f.takeRequests().size(), 2u);
    // An empty read back proves nothing about the stored value, so it counts as unverified.
    f.device->setFaults({.replies = {{BluetoothCommand::brightness(LightingZone::wheel).key, {}}}});
    EXPECT_EQ(f.mouse->setBrightness(40, {wheel}, std::nullopt).error(),
              PeripheralError::unverified);
}

// Both zones' effects are read before the first one is written, unlike brightness, which finishes
// one zone at a time. No read follows the writes, so the test looks into the device's state to see
// that the effect arrived.
TEST(RazerBluetoothMouseLighting, EffectsAreCheckedAgainstTheOptionsBeforeAnyWrite) {
    BluetoothMouseFixture f;
    ASSERT_TRUE(f.mouse->lightingState());
    f.takeRequests();

    ASSERT_TRUE(f.mouse->setEffect(LightEffect(LightEffect::Kind::wave, {}, std::nullopt, true),
                                   {wheel, logo}, std::nullopt));
    const auto wave = LightingEffect::wave(LightingEffect::waveSpeed, true);
    EXPECT_EQ(f.takeCommands(),
              (std::vector{BluetoothCommand::effect(LightingZone::wheel),
                           BluetoothCommand::effect(LightingZone::logo),
                           BluetoothCommand::setEffect(wave, LightingZone::wheel),
                           BluetoothCommand::setEffect(wave, LightingZone::logo)}));
    EXPECT_EQ(f.device->state().lighting.at(0x04).effect, stored(wave));

    struct Case {
        const char* name;
        LightEffect effect;
    };
    // Each is refused for a different reason: a speed the effect does not take, a kind the mouse's
    // options leave out, a direction that breathing lacks, and a kind with no counterpart at all.
    const Case refused[] = {
        {"fixed with a speed", LightEffect(LightEffect::Kind::fixed, {RGB{1, 2, 3}}, 2)},
        {"reactive on a mouse", LightEffect(LightEffect::Kind::reactive, {RGB{1, 2, 3}})},
        {"a reversed breathing", LightEffect(LightEffect::Kind::breathing, {}, std::nullopt, true)},
        {"a kind Razer lacks", LightEffect(LightEffect::Kind::ripple)},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.mouse->setEffect(c.effect, {wheel, logo}, std::nullopt).error(),
                  PeripheralError::invalidValue);
        // The check falls after the first zone's effect is read, so one read is the whole trace of
        // a refusal, and the logo is not asked.
        EXPECT_EQ(f.takeCommands(), (std::vector{BluetoothCommand::effect(LightingZone::wheel)}));
    }
}

// A rewrite reads the value, writes the same value and reads it back, three commands in all. The
// device's state must be equal before and after, including the bytes that are carried along
// without being interpreted.
TEST(RazerBluetoothMouseLighting, RewriteKeepsTheValueTheDeviceHolds) {
    struct Case {
        const char* name;
        Stored setting;
        BluetoothCommand write;
        std::size_t checks = 0;  // reads before the value's own: the stages' check of the DPI
    };
    const auto state = RazerBluetoothEmulator::State::standard(PeripheralKind::mouse);
    const Case cases[] = {
        {"dpi", Stored::pointer(PointerSetting::dpi),
         *BluetoothCommand::setDPI(800, 800, state.dpi)},
        {"stage values", Stored::pointer(PointerSetting::stageValues),
         *BluetoothCommand::setStages(*BluetoothPayload::stages(state.stages), state.stages), 1},
        {"active stage", Stored::pointer(PointerSetting::activeStage),
         *BluetoothCommand::setStages(*BluetoothPayload::stages(state.stages), state.stages), 1},
        {"idle", Stored::power(PowerSetting::idle), *BluetoothCommand::setIdleSeconds(300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothMouseFixture f;
        ASSERT_TRUE(f.mouse->rewrite(c.setting));
        const auto sent = f.takeCommands();
        ASSERT_EQ(sent.size(), c.checks + 3u);
        // The write follows the value's own read. For the DPI that is index 1; for the stages the
        // DPI check comes first, so four commands are sent and the write is at index 2.
        EXPECT_EQ(sent[c.checks + 1], c.write);
        EXPECT_EQ(f.device->state(), state);
    }

    // Brightness and effect rewrite every discovered zone, reading the lighting first.
    for (const Stored setting : {Stored::brightness, Stored::effect}) {
        BluetoothMouseFixture f;
        ASSERT_TRUE(f.mouse->rewrite(setting));
        const auto sent = f.takeCommands();
        // The reading is five requests: the zone list, then brightness and effect for two zones.
        // No reading was taken before, so rewrite has to find the zones itself.
        EXPECT_EQ(sent.size(), 5u + 6u);  // the reading, then three requests per zone
        EXPECT_EQ(f.device->state(), state);
    }
}

// Refusals fall in three groups. A value that cannot be read in full is not written and gives
// notSupported, silence gives a timeout, and a value that was written but came back different is
// unverified. Settings without a command here, such as the polling rate, are notSupported with no
// fault set.
TEST(RazerBluetoothMouseLighting, RewriteRefusals) {
    const auto wheelBrightness = BluetoothCommand::brightness(LightingZone::wheel).key;
    struct Case {
        const char* name;
        Stored setting;
        RazerBluetoothEmulator::Faults faults;
        PeripheralError error;
    };
    // A second brightness byte other than zero would be lost by writing the first alone, so 80 01
    // is refused. The idle case shows that writing back can itself change a device: it holds 300,
    // is sent 300 and stores 600.
    const Case cases[] = {
        {"brightness with a non-zero tail",
         Stored::brightness,
         {.replies = {{wheelBrightness, Bytes{0x80, 0x01}}}},
         PeripheralError::notSupported},
        {"brightness refused",
         Stored::brightness,
         {.rejected = {{wheelBrightness, Rejection{.status = 0x05, .times = 1}}}},
         PeripheralError::notSupported},
        {"idle stored clamped",
         Stored::power(PowerSetting::idle),
         {.idleLimits = ClosedRange{600, 900}},
         PeripheralError::unverified},
        {"idle of another length",
         Stored::power(PowerSetting::idle),
         {.replies = {{BluetoothCommand::idleSeconds().key, Bytes{1}}}},
         PeripheralError::notSupported},
        {"dpi not answered",
         Stored::pointer(PointerSetting::dpi),
         {.rejected = {{BluetoothCommand::dpi().key, Rejection{.status = 0x03}}}},
         PeripheralError::notSupported},
        {"dpi silent",
         Stored::pointer(PointerSetting::dpi),
         {.isSilent = true},
         PeripheralError::timeout},
        {"stages that do not decode",
         Stored::pointer(PointerSetting::stageValues),
         {.replies = {{BluetoothCommand::stages().key, Bytes{1, 6}}}},
         PeripheralError::notSupported},
        {"lift-off", Stored::pointer(PointerSetting::liftOff), {}, PeripheralError::notSupported},
        {"power-off", Stored::power(PowerSetting::powerOff), {}, PeripheralError::notSupported},
        {"polling rate", Stored::rate, {}, PeripheralError::notSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothMouseFixture f;
        // The zones are discovered before the fault is set. A refused brightness would otherwise
        // make the reading drop the wheel, and the refusal that expires after one use would be
        // spent there instead of in the rewrite.
        ASSERT_TRUE(f.mouse->lightingState());
        f.device->setFaults(c.faults);
        EXPECT_EQ(f.mouse->rewrite(c.setting).error(), c.error);
    }

    // An effect the mouse's options cannot show again is not rewritten.
    BluetoothMouseFixture f;
    // The same reactive effect is put on a mouse and a keyboard. The mouse's options have no
    // reactive effect, so writing it back is refused; the keyboard's do, and there the rewrite
    // succeeds.
    setZones(f, {0x01}, {{0x01, Zone{255, stored(LightingEffect::reactive({1, 2, 3}, 2))}}});
    EXPECT_EQ(f.mouse->rewrite(Stored::effect).error(), PeripheralError::notSupported);
    BluetoothMouseFixture keyboard(BluetoothMouseFixture::keyboard());
    setZones(keyboard, {0x00}, {{0x00, Zone{255, stored(LightingEffect::reactive({1, 2, 3}, 2))}}});
    EXPECT_TRUE(keyboard.mouse->rewrite(Stored::effect));
}

// Asked to stop, a rewrite that fails before any write answers cancelled, as a stopped probe then
// has nothing to put back. A zone refused after the zone before it was written answers its
// refusal, so that the probe reads the state again and puts back what changed.
TEST(RazerBluetoothMouseLighting, AStoppedRewriteSaysWhetherAnythingWentOut) {
    // This status is read as notSupported when no stop was requested, so the error alone shows
    // whether the stop took precedence.
    const Rejection unknown{.status = RazerBluetoothEmulator::unknownCommand};
    struct Case {
        const char* name;
        Stored setting;
        RazerBluetoothEmulator::Faults faults;
        PeripheralError error;
        bool isWritten;
    };
    // The first three fail before a write, and cancelled replaces the notSupported that the same
    // failures give without a stop. In the last, the wheel's write has gone out when the logo's is
    // refused. That fault is keyed with brightness 0 although the logo holds 128, as the value is
    // not part of the key.
    const Case cases[] = {
        {"the first zone's brightness with a non-zero tail",
         Stored::brightness,
         {.replies = {{BluetoothCommand::brightness(LightingZone::wheel).key, Bytes{0x80, 0x01}}}},
         PeripheralError::cancelled,
         false},
        {"idle time not answered",
         Stored::power(PowerSetting::idle),
         {.rejected = {{BluetoothCommand::idleSeconds().key, unknown}}},
         PeripheralError::cancelled,
         false},
        {"lift-off",
         Stored::pointer(PointerSetting::liftOff),
         {},
         PeripheralError::cancelled,
         false},
        {"the logo's brightness write refused after the wheel's",
         Stored::brightness,
         {.rejected = {{BluetoothCommand::setBrightness(0, LightingZone::logo).key, unknown}}},
         PeripheralError::notSupported,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothMouseFixture f;
        ASSERT_TRUE(f.mouse->lightingState());
        f.device->setFaults(c.faults);
        (void)f.takeCommands();
        // The stop is already requested when the job begins, so the rewrite runs under it from its
        // first step. The lighting reading above was taken outside the job.
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(f.mouse->rewrite(c.setting).error(), c.error);
        const auto sent = f.takeCommands();
        // The commands of the earlier reading were taken before the rewrite, so a write found here
        // came from the rewrite itself. This ties the error to what happened: cancelled goes with
        // no write, and the refusal with at least one.
        EXPECT_EQ(std::ranges::any_of(
                      sent, [](const BluetoothCommand& command) { return !command.isRead(); }),
                  c.isWritten);
    }
}
