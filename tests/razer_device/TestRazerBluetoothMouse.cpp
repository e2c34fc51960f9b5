/*
 * These tests drive a mouse or keyboard object against an emulated Bluetooth device and check both
 * the values it returns and the requests that reached the device. BluetoothMouseFixture holds the
 * pair: f.mouse is the object under test, and f.device the emulator whose state and faults a test
 * sets. Taking the recorded requests also empties the record, so a test takes them once before the
 * step it measures. Faults are set after the readings that must succeed. One stage test uses a
 * scripted transport instead, as it needs replies that change between two reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stop_token>
#include <string>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/policies/Probing.h"
#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/DPI.h"
#include "tests/razer_device/BluetoothMouseFixture.h"
#include "tests/support/FakeReportTransport.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using Rejection = RazerBluetoothEmulator::Rejection;
using BluetoothFaults = RazerBluetoothEmulator::Faults;

namespace {

// The result is lower case with single spaces, {0x0B, 0x84} giving "0b 84", which is the form the
// report lines use. Text that is still empty marks the first byte, which gets no leading space.
// Four characters hold the longest piece: a space, two digits and the terminator.
std::string hex(ByteView bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02x" : " %02x", b);
        text += digits;
    }
    return text;
}

// These must match the stages the emulated mouse starts with, as a test compares a decoded reading
// with them. Stage 1 is active, so the first DPI reading is 800.
const DPIStages standardStages(1, {{1, 800}, {2, 1600}, {3, 3200}});

}  // namespace

// A link without an exchange gives null from make, not an object whose calls would fail later, so
// callers have to check the result. With an exchange, creation itself must send nothing: the
// request list is still empty when the fixture is ready.
TEST(RazerBluetoothMouse, LinkWithoutExchangeGivesNoObjectAndNothingIsSentAtCreation) {
    auto device = std::make_shared<RazerBluetoothEmulator>();
    EXPECT_EQ(RazerBluetoothMouse::make(RazerBluetoothEmulator::link(device, false)), nullptr);

    BluetoothMouseFixture f;
    // The assertion ends the test here on null, as the lines below dereference the pointer.
    ASSERT_NE(f.mouse, nullptr);
    EXPECT_TRUE(f.device->requests().empty());
    EXPECT_EQ(f.mouse->id(), 0x30);
    EXPECT_EQ(f.mouse->workerSuffix(), ".razer.bluetooth");
    EXPECT_EQ(RazerBluetoothMouse::kinds(),
              (std::set{PeripheralKind::mouse, PeripheralKind::keyboard}));
}

// The name and the recognised flag depend on the product ID alone. 0x068E with 0x00E9 is found in
// the model table; 0x7777 is not, and then identify still succeeds but the flag is false and
// model() is empty. Neither answer needs the device, which the empty request list shows for the
// unknown one.
TEST(RazerBluetoothMouse, IdentityIsTheLinksRecognisedByTheModelTable) {
    BluetoothMouseFixture known;  // Naga V3 Pro over Bluetooth
    auto identity = known.mouse->identify();
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(identity->name, "Naga V3 Pro");
    EXPECT_EQ(identity->product, (ProductID{0x068E, 0x00E9}));

    RazerBluetoothEmulator::Model other;
    other.productID = 0x7777;
    BluetoothMouseFixture unknown(other);
    EXPECT_FALSE(unknown.mouse->identify()->isRecognized);
    EXPECT_EQ(unknown.mouse->model(), std::nullopt);
    EXPECT_TRUE(unknown.device->requests().empty());
}

// The percent comes with the link and costs no request, while the charging state takes one. A
// device that answers the charging request badly therefore loses only that half of the status, and
// one that does not answer at all fails the whole call with a timeout.
TEST(RazerBluetoothMouse, BatteryIsTheLinksPercentWithChargingAskedOfTheDevice) {
    const auto charging = BluetoothCommand::isCharging();
    struct Case {
        const char* name;
        std::optional<int> percent;
        std::uint8_t chargingByte;
        BluetoothFaults faults;
        std::optional<BatteryStatus> expected;
        std::size_t requests;
    };
    // The percent is clamped to 0 through 100, so 104 becomes 100 and -3 becomes 0. Only the byte
    // 1 means charging: 2 reads as false, not as unknown. Unknown is kept for a refusal or an
    // empty reply. Without a percent there is no status to complete, so the charging request is
    // not sent.
    const Case cases[] = {
        {"not charging", 80, 0, {}, BatteryStatus{80, false}, 1},
        {"charging, percent clamped", 104, 1, {}, BatteryStatus{100, true}, 1},
        {"other byte is not charging", -3, 2, {}, BatteryStatus{0, false}, 1},
        {"refused",
         50,
         1,
         {.rejected = {{charging.key, Rejection{.status = 0x05}}}},
         BatteryStatus{50, std::nullopt},
         1},
        {"empty reply",
         50,
         1,
         {.replies = {{charging.key, Bytes{}}}},
         BatteryStatus{50, std::nullopt},
         1},
        {"no percent: no request", std::nullopt, 1, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RazerBluetoothEmulator::Model model;
        model.batteryPercent = c.percent;
        BluetoothMouseFixture f(model);
        // The state is fetched, changed in one field and set again, so that the other fields keep
        // the values the model gave them.
        auto state = f.device->state();
        state.charging = c.chargingByte;
        f.device->setState(state);
        f.device->setFaults(c.faults);
        auto battery = f.mouse->battery();
        // Two layers are checked: the call must succeed even when the link has no percent, and the
        // value inside may then be empty.
        ASSERT_TRUE(battery);
        EXPECT_EQ(*battery, c.expected);
        EXPECT_EQ(f.device->requests().size(), c.requests);
    }

    // A reply that cannot be read is also kept as a note among the readings. The note ends after
    // "unparsed" because the reply had no bytes; otherwise they follow a bar.
    BluetoothMouseFixture f;
    f.device->setFaults({.replies = {{charging.key, Bytes{}}}});
    ASSERT_TRUE(f.mouse->battery());
    EXPECT_EQ(f.mouse->readings().lines(),
              std::vector<std::string>{"note 05 85 00 01 -> unparsed"});
    f.device->setFaults({.isSilent = true});
    EXPECT_EQ(f.mouse->battery().error(), PeripheralError::timeout);
}

// The first five lines describe the link, and the rest pair a request's four key bytes with its
// raw reply. The zone list 01 04 decides which brightness and effect pairs follow, one pair per
// zone in that order. Two-byte values have the low byte first: 20 03 is 0x0320, or 800 DPI, and 2c
// 01 is 0x012C, or 300 seconds.
TEST(RazerBluetoothMouse, ReportOfAMouse) {
    BluetoothMouseFixture f;
    const auto state = f.device->state();
    EXPECT_EQ(f.mouse->report(),
              (std::vector<std::string>{
                  "service 180A",
                  "service 180F",
                  "service 1812",
                  "service 52401523-F97C-7F90-0E7F-6C6F4E36DB1C",
                  "vendor service linked",
                  "razer ble zones 10 80 00 01 -> 01 04",
                  "razer ble brightness 10 85 01 01 -> ff",
                  "razer ble effect 10 83 00 01 -> 03 00 00 00 00 00 00 00 00 00",
                  "razer ble brightness 10 85 01 04 -> 80",
                  "razer ble effect 10 83 00 04 -> 01 00 00 01 00 ff 00 00 00 00",
                  "razer ble stages 0b 84 01 00 -> " + hex(state.stages),
                  "razer ble dpi 0b 81 01 00 -> 20 03 20 03 07 01",
                  "razer ble idle 05 84 00 00 -> 2c 01",
                  "razer ble charging 05 85 00 01 -> 00",
                  "razer ble buttons 08 80 01 00 -> 01 02 03 04 05",
              }));
    // The report notes nothing.
    f.device->setFaults({.isSilent = true});
    (void)f.mouse->report();
    EXPECT_TRUE(f.mouse->readings().lines().empty());
}

// A failed request costs its own line no more than its value: the error name stands where the
// bytes would be, and the report goes on. Without a zone list the four brightness and effect lines
// drop out, so the usual 15 lines become 11 and the stages move up to index 6.
TEST(RazerBluetoothMouse, ReportWhenTheZoneListTimesOutOrAKeyboardAnswers) {
    BluetoothMouseFixture f;
    f.device->setFaults(
        {.rejected = {{BluetoothCommand::idleSeconds().key, Rejection{.status = 0x05}}},
         .silent = {BluetoothCommand::zones().key}});
    const auto lines = f.mouse->report();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "razer ble zones 10 80 00 01 -> timeout");
    EXPECT_EQ(lines[6].rfind("razer ble stages ", 0), 0u);
    EXPECT_EQ(lines[8], "razer ble idle 05 84 00 00 -> notSupported");

    // The keyboard lists zone 00, so one pair is asked for it, and the stages, DPI and buttons are
    // not asked at all. Its brightness c8 is 200.
    BluetoothMouseFixture keyboard(BluetoothMouseFixture::keyboard());
    EXPECT_EQ(keyboard.mouse->report(),
              (std::vector<std::string>{
                  "service 180A",
                  "service 180F",
                  "service 1812",
                  "service 52401523-F97C-7F90-0E7F-6C6F4E36DB1C",
                  "vendor service linked",
                  "razer ble zones 10 80 00 01 -> 00",
                  "razer ble brightness 10 85 01 00 -> c8",
                  "razer ble effect 10 83 00 00 -> 04 01 28 00 00 00 00 00 00 00",
                  "razer ble idle 05 84 00 00 -> 2c 01",
                  "razer ble charging 05 85 00 01 -> 00",
              }));
}

// The device reports both axes, 20 03 20 03, and equal ones collapse into dpi 800 with an empty
// vertical. The table supplies the range up to 30000, which is what makes the DPI and the stage
// values editable. The stages are read before the DPI, and as the DPI matches the active stage,
// two requests are enough.
TEST(RazerBluetoothMouse, PointerSettingsOfAKnownMouse) {
    BluetoothMouseFixture f;
    auto settings = f.mouse->pointerSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->dpi, 800);
    EXPECT_EQ(settings->vertical, std::nullopt);
    EXPECT_TRUE(settings->hasIndependentAxes);
    EXPECT_EQ(settings->stages, standardStages);
    EXPECT_EQ(settings->stageCount, (ClosedRange{1, 5}));
    EXPECT_EQ(settings->stageSlots, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(settings->range, DPI::range(30000));
    const std::set editable{PointerSetting::dpi, PointerSetting::stageValues,
                            PointerSetting::activeStage};
    EXPECT_EQ(settings->editable, editable);
    // The reading is kept, so pointer() and editable() answer from it without asking the device
    // again; the two requests checked below cover all three calls.
    EXPECT_EQ(f.mouse->pointer(), settings.value());
    EXPECT_EQ(f.mouse->editable(), editable);
    EXPECT_EQ(f.takeCommands(), (std::vector{BluetoothCommand::stages(), BluetoothCommand::dpi()}));
}

// Missing knowledge narrows the settings instead of failing the call. Without a model the values
// are still read but hardly editable, and replies that do not decode leave their fields empty.
// Silence is different: it fails the reading.
TEST(RazerBluetoothMouse, PointerSettingsWithoutModelOrWithRepliesThatDoNotDecode) {
    RazerBluetoothEmulator::Model unknown;
    unknown.productID = 0x7777;
    BluetoothMouseFixture f(unknown);
    auto state = f.device->state();
    state.dpi = {0x40, 0x06, 0x20, 0x03, 0x00, 0x00};  // 1600 across, 800 up
    f.device->setState(state);
    auto settings = f.mouse->pointerSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->dpi, 1600);
    EXPECT_EQ(settings->vertical, 800);
    // No table range: only the active stage may change.
    EXPECT_EQ(settings->range, std::nullopt);
    EXPECT_EQ(settings->editable, std::set{PointerSetting::activeStage});

    // The stage reply announces no stages and the DPI reply has three bytes where the usual one
    // has six. Both are noted with their bytes, in the order they were asked. Notes write the key
    // in upper case, 0B, where the report writes 0b.
    BluetoothMouseFixture garbled;
    garbled.device->setFaults({.replies = {{BluetoothCommand::stages().key, Bytes{1, 0}},
                                           {BluetoothCommand::dpi().key, Bytes{1, 2, 3}}}});
    settings = garbled.mouse->pointerSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->stages, std::nullopt);
    EXPECT_EQ(settings->stageCount, std::nullopt);
    EXPECT_EQ(settings->stageSlots, std::nullopt);
    EXPECT_EQ(settings->dpi, std::nullopt);
    EXPECT_TRUE(settings->editable.empty());
    EXPECT_EQ(garbled.mouse->readings().lines(),
              (std::vector<std::string>{"note 0B 84 01 00 -> unparsed | 01 00",
                                        "note 0B 81 01 00 -> unparsed | 01 02 03"}));

    // After a timeout pointer() stays empty, so a later write cannot take a failed reading for a
    // known state.
    BluetoothMouseFixture silent;
    silent.device->setFaults({.isSilent = true});
    EXPECT_EQ(silent.mouse->pointerSettings().error(), PeripheralError::timeout);
    EXPECT_EQ(silent.mouse->pointer(), std::nullopt);
}

// The kind alone decides these refusals, which is why the request list must still be empty after
// five calls. The input layout is the exception in form: it succeeds with no value, as having none
// is an answer and not an error.
TEST(RazerBluetoothMouse, KeyboardHasNoPointerAndNoInputLayout) {
    BluetoothMouseFixture f(BluetoothMouseFixture::keyboard());
    EXPECT_EQ(f.mouse->pointerSettings().error(), PeripheralError::notSupported);
    EXPECT_EQ(f.mouse->setDPI(800, std::nullopt).error(), PeripheralError::notSupported);
    EXPECT_EQ(f.mouse->setDPIStages(standardStages).error(), PeripheralError::notSupported);
    EXPECT_EQ(f.mouse->inputLayout().value(), std::nullopt);
    EXPECT_EQ(f.mouse->rewrite(Stored::pointer(PointerSetting::dpi)).error(),
              PeripheralError::notSupported);
    EXPECT_TRUE(f.device->requests().empty());

    // A mouse does have a layout, but one marked inaccessible, and asking for a table of it is not
    // supported. Lift-off is refused as an invalid value, while the hold stage and the power
    // switch are refused as not supported, so callers that tell the errors apart must expect both.
    BluetoothMouseFixture mouse;
    EXPECT_EQ(mouse.mouse->inputLayout().value(), InputLayout::inaccessible());
    EXPECT_EQ(mouse.mouse->inputTable(1).error(), PeripheralError::notSupported);
    EXPECT_EQ(mouse.mouse->setLiftOff(1).error(), PeripheralError::invalidValue);
    EXPECT_EQ(mouse.mouse->setHoldStage(HoldStage(800, true)).error(),
              PeripheralError::notSupported);
    EXPECT_EQ(mouse.mouse->setPower(PowerSwitch{}, true).error(), PeripheralError::notSupported);
}

TEST(RazerBluetoothMouse, SetDPIChecksWritesAndReadsBack) {
    BluetoothMouseFixture f;
    ASSERT_TRUE(f.mouse->pointerSettings());
    // This drops the requests of the reading, so that the next check sees only what setDPI sends.
    f.takeRequests();

    // Off the 50 grid, and beyond the model's range: refused before anything is sent.
    EXPECT_EQ(f.mouse->setDPI(12345, std::nullopt).error(), PeripheralError::invalidValue);
    EXPECT_EQ(f.mouse->setDPI(800, 45000).error(), PeripheralError::invalidValue);
    EXPECT_TRUE(f.takeRequests().empty());

    // The write is framed by two reads. The first fetches the six bytes the device holds, because
    // the last two, 07 01, are not part of the DPI and have to go back unchanged; the second
    // confirms the value. Equal axes are still written twice.
    ASSERT_TRUE(f.mouse->setDPI(800, 800));
    const auto written = BluetoothCommand::setDPI(800, 800, Bytes{0, 0, 0, 0, 0x07, 0x01});
    EXPECT_EQ(f.takeCommands(),
              (std::vector{BluetoothCommand::dpi(), *written, BluetoothCommand::dpi()}));

    // 1600 is 0x0640 and 1200 is 0x04B0, so the device must hold 40 06 and then B0 04, with 07 01
    // still behind them.
    ASSERT_TRUE(f.mouse->setDPI(1600, 1200));
    EXPECT_EQ(f.device->state().dpi, (Bytes{0x40, 0x06, 0xB0, 0x04, 0x07, 0x01}));

    // The device accepts the write but stores 1000 for 1500. The acknowledgement alone would look
    // like success, so the value read back decides.
    f.device->setFaults({.maximumDPI = 1000});
    EXPECT_EQ(f.mouse->setDPI(1500, std::nullopt).error(), PeripheralError::unverified);
    // A lost write leaves the old DPI in place, which the read back shows. The key taken from the
    // 800 write also matches this one for 2000, as the key names the command and not the value.
    f.device->setFaults({.lost = {written->key}});
    EXPECT_EQ(f.mouse->setDPI(2000, std::nullopt).error(), PeripheralError::unverified);
    // Two bytes cannot hold both axes and the tail. This is an invalid response and not an
    // unverified write, so callers can tell an unreadable DPI from one that did not take.
    f.device->setFaults({.replies = {{BluetoothCommand::dpi().key, Bytes{0x20, 0x03}}}});
    EXPECT_EQ(f.mouse->setDPI(2000, std::nullopt).error(), PeripheralError::invalidResponse);
}

// A first setDPI takes the pointer reading itself, which is why pointer() has a value afterwards.
// The DPI must be readable, as its last two bytes are needed for the write: when that read is
// refused, the refusal is returned.
TEST(RazerBluetoothMouse, SetDPIReadsTheSettingsFirstAndNeedsAReadDPI) {
    BluetoothMouseFixture f;
    ASSERT_TRUE(f.mouse->setDPI(1600, std::nullopt));
    EXPECT_TRUE(f.mouse->pointer().has_value());

    BluetoothMouseFixture refused;
    refused.device->setFaults(
        {.rejected = {{BluetoothCommand::dpi().key, Rejection{.status = 0x05}}}});
    EXPECT_EQ(refused.mouse->setDPI(1600, std::nullopt).error(), PeripheralError::notSupported);
}

// The payload is two leading bytes, five records of seven bytes and one byte at index 37. A
// record's first five bytes carry the stage, and its last two are to be kept, so record i keeps
// the bytes at 2 + 7i + 5 and 2 + 7i + 6; for the third record these are 21 and 22.
TEST(RazerBluetoothMouse, SetDPIStagesKeepsTheBytesItDoesNotInterpret) {
    BluetoothMouseFixture f;
    const Bytes before = f.device->state().stages;
    const DPIStages next(3, {{1, 400}, {3, 6400, 3200}});
    ASSERT_TRUE(f.mouse->setDPIStages(next));
    const Bytes after = f.device->state().stages;
    EXPECT_EQ(BluetoothPayload::stages(after), next);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(after[2 + 7 * i + 5], before[2 + 7 * i + 5]);
        EXPECT_EQ(after[2 + 7 * i + 6], before[2 + 7 * i + 6]);
    }
    EXPECT_EQ(after[37], before[37]);
    // The third record lies beyond the count and keeps what it held.
    EXPECT_TRUE(std::equal(after.begin() + 16, after.begin() + 21, before.begin() + 16));

    struct Case {
        const char* name;
        DPIStages stages;
        BluetoothFaults faults;
        PeripheralError error;
    };
    // The first three are refused for the stages themselves: the active id 9 is missing, six
    // stages exceed the five records, and a colour has no place in a record. The last two are
    // accepted and written, and fail when read back: 5000 comes back as 4000, or the old stages
    // come back. The lost key is the stage read's 0B 84 01 00 with the high bit of its second byte
    // cleared.
    const Case cases[] = {
        {"active id not among the stages",
         DPIStages(9, {{1, 800}}),
         {},
         PeripheralError::invalidValue},
        {"six stages",
         DPIStages(1, {{1, 800}, {2, 900}, {3, 1000}, {4, 1100}, {5, 1200}, {6, 1300}}),
         {},
         PeripheralError::invalidValue},
        {"a stage colour",
         DPIStages(1, {{1, 800, std::nullopt, RGB{1, 2, 3}}}),
         {},
         PeripheralError::invalidValue},
        {"stored clamped",
         DPIStages(1, {{1, 800}, {2, 5000}}),
         {.maximumDPI = 4000},
         PeripheralError::unverified},
        {"not stored",
         DPIStages(1, {{1, 800}}),
         {.lost = {{0x0B, 0x04, 0x01, 0x00}}},
         PeripheralError::unverified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BluetoothMouseFixture g;
        ASSERT_TRUE(g.mouse->pointerSettings());
        g.device->setFaults(c.faults);
        EXPECT_EQ(g.mouse->setDPIStages(c.stages).error(), c.error);
    }
}

// Like a mouse, the device runs at the active stage's DPI: after every stage change or choice
// the DPI read is that stage's.
TEST(RazerBluetoothMouse, TheDPIIsTheActiveStagesAfterEveryStageOperation) {
    // One fixture serves all steps, so each step starts from the stages the one before it left,
    // and the order of the table matters.
    BluetoothMouseFixture f;
    struct Step {
        const char* what;
        std::optional<DPIStages> stages;
        int dpi;
    };
    const Step steps[] = {
        {"as found", std::nullopt, 800},
        {"stage 2 changed", DPIStages(1, {{1, 800}, {2, 900}, {3, 3200}}), 800},
        {"stage 3 chosen", DPIStages(3, {{1, 800}, {2, 900}, {3, 3200}}), 3200},
        {"the active stage changed", DPIStages(3, {{1, 800}, {2, 900}, {3, 2400, 1200}}), 2400},
        {"stage 2 dropped, stage 1 chosen", DPIStages(1, {{1, 800}, {3, 2400}}), 800},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.stages) {
            ASSERT_TRUE(f.mouse->setDPIStages(*step.stages));
        }
        const auto settings = f.mouse->pointerSettings();
        ASSERT_TRUE(settings && settings->stages);
        const auto& stages = settings->stages->stages;
        // The active stage is looked up by id, not by position: in the last step stage 3 is the
        // second in the list.
        const auto active = std::ranges::find_if(stages, [&](const DPIStages::Stage& stage) {
            return stage.id == settings->stages->activeID;
        });
        ASSERT_NE(active, stages.end());
        EXPECT_EQ(settings->dpi, step.dpi);
        EXPECT_EQ(active->dpi, step.dpi);
        // The fourth step gives the active stage a vertical of 1200, so this also checks that the
        // second axis follows the stage.
        EXPECT_EQ(settings->vertical, active->vertical);
    }
}

// Firmware that answers the DPI read as an unknown command (or with a reply that does not decode)
// still runs the active stage's DPI after a stages write, which no reading would then show: the
// stages are not written and neither stage setting is probed. Probing used to write them back,
// leaving the mouse at its 800 DPI stage (from 1200), with no notice and nothing locked.
TEST(RazerBluetoothMouse, StagesAreNotRewrittenWhileTheDPICannotBeRead) {
    RazerBluetoothEmulator::Model refusing;
    refusing.readsDPI = false;
    const BluetoothFaults undecodable{.replies = {{BluetoothCommand::dpi().key, Bytes{0xB0}}}};
    // False takes the model that refuses the DPI read, and true takes the standard model with a
    // DPI reply of the single byte B0. Both stage settings are tried with both, as they are
    // written by the same command.
    for (const bool decodes : {false, true}) {
        for (const Stored& key : {Stored::pointer(PointerSetting::stageValues),
                                  Stored::pointer(PointerSetting::activeStage)}) {
            SCOPED_TRACE(std::string(decodes ? "an undecodable reply, " : "refused, ") +
                         key.name());
            BluetoothMouseFixture f(decodes ? RazerBluetoothEmulator::Model{} : refusing);
            auto state = f.device->state();
            state.dpi = {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01};  // 1200 off the 800 stage
            f.device->setState(state);
            if (decodes) f.device->setFaults(undecodable);
            // Unprobed is the outcome wanted here. Comparing the state alone would miss a write
            // that was put back later, so the commands are checked as well: reads are allowed,
            // writes are not.
            EXPECT_EQ(probe(*f.mouse, key), Probe::Outcome::unprobed);
            for (const BluetoothCommand& sent : f.takeCommands())
                EXPECT_TRUE(sent.isRead()) << hex(sent.key);
            EXPECT_EQ(f.device->state(), state);

            // Asked to stop, the refusal says that nothing was sent.
            std::stop_source stop;
            stop.request_stop();
            const JobCancellation job(stop.get_token());
            EXPECT_EQ(f.mouse->rewrite(key), fail(PeripheralError::cancelled));
            for (const BluetoothCommand& sent : f.takeCommands())
                EXPECT_TRUE(sent.isRead()) << hex(sent.key);
        }
    }

    // The DPI read answered: the stages are written back, the DPI seen to move to the stage's
    // 800 and put back at 1200, a side effect.
    BluetoothMouseFixture f;
    auto state = f.device->state();
    state.dpi = {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01};
    f.device->setState(state);
    // The stage values come back unchanged, but the write moved the DPI from 1200 to 800, and that
    // is what makes the outcome a side effect. The state comparison below holds only because the
    // probe restored the DPI.
    EXPECT_EQ(probe(*f.mouse, Stored::pointer(PointerSetting::stageValues)),
              Probe::Outcome::sideEffect);
    EXPECT_EQ(f.device->state(), state);
}

// Idle time is limited to six listed values, not a range, and 45 is none of them. A write is a
// single command followed by a read back, with no read before it, as there are no other bytes to
// keep.
TEST(RazerBluetoothMouse, IdleTime) {
    BluetoothMouseFixture f;
    auto power = f.mouse->powerState();
    ASSERT_TRUE(power);
    EXPECT_EQ(power->settings.at(PowerSetting::idle),
              Adjustable(300, {60, 120, 180, 300, 600, 900}, Adjustable::Unit::seconds));

    EXPECT_EQ(f.mouse->setPower(PowerSetting::idle, 45).error(), PeripheralError::invalidValue);
    EXPECT_EQ(f.mouse->setPower(PowerSetting::lowBattery, 300).error(),
              PeripheralError::invalidValue);
    f.takeRequests();
    ASSERT_TRUE(f.mouse->setPower(PowerSetting::idle, 900));
    EXPECT_EQ(f.takeCommands(), (std::vector{*BluetoothCommand::setIdleSeconds(900),
                                             BluetoothCommand::idleSeconds()}));
    EXPECT_EQ(f.device->state().idleSeconds, 900);

    // The device raises 300 to its lower limit of 600 and stores that. The call reports unverified
    // although the device did change, so an error here does not mean that the old value is still
    // set.
    f.device->setFaults({.idleLimits = ClosedRange{600, 900}});
    EXPECT_EQ(f.mouse->setPower(PowerSetting::idle, 300).error(), PeripheralError::unverified);
    EXPECT_EQ(f.device->state().idleSeconds, 600);

    // No idle reading: no settings; a reply of another length is noted.
    f.device->setFaults({.replies = {{BluetoothCommand::idleSeconds().key, Bytes{1, 2, 3}}}});
    EXPECT_EQ(f.mouse->powerState().value(), PowerState{});
    EXPECT_EQ(f.mouse->readings().lines(),
              std::vector<std::string>{"note 05 84 00 00 -> unparsed | 01 02 03"});
    // A refused read gives empty settings, as an unreadable one does. A write can then not be
    // confirmed: 600 is what the device already holds, and the result is still unverified.
    f.device->setFaults(
        {.rejected = {{BluetoothCommand::idleSeconds().key, Rejection{.status = 0x03}}}});
    EXPECT_EQ(f.mouse->powerState().value(), PowerState{});
    EXPECT_EQ(f.mouse->setPower(PowerSetting::idle, 600).error(), PeripheralError::unverified);
}

TEST(RazerBluetoothMouse, TwoStageReadsThatDisagreeAreAnInvalidResponse) {
    // A device whose stage list changes between two reads (its DPI button was pressed).
    auto transport = std::make_shared<FakeReportTransport>();
    auto standard = RazerBluetoothEmulator::State::standard(PeripheralKind::mouse);
    int stageReads = 0;
    // The responder uses standard and stageReads by reference, so both must live as long as the
    // mouse can still send. It answers writes of exactly the header's length, picks the payload by
    // bytes 4 and 5, and leaves other writes without a reply.
    transport->respond([&](ByteView written) {
        std::vector<FakeReportTransport::Arrival> reply;
        if (written.size() != BluetoothCommand::headerLength) return reply;
        Bytes payload;
        if (written[4] == 0x0B && written[5] == 0x84) {
            payload = standard.stages;
            // Odd reads show stage 2 as active and even reads stage 3, so two reads in a row
            // differ wherever the count stands.
            payload[0] = ++stageReads % 2 == 1 ? 2 : 3;
        } else if (written[4] == 0x0B && written[5] == 0x81) {
            payload = standard.dpi;
        }
        // The reply header repeats the request's first byte, gives the payload length and ends in
        // the status 02. A command without a payload gets this header alone, with length 0.
        reply.push_back(
            {Bytes{written[0], static_cast<std::uint8_t>(payload.size()), 0, 0, 0, 0, 0, 0x02}});
        // The payload follows in pieces of at most 20 bytes; 38 bytes would arrive as 20 and 18.
        // std::min keeps the last piece from running past the end.
        for (std::size_t at = 0; at < payload.size(); at += 20)
            reply.push_back({Bytes(
                payload.begin() + static_cast<std::ptrdiff_t>(at),
                payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), at + 20)))});
        return reply;
    });
    BluetoothLink link;
    link.identity.kind = PeripheralKind::mouse;
    link.identity.isRecognized = false;  // an identity built by hand sets every field
    link.identity.product = ProductID{0x068E, 0x00E9};
    link.exchange = transport;
    auto mouse = RazerBluetoothMouse::make(link, transport->clock());
    ASSERT_TRUE(mouse->pointerSettings());
    // The reading itself reads the stages again, as its DPI is off their active stage.
    const int readBefore = stageReads;
    EXPECT_EQ(mouse->setDPIStages(DPIStages(1, {{1, 800}, {2, 1600}})).error(),
              PeripheralError::invalidResponse);
    // The difference leaves out the reads made by pointerSettings and shows that setDPIStages gave
    // up after its second read instead of trying until two agree.
    EXPECT_EQ(stageReads - readBefore, 2);
}
