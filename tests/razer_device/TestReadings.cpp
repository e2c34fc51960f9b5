// Identity, battery and setting readings on several emulated models.
#include <gtest/gtest.h>

#include "razer_device/TableRange.h"
#include "razer_protocol/DPI.h"
#include "tests/razer_device/ChannelFixtures.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/PressingTransport.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using testing::Poll;
using testing::ScriptedChannel;
using testing::without;
using Model = RazerEmulator::Model;

// A known model fills in the whole identity. Without a product id the reading still succeeds, but
// connection, product and unit stay empty, so callers must handle an identity that has a name and
// no unit.
TEST(Readings, IdentifyTellsWhoTheDeviceIs) {
    EmulatedChannel wired(Model::nagaV3ProWired());
    const auto identity = wired.channel.identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Naga V3 Pro");
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_EQ(identity->firmware, "1.05");
    EXPECT_EQ(identity->serialNumber, "PM2313H12345678");
    EXPECT_EQ(identity->kind, PeripheralKind::mouse);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x1532, 0x00E7}));
    // The unit key joins vendor id, product id and serial number, so two mice of the same model
    // get different keys as long as both give a serial.
    EXPECT_EQ(identity->unit, UnitKey(0x1532, 0x00E7, "PM2313H12345678"));

    EmulatedChannel receiver(Model::nagaV3ProReceiver());
    EXPECT_EQ(receiver.channel.identify()->connection, Connection::wireless);

    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    EXPECT_EQ(keyboard.channel.identify()->kind, PeripheralKind::keyboard);

    EmulatedChannel unknown(Model::withoutProductID());
    const auto anonymous = unknown.channel.identify();
    ASSERT_TRUE(anonymous.has_value());
    EXPECT_EQ(anonymous->connection, std::nullopt);
    EXPECT_FALSE(anonymous->isRecognized);
    EXPECT_EQ(anonymous->product, std::nullopt);
    EXPECT_EQ(anonymous->unit, std::nullopt);
}

// The same sleep fault runs on three models because the error depends on the route: behind a
// receiver, or where no product id settles the route, silence is read as sleep. On a cable it
// stays a timeout.
TEST(Readings, ASleepingDeviceBehindAReceiverIsAsleep) {
    struct Case {
        std::string name;
        Model model;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        {"through the receiver", Model::nagaV3ProReceiver(), PeripheralError::asleep},
        {"without product id", Model::withoutProductID(), PeripheralError::asleep},
        {"on its cable", Model::nagaV3ProWired(), PeripheralError::timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        device.device->setFaults({.isAsleep = true});
        EXPECT_EQ(device.channel.identify().error(), c.error);
        // This holds for the wired mouse too: the mark records that the device did not answer,
        // whichever error identify() chose for it.
        EXPECT_TRUE(device.channel.isUnanswered());
        // Woken, it answers again.
        device.device->setFaults({});
        EXPECT_TRUE(device.channel.identify().has_value());
    }

    // A timeout whose last matching reply was not 0x04 stays a timeout.
    ScriptedChannel relayed(
        [](const Report& request) {
            // The script answers by transaction id: 0x3F gets six 0x01 replies, other ids a single
            // 0x04. One identification can therefore meet both statuses, and a 0x04 seen along the
            // way must not be enough to call the device asleep.
            return request.transactionID == 0x3F ? testing::repeated(Poll::with(0x01), 6)
                                                 : std::vector{Poll::with(0x04)};
        },
        std::nullopt);
    EXPECT_EQ(relayed.channel.identify().error(), PeripheralError::timeout);
    // Replies did arrive here, so unlike the sleeping devices above this one is not marked
    // unanswered although the error is a timeout.
    EXPECT_FALSE(relayed.channel.isUnanswered());
}

// A serial the device does not offer leaves the field empty. One that arrives malformed, or a
// request that keeps failing, fails the whole identification, because taking it for missing would
// give the device a different unit key.
TEST(Readings, IdentifyToleratesOnlyAMissingSerial) {
    EmulatedChannel unsupported(without(Model::nagaV3ProWired(), {{0x00, 0x82}}));
    const auto identity = unsupported.channel.identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->serialNumber, std::nullopt);
    ASSERT_TRUE(identity->unit.has_value());
    // With no serial the key rests on the product alone, so two devices of one model would have
    // the same key. isShared() tells callers that it does not single out one device.
    EXPECT_TRUE(identity->unit->isShared());

    auto emptySerial = Model::nagaV3ProWired();
    emptySerial.serial = "";
    EmulatedChannel empty(emptySerial);
    EXPECT_EQ(empty.channel.identify()->serialNumber, std::nullopt);

    auto unreadable = Model::nagaV3ProWired();
    // The byte 0x01 is a control character, not printable text, so the reply counts as invalid and
    // is not shortened to "PM".
    unreadable.serial = "PM\x01";
    EmulatedChannel refused(unreadable);
    EXPECT_EQ(refused.channel.identify().error(), PeripheralError::invalidResponse);

    EmulatedChannel busy(Model::nagaV3ProWired());
    // The serial request, 0x00 0x82, is answered with status 0x01 each time. Busy says nothing
    // about whether a serial exists, so the error is passed on.
    busy.device->setFaults(
        {.answers = {{RazerEmulator::CommandID{0x00, 0x82}, {0x01, RazerEmulator::always}}}});
    EXPECT_EQ(busy.channel.identify().error(), PeripheralError::busy);
}

// The brand goes only when it is the first word, in upper or lower case, and a space follows:
// "razer Huntsman" becomes "Huntsman", while "RazerNaga" and "Naga Razer" stay whole.
TEST(Readings, TheBrandIsDroppedFromTheFrontOfTheName) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Razer Naga V3 Pro", "Naga V3 Pro"}, {"RAZER Naga V3 Pro", "Naga V3 Pro"},
        {"razer Huntsman", "Huntsman"},       {"RazerNaga", "RazerNaga"},
        {"Naga Razer", "Naga Razer"},
    };
    for (const auto& [name, shown] : cases) {
        EmulatedChannel device(Model::nagaV3ProWired(), std::nullopt, name);
        EXPECT_EQ(device.channel.identify()->name, shown) << name;
    }
}

TEST(Readings, BatteryReadsPercentAndChargingWhereOffered) {
    auto charging = Model::nagaV3ProReceiver();
    // 0x80 is 128, about half of the 255 a byte can hold, and is read as 50 percent.
    charging.batteryLevel = 0x80;
    charging.isCharging = true;
    EmulatedChannel receiver(charging);
    EXPECT_EQ(receiver.channel.battery().value(), BatteryStatus(50, true));

    EmulatedChannel noCharging(without(Model::nagaV3ProWired(), {{0x07, 0x84}}));
    // An unsupported charging request leaves the level usable. The charging state is then unknown,
    // which is kept apart from a plain "not charging".
    EXPECT_EQ(noCharging.channel.battery().value(), BatteryStatus(80, std::nullopt));

    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    // A device without a battery is a successful reading with nothing in it, not an error. The
    // charging request is then not sent at all.
    EXPECT_EQ(keyboard.channel.battery().value(), std::nullopt);
    EXPECT_EQ(keyboard.requestsOf(0x07, 0x84), 0);
}

TEST(Readings, KeyboardsAreDetectedByTheirKeys) {
    // A mouse answers the button ids, and nothing more is asked.
    EmulatedChannel mouse(Model::withoutProductID());
    EXPECT_EQ(mouse.channel.detectKeyboard(), false);
    EXPECT_EQ(mouse.requestsOf(0x00, 0x86), 0);

    // A keyboard the table does not know answers the layout and a keystroke for key 31.
    EmulatedChannel keyboard(Model::highFrequencyKeyboard(), std::optional<int>());
    // Without a product id there is no model to go by, so the channel does not count as a keyboard
    // until detectKeyboard() has asked the device.
    EXPECT_FALSE(keyboard.channel.isKeyboard());
    EXPECT_EQ(keyboard.channel.detectKeyboard(), true);
    EXPECT_EQ(keyboard.requestsOf(0x02, 0x8D), 1);
    EXPECT_EQ(keyboard.channel.detectKeyboard(), true);
    EXPECT_EQ(keyboard.requestsOf(0x02, 0x8D), 1);  // it stays a keyboard without asking

    // Neither button ids nor layout: not a keyboard.
    EmulatedChannel neither(without(Model::withoutProductID(), {{0x02, 0x84}}));
    EXPECT_EQ(neither.channel.detectKeyboard(), false);

    // A keyboard model is one from the start.
    EmulatedChannel known(Model::highFrequencyKeyboard());
    EXPECT_TRUE(known.channel.isKeyboard());
}

// The code cannot be split by size: 0x81 is ANSI like 0x01, though it is larger than the ISO codes
// 0x02 and 0x07.
TEST(Readings, TheLayoutCodeTellsISOFromANSI) {
    const std::vector<std::pair<std::uint8_t, bool>> cases{
        {0x01, false}, {0x81, false}, {0x02, true}, {0x07, true}};
    for (const auto& [code, isISO] : cases) {
        auto model = Model::highFrequencyKeyboard();
        model.layout = code;
        EmulatedChannel keyboard(model);
        // The cast prints the code as a number if the check fails; a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(keyboard.channel.isISOKeyboard(), isISO) << int(code);
    }
    EmulatedChannel mouse(Model::nagaV3ProWired());
    // A mouse gives a plain false here, so callers need not check the kind of device first.
    EXPECT_EQ(mouse.channel.isISOKeyboard(), false);
}

// The classic rate request, 0x00 0x85, comes first, and the high-frequency one, 0x00 0xC0, is sent
// only where the classic one is not supported. The family that answered is kept as pollingKind().
TEST(Readings, TheRateComesFromTheFamilyTheDeviceAnswers) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    const auto classic = mouse.channel.rateState();
    ASSERT_TRUE(classic.has_value() && classic->has_value());
    EXPECT_EQ((*classic)->polling.hertz, 1000);
    EXPECT_TRUE((*classic)->isEditable);
    EXPECT_EQ(mouse.channel.pollingKind(), PollingKind::classic);
    EXPECT_EQ(mouse.requestsOf(0x00, 0xC0), 0);

    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    const auto fast = keyboard.channel.rateState();
    ASSERT_TRUE(fast.has_value() && fast->has_value());
    EXPECT_EQ((*fast)->polling.hertz, 8000);
    EXPECT_EQ(keyboard.channel.pollingKind(), PollingKind::highFrequency);

    EmulatedChannel neither(without(Model::nagaV3ProWired(), {{0x00, 0x85}}));
    // Where neither family is supported the reading succeeds without a rate, and no polling kind
    // is noted.
    EXPECT_EQ(neither.channel.rateState().value(), std::nullopt);
    EXPECT_EQ(neither.channel.pollingKind(), std::nullopt);

    EmulatedChannel failing(Model::nagaV3ProWired());
    failing.device->setFaults(
        {.answers = {{RazerEmulator::CommandID{0x00, 0x85}, {0x04, RazerEmulator::always}}}});
    EXPECT_EQ(failing.channel.rateState().error(), PeripheralError::timeout);
    // A timeout does not show that the classic family is missing, so the channel must not go on to
    // the other one and settle on the wrong kind.
    EXPECT_EQ(failing.requestsOf(0x00, 0xC0), 0);
}

TEST(Readings, PointerSettingsFollowTheActiveProfile) {
    auto model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 3};
    // Profile 3 is active while profile 1 is stored too, so a reading that fell back to the first
    // profile would fail the checks on stages and store below.
    model.activeProfile = 3;
    model.verticalDPI = 800;
    EmulatedChannel mouse(model);
    const auto settings = mouse.channel.pointerSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->dpi, 1600);
    EXPECT_EQ(settings->vertical, 800);
    EXPECT_TRUE(settings->hasIndependentAxes);
    ASSERT_TRUE(settings->stages.has_value());
    EXPECT_EQ(settings->stages->profile, 3);
    EXPECT_EQ(settings->stages->activeID, 3);
    EXPECT_EQ(settings->stages->stages.size(), 4u);
    // Four stages are in use, but the model allows one to five. The free slot 5 is listed as well,
    // so a stage can be added.
    EXPECT_EQ(settings->stageCount, (ClosedRange{1, 5}));
    EXPECT_EQ(settings->stageSlots, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(settings->liftOff.has_value());
    EXPECT_EQ(settings->liftOff->level, 1);
    EXPECT_EQ(settings->range, DPI::range(30000));
    EXPECT_EQ(settings->editable, (std::set{PointerSetting::dpi, PointerSetting::stageValues,
                                            PointerSetting::activeStage, PointerSetting::liftOff}));
    EXPECT_EQ(settings->hold, std::nullopt);
    EXPECT_EQ(mouse.channel.store(), 3);
    // A successful reading is also kept in the channel: pointer(), editable() and store() give its
    // results afterwards.
    EXPECT_EQ(mouse.channel.pointer(), settings.value());
    EXPECT_EQ(mouse.channel.editable(), settings->editable);

    // Equal axes keep no vertical value.
    EmulatedChannel equal(Model::nagaV3ProWired());
    EXPECT_EQ(equal.channel.pointerSettings()->vertical, std::nullopt);
}

// A stage picked on the mouse between its DPI read and its stages read is read whole, as the
// user's: a DPI off the active stage is read once more, and where it moved the stages are read
// again. The reading used to show the DPI the mouse ran off its stages beside the next stage,
// which a probe then took for its own doing and put back. A mouse running a DPI off its stages
// untouched reads as it runs.
TEST(Readings, AStagePickedBetweenTheDPIAndTheStagesReadIsReadWhole) {
    constexpr std::uint8_t dpiButton = 4;
    auto model = Model::nagaV3ProWired();
    // 1200 is not the value of the active stage, so the reading meets a mismatch in both cases and
    // has to find out whether the DPI really moved.
    model.dpi = 1200;
    model.verticalDPI = 1200;
    for (auto& [id, action] : model.buttons)
        if (id == dpiButton) action = ButtonAction::dpiUp();
    struct Case {
        const char* name;
        std::size_t pressedAt;  // before this stages read; 0: never
        int dpi;
        std::uint8_t stage;
    };
    // Untouched, the second DPI read gives 1200 again, so the stages stand with 3 active. Pressed,
    // the first DPI read gives 1200, the button then selects stage 4, the second DPI read gives
    // 3200, and the stages are read again to match.
    for (const Case& c : {Case{"untouched", 0, 1200, 3}, Case{"pressed", 1, 3200, 4}}) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<RazerEmulator>(model);
        // The transport wraps the emulator and presses the button just before the chosen read of
        // the stages, 0x04 0x86. The channel is built by hand to take this transport, and its wait
        // function returns at once.
        Channel channel(std::make_shared<testing::PressingTransport>(
                            device, testing::PressingTransport::Press{0x04, 0x86, c.pressedAt,
                                                                      dpiButton}),
                        model.productID, model.name, nullptr, [](Seconds) {});
        const auto settings = channel.pointerSettings();
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->dpi, c.dpi);
        ASSERT_TRUE(settings->stages.has_value());
        EXPECT_EQ(settings->stages->activeID, c.stage);
    }
}

TEST(Readings, WithoutAModelDPIIsReadButNotEditable) {
    EmulatedChannel mouse(Model::withoutProductID());
    const auto settings = mouse.channel.pointerSettings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->dpi, 1600);
    EXPECT_EQ(settings->range, std::nullopt);
    // Compared with a known model, the DPI and the stage values are missing: with no range to
    // check a number against, they cannot be offered for editing. Choosing among existing stages
    // needs no range.
    EXPECT_EQ(settings->editable, (std::set{PointerSetting::activeStage, PointerSetting::liftOff}));
    EXPECT_EQ(settings->stages->profile, std::nullopt);  // no active profile answered
    EXPECT_EQ(mouse.channel.store(), 1);
}

// A reading replaces the stored one as a whole or not at all. One busy answer among its requests
// leaves the earlier settings and the editable set as they were.
TEST(Readings, AFailedPointerReadingKeepsWhatWasReadBefore) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    const auto first = mouse.channel.pointerSettings();
    ASSERT_TRUE(first.has_value());
    mouse.device->setFaults(
        {.answers = {{RazerEmulator::CommandID{0x0B, 0x8B}, {0x01, RazerEmulator::always}}}});
    EXPECT_EQ(mouse.channel.pointerSettings().error(), PeripheralError::busy);
    EXPECT_EQ(mouse.channel.pointer(), first.value());
    EXPECT_EQ(mouse.channel.editable(), first->editable);
}

// The maximum is the largest of the model's own, the current DPI and the stages, cut at 50000. A
// stage of 35000 lifts a 30000 model to 35000, while one of 60000 gives 50000. Without a mouse
// model there is no range.
TEST(Readings, TheTableRangeReachesTheLargestDPIUpToTheCeiling) {
    struct Case {
        std::string name;
        std::optional<int> productID;
        std::optional<int> dpi;
        std::vector<int> stages;
        std::optional<int> maximum;
    };
    const std::vector<Case> cases{
        {"no model", std::nullopt, 1600, {}, std::nullopt},
        {"the model's maximum", 0x00E7, 1600, {800}, 30000},
        {"a stage above it", 0x00E7, 1600, {35000}, 35000},
        {"the DPI above it", 0x00E7, 40000, {}, 40000},
        {"capped", 0x00E5, 1600, {60000}, 50000},
        {"a keyboard has no range", 0x02E6, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DPIStages::Stage> stages;
        // Ids are counted from 1 in list order, because size() is read before the new stage is
        // added.
        for (int dpi : c.stages)
            stages.emplace_back(static_cast<std::uint8_t>(stages.size() + 1), dpi);
        const PointerSettings settings(
            c.dpi, stages.empty() ? std::nullopt : std::optional(DPIStages(1, stages)),
            std::nullopt);
        const auto range =
            tableRange(settings, c.productID ? KnownModel::make(*c.productID) : std::nullopt);
        EXPECT_EQ(range ? std::optional(range->maximum()) : std::nullopt, c.maximum);
        if (range) {
            EXPECT_EQ(range->minimum(), 100);
            EXPECT_EQ(range->step(range->minimum()), 50);
        }
    }
}

TEST(Readings, PowerWheelAndIndicatorsReadWhatTheDeviceOffers) {
    EmulatedChannel receiver(Model::nagaV3ProReceiver());
    const auto power = receiver.channel.powerState();
    ASSERT_TRUE(power.has_value());
    const auto& idle = power->settings.at(PowerSetting::idle);
    EXPECT_EQ(idle.value, 300);
    EXPECT_EQ(idle.unit, Adjustable::Unit::seconds);
    EXPECT_EQ(idle.values(), (std::vector<int>{60, 120, 180, 300, 600, 900}));
    EXPECT_TRUE(idle.isBounded);
    EXPECT_EQ(power->settings.at(PowerSetting::lowBattery).value, 10);
    EXPECT_EQ(power->settings.at(PowerSetting::lowBattery).unit, Adjustable::Unit::percent);
    EXPECT_TRUE(power->switches.empty());

    EXPECT_EQ(
        receiver.channel.indicatorState(),
        (IndicatorState{{IndicatorMode::battery, IndicatorMode::connection, IndicatorMode::polling},
                        {IndicatorMode::off, IndicatorMode::battery, IndicatorMode::connection,
                         IndicatorMode::polling, IndicatorMode::dpi}}));
    // Wheel settings the device does not offer give an empty state instead of an error; the power
    // and indicator readings below do the same.
    EXPECT_EQ(receiver.channel.wheelState(), WheelState());

    EmulatedChannel wired(Model::nagaV3ProWired());
    EXPECT_TRUE(wired.channel.indicatorState()->modes.empty());
    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    EXPECT_TRUE(keyboard.channel.powerState()->settings.empty());

    EmulatedChannel wheel(Model::withoutProductID());
    EXPECT_EQ(wheel.channel.wheelState(), (WheelState({{WheelSetting::freeSpin, true},
                                                       {WheelSetting::acceleration, false},
                                                       {WheelSetting::smartReel, true}})));
}

TEST(Readings, LightingZonesMustBeDiscoveredFirst) {
    EmulatedChannel mouse(Model::nagaV3ProWired());
    EXPECT_EQ(mouse.channel.requireDiscovered({}), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.channel.requireDiscovered({LightingZone::logo}),
              fail(PeripheralError::invalidValue));
    // Both refusals, for an empty set and for a zone not yet discovered, are decided in the
    // channel before anything is sent.
    EXPECT_TRUE(mouse.device->requests().empty());
}

// The keys follow the product id given to the channel, not the emulated device: 0x02CF has 106
// keys, split into 8 batches for actuation and 9 for rapid trigger.
TEST(Readings, TheModelGivesTheTravelKeys) {
    EmulatedChannel full(Model::highFrequencyKeyboard(), std::optional<int>(0x02CF));
    EXPECT_EQ(full.channel.travelKeys().size(), 106u);
    EXPECT_EQ(full.channel.batches(TravelBatch::Kind::actuation).size(), 8u);
    EXPECT_EQ(full.channel.batches(TravelBatch::Kind::rapidTrigger).size(), 9u);

    // A different keyboard, no product id and even a mouse's id lead to the same 89 keys, so
    // travelKeys() is not empty for an unknown model and does not prove that the device has analog
    // keys.
    for (std::optional<int> productID :
         {std::optional<int>(0x02E6), std::optional<int>(), std::optional<int>(0x00E7)}) {
        EmulatedChannel device(Model::highFrequencyKeyboard(), productID);
        EXPECT_EQ(device.channel.travelKeys().size(), 89u);
        EXPECT_EQ(device.channel.batches(TravelBatch::Kind::actuation).size(), 6u);
    }
}

TEST(Readings, TheReportSummarisesTheChannel) {
    auto summary = [](const std::vector<std::string>& lines) {
        // Only the first three lines are compared, so later ones may change freely. The report
        // must have at least three, or the iterator would run past its end.
        return std::vector<std::string>(lines.begin(), lines.begin() + 3);
    };
    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    EXPECT_EQ(summary(keyboard.channel.report()),
              (std::vector<std::string>{"transaction 1F", "keyboard true", "profile 1"}));

    EmulatedChannel silent(Model::nagaV3ProWired());
    // With every send failing the report still comes back: the transaction id was never found and
    // shows as "-", and the profile falls back to 1.
    silent.device->setFaults({.failedSends = RazerEmulator::always});
    const auto lines = silent.channel.report();
    EXPECT_EQ(summary(lines),
              (std::vector<std::string>{"transaction -", "keyboard false", "profile 1"}));
    EXPECT_EQ(notedReport(silent.channel), lines);
}

TEST(Readings, AChannelWithoutProductIDHasNoModel) {
    EmulatedChannel device(Model::withoutProductID());
    EXPECT_EQ(device.channel.model(), std::nullopt);
    EXPECT_FALSE(device.channel.isKeyboard());
    // Without a product id the route is unknown and counts as relayed, which is why silence from
    // such a device is reported as asleep and not as a timeout.
    EXPECT_TRUE(device.channel.isRelayed());
    EmulatedChannel wired(Model::nagaV3ProWired());
    EXPECT_FALSE(wired.channel.isRelayed());
    EmulatedChannel receiver(Model::nagaV3ProReceiver());
    EXPECT_TRUE(receiver.channel.isRelayed());
    EXPECT_TRUE(adopts<NotedReadings>(receiver.channel));
    EXPECT_EQ(receiver.channel.workerSuffix(), ".channel");
}

}  // namespace
}  // namespace cobaltine::razer
