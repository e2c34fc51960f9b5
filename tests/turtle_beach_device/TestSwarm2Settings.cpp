/*
 * Checks the settings of a Swarm2Mouse from both ends: the result the driver returns, and the
 * reports and state found in the emulated mouse. Byte 1 of a sent report is its order code, and
 * the tests filter on it to tell writes from reads, which carry 0x1C. Setters are tried with bad
 * and good values, then rewrites, which store a setting's present value again. A rewrite has to
 * report whether anything was sent, also when its job is cancelled or the mouse changes under it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "Swarm2Rig.h"
#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UnsentRefusals.h"

namespace cobaltine::turtlebeach::testing {
namespace {

// The reports set since the mark whose order code is `code`.
std::vector<Bytes> swarm2Sent(const Swarm2Rig& rig, std::size_t mark, std::uint8_t code) {
    std::vector<Bytes> list;
    for (const Bytes& report : rig.sentSince(mark))
        if (report[1] == code) list.push_back(report);
    return list;
}

// The count must not exceed the report's length, as the end iterator is not checked.
Bytes swarm2Head(const Bytes& report, std::size_t count) {
    return Bytes(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(count));
}

// The mouse behind a hook run once, after the report numbered `at` (from 0) is set.
class HookedSwarm2 final : public FeatureTransport {
  public:
    // The hook must hold a function, since calling an empty std::function throws. The emulator is
    // shared with the rig, so a test can change and inspect the same mouse that the driver talks
    // to.
    HookedSwarm2(std::shared_ptr<Swarm2Emulator> mouse, std::size_t at, std::function<void()> hook)
        : mouse_(std::move(mouse)), at_(at), hook_(std::move(hook)) {}
    AnyResult<Bytes> feature(std::uint8_t reportID, int length) override {
        return mouse_->feature(reportID, length);
    }
    AnyStatus setFeature(ByteView report) override {
        const AnyStatus set = mouse_->setFeature(report);
        // The hook runs after the emulator has taken the report and before the driver gets its
        // result, so whatever the driver reads next already shows the change. The count rises with
        // each report, failed ones included, so it matches `at_` once.
        if (set_++ == at_) hook_();
        return set;
    }

  private:
    std::shared_ptr<Swarm2Emulator> mouse_;
    std::size_t at_;
    std::function<void()> hook_;
    std::size_t set_ = 0;
};

// The first profile's first button made the right click.
void takeLeftClick(Swarm2Rig& rig) {
    // The table is a copy and has to be set back. Both users call this before taking their mark.
    Bytes table = rig.mouse->table(0, false);
    table[2] = 0x02;
    rig.mouse->setTable(0, false, table);
}

TEST(Swarm2Settings, RefusedWritesSendNothing) {
    struct Case {
        const char* name;
        std::function<Status(Swarm2Mouse&)> write;
        PeripheralError error;
    };
    // Most cases sit just outside a rule: idle time goes out in whole minutes, so 90 s does not
    // fit, and 1860 s is 31 of them. Stages carrying another profile's number are `stale`, not
    // invalid, because their values may be fine for that profile. Settings the mouse lacks give
    // notSupported whatever the value.
    const std::vector<Case> cases{
        {"stage ids 1, 1, 2",
         [](Swarm2Mouse& m) {
             // The DPI values are in order; the repeated id is what makes the list invalid.
             return m.setDPIStages(DPIStages(1, {{1, 800}, {1, 1600}, {2, 3200}}));
         },
         PeripheralError::invalidValue},
        {"stage id 6",
         [](Swarm2Mouse& m) { return m.setDPIStages(DPIStages(1, {{1, 800}, {6, 1600}})); },
         PeripheralError::invalidValue},
        {"stage id 0",
         [](Swarm2Mouse& m) { return m.setDPIStages(DPIStages(1, {{0, 800}, {1, 1600}})); },
         PeripheralError::invalidValue},
        {"stages of profile 2",
         [](Swarm2Mouse& m) { return m.setDPIStages(DPIStages(1, {{1, 800}}, 2)); },
         PeripheralError::stale},
        {"3000 Hz", [](Swarm2Mouse& m) { return m.setPollingRate(*PollingRate::make({}, 3000)); },
         PeripheralError::invalidValue},
        {"idle 90 s", [](Swarm2Mouse& m) { return m.setPower(PowerSetting::idle, 90); },
         PeripheralError::invalidValue},
        {"idle 1860 s", [](Swarm2Mouse& m) { return m.setPower(PowerSetting::idle, 1860); },
         PeripheralError::invalidValue},
        {"profile 0", [](Swarm2Mouse& m) { return m.activateProfile(0); },
         PeripheralError::invalidValue},
        {"debounce 11", [](Swarm2Mouse& m) { return m.setSwitch(SwitchSetting::debounce, 11); },
         PeripheralError::invalidValue},
        {"lift-off 2", [](Swarm2Mouse& m) { return m.setLiftOff(2); },
         PeripheralError::invalidValue},
        {"angle 31", [](Swarm2Mouse& m) { return m.setSensor(SensorSetting::angle, 31); },
         PeripheralError::invalidValue},
        {"surface", [](Swarm2Mouse& m) { return m.setSensor(SensorSetting::surface, 1); },
         PeripheralError::notSupported},
        {"motion saving",
         [](Swarm2Mouse& m) { return m.setPower(PowerSwitch::motionSaving, true); },
         PeripheralError::notSupported},
    };
    for (const Case& c : cases) {
        // A fresh mouse for each case keeps one refusal from affecting the next.
        Swarm2Rig rig(Swarm2Rig::Connection::cable);
        const auto device = rig.device();
        const auto mark = rig.mark();
        const Status result = c.write(*device);
        // Stops the test here on an unexpected success, since the next line needs an error to
        // read.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        // A refusal may depend on the mouse's state, so reads are allowed.
        for (const Bytes& report : rig.sentSince(mark))
            EXPECT_EQ(report[1], 0x1C) << c.name;
    }
}

TEST(Swarm2Settings, ADisabledActiveStageShowsNoStagesAndRefusesADPI) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    Bytes block = rig.mouse->sensorBlock(0);
    block[6] = 1;       // stage 2 active
    block[7 + 7] = 0;   // and disabled
    rig.mouse->setSensorBlock(0, block);
    const auto device = rig.device();
    const auto settings = device->pointerSettings();
    ASSERT_TRUE(settings);
    // The read as a whole succeeds; just the parts that depend on the active stage are left out.
    EXPECT_FALSE(settings->stages);
    EXPECT_FALSE(settings->dpi);
    // 800 is a valid DPI, so the error points at the state the mouse reported and not at the
    // value.
    EXPECT_EQ(device->setDPI(800, std::nullopt).error(), PeripheralError::invalidResponse);
}

TEST(Swarm2Settings, AnUnlistedModelOffersNoDPIOrStageValueEditor) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    Swarm2Mouse device(rig.exchange, false, 0x50FF, "Turtle Beach Burst II Pro", "", rig.originals,
                       rig.pause(), rig.clock, rig.schedule());
    const auto settings = device.pointerSettings();
    ASSERT_TRUE(settings);
    // Without a listed model there is no DPI range to check against. What stays editable needs
    // none: choosing a stage, its colours and the lift-off.
    EXPECT_FALSE(settings->range);
    EXPECT_EQ(settings->editable,
              (std::set<PointerSetting>{PointerSetting::activeStage, PointerSetting::stageColors,
                                        PointerSetting::liftOff}));
    const auto mark = rig.mark();
    // The same 800 is accepted from a listed model; here it is refused before any stage write goes
    // out.
    EXPECT_EQ(device.setDPI(800, std::nullopt).error(), PeripheralError::invalidValue);
    EXPECT_TRUE(swarm2Sent(rig, mark, 0x14).empty());
}

TEST(Swarm2Settings, StagesOneAndThreeWithThreeActiveWriteTheirMask) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    const auto mark = rig.mark();
    ASSERT_TRUE(device->setDPIStages(DPIStages(3, {{1, 800}, {3, 3250, std::nullopt, RGB{1, 2, 3}}})));
    const auto sent = swarm2Sent(rig, mark, 0x14);
    ASSERT_EQ(sent.size(), 1u);
    // The third byte is the active stage counted from zero, 3 - 1 = 2. In the fourth, 0x85, the
    // low bits 0x01 and 0x04 stand for stages 1 and 3, and the gap at 0x02 is the absent stage 2.
    EXPECT_EQ(swarm2Head(sent[0], 4), (Bytes{0x10, 0x14, 0x02, 0x85}));
    // The arithmetic is 3250 / 50 - 1 = 64.
    EXPECT_EQ(sent[0][8], 64);  // 3250 DPI as the step 64
    const auto settings = device->pointerSettings();
    ASSERT_TRUE(settings && settings->stages);
    EXPECT_EQ(settings->stages->activeID, 3);
    // Stage 2 is left out of the list and the others are not renumbered, so stages must be looked
    // up by id and not by position.
    EXPECT_EQ(settings->stages->stages.size(), 2u);
    EXPECT_EQ(settings->dpi, 3250);
}

TEST(Swarm2Settings, LiftOffSendsItsTwoOrders) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    const auto mark = rig.mark();
    ASSERT_TRUE(device->setLiftOff(1));
    const auto sent = swarm2Sent(rig, mark, 0x19);
    // One level takes two reports with the same code, told apart by their third byte; their order
    // is checked too.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(swarm2Head(sent[0], 4), (Bytes{0x10, 0x19, 0x93, 0x00}));
    EXPECT_EQ(swarm2Head(sent[1], 4), (Bytes{0x10, 0x19, 0x85, 0x00}));
    EXPECT_EQ(device->pointerSettings()->liftOff->level, 1);
}

TEST(Swarm2Settings, TheCableOffersItsCurrentRateBesideTheListedOnes) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    Bytes block = rig.mouse->sensorBlock(0);
    block[1] = 6;  // 500 Hz on the cable
    rig.mouse->setSensorBlock(0, block);
    const auto state = rig.device()->rateState();
    // Both the result and the optional inside it have to be tested before `*state` is read.
    ASSERT_TRUE(state && *state);
    // 500 Hz is offered because the mouse runs at it. It is put in its sorted place, so a user
    // sees the present rate among the choices.
    EXPECT_EQ((*state)->polling.options(), (std::vector<int>{500, 1000, 2000, 4000, 8000}));
    EXPECT_EQ((*state)->polling.hertz, 500);
}

TEST(Swarm2Settings, WritesReachTheMouseAndReadBack) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    auto mark = rig.mark();
    ASSERT_TRUE(device->setPower(PowerSetting::idle, 600));
    // 600 s are sent as minutes, 600 / 60 = 10 or 0x0A. Here at() throws if no such report was
    // sent, which fails the test instead of reading past the end.
    EXPECT_EQ(swarm2Head(swarm2Sent(rig, mark, 0x05).at(0), 4), (Bytes{0x10, 0x05, 0x0A, 0x00}));
    ASSERT_TRUE(device->setSwitch(SwitchSetting::debounce, 4));
    // One debounce value is written to both of the mouse's numbers.
    EXPECT_EQ(rig.mouse->debounce(), (std::pair(4, 4)));
    ASSERT_TRUE(device->setPollingRate(*PollingRate::make({}, 4000)));
    // Byte 1 is the cable's rate and holds an index, 2 for 4000 Hz; through the receiver the rate
    // is in byte 2.
    EXPECT_EQ(rig.mouse->sensorBlock(0)[1], 2);
    // Moves the angle away from zero first, so that writing zero below is a real change.
    ASSERT_TRUE(device->setSensor(SensorSetting::angle, 5));
    // A new mark is needed, or at(0) would pick the report that set the angle to 5.
    mark = rig.mark();
    ASSERT_TRUE(device->setSensor(SensorSetting::angle, 0));
    EXPECT_EQ(swarm2Head(swarm2Sent(rig, mark, 0x11).at(0), 5),
              (Bytes{0x10, 0x11, 0xA0, 0x00, 0x00}));
    EXPECT_EQ(device->sensorState()->settings.at(SensorSetting::angle).value, 0);
    ASSERT_TRUE(device->setPower(PowerSwitch::saving, true));
    EXPECT_TRUE(rig.mouse->saving());
    ASSERT_TRUE(device->activateProfile(3));
    // The driver counts profiles from 1 and the emulator from 0.
    EXPECT_EQ(rig.mouse->activeProfile(), 2);
    mark = rig.mark();
    // The profile is already running, so success is reported without a write.
    ASSERT_TRUE(device->activateProfile(3));
    EXPECT_TRUE(swarm2Sent(rig, mark, 0x12).empty());
}

TEST(Swarm2Settings, PowerSavingNeedsTheLeftClickOnTheFirstButton) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    takeLeftClick(rig);
    const auto device = rig.device();
    const auto mark = rig.mark();
    EXPECT_EQ(device->setPower(PowerSwitch::saving, true).error(), PeripheralError::notSupported);
    // 0x12 is the write of the profiles record, which holds both power saving and the running
    // profile.
    EXPECT_TRUE(swarm2Sent(rig, mark, 0x12).empty());
}

// A running profile whose first button is not the left click is never written: each rewrite
// that would write it refuses with reads only sent, and says so, as a probe then has nothing to
// judge or put back.
TEST(Swarm2Settings, ARewriteOfAProfileWithoutTheLeftClickSaysNothingWasSent) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    takeLeftClick(rig);
    const auto device = rig.device();
    for (const Stored& key :
         {Stored::activeProfile, Stored::powerSwitch(PowerSwitch::saving), Stored::inputs}) {
        SCOPED_TRACE(key.name());
        const std::size_t mark = rig.mark();
        {
            // The refusals are noted while this object lives, so it has to exist before the
            // rewrite. The inner block ends it before the cancelled attempt.
            const UnsentRefusals refusals;
            const Status done = device->rewrite(key);
            EXPECT_EQ(done, fail(PeripheralError::notSupported));
            EXPECT_TRUE(refusals.isRefusal(done));
        }
        std::stop_source stop;
        // The stop is requested before the job exists, so the rewrite finds itself cancelled from
        // the start. The job is not passed to rewrite(); it applies for as long as it is in scope.
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        // The same key that gave notSupported now gives cancelled: a stop takes precedence over
        // the refusal.
        EXPECT_EQ(device->rewrite(key), fail(PeripheralError::cancelled));
        // The mark precedes both attempts, so this covers the refused and the cancelled one.
        for (const Bytes& report : rig.sentSince(mark))
            EXPECT_EQ(report[1], 0x1C);  // reads only
    }
}

// Another profile picked on the mouse while a rewrite of the profiles record (the running
// profile's, power saving's) checks the running profile's left click stays: the record is read
// again after the check, just before its write, and nothing is written where it moved (`stale`,
// which tells nothing of the setting). The record read before the check used to be written back,
// the mouse running the first profile again.
TEST(Swarm2Settings, AProfilePickedDuringAProfilesRewriteStays) {
    for (const Stored& key : {Stored::activeProfile, Stored::powerSwitch(PowerSwitch::saving)}) {
        SCOPED_TRACE(key.name());
        // The reports the rewrite sets unpressed, and where its write of the record goes.
        Swarm2Rig plain(Swarm2Rig::Connection::cable);
        // Taken before the device is made, so that positions count from the first report, as the
        // hook counts them.
        const std::size_t start = plain.mark();
        ASSERT_TRUE(plain.device()->rewrite(key));
        const std::vector<Bytes> sent = plain.sentSince(start);
        const auto write =
            std::ranges::find_if(sent, [](const Bytes& report) { return report[1] == 0x12; });
        ASSERT_NE(write, sent.end());
        // The position of the write among the reports bounds the loop below: with the write at 5,
        // picks come after reports 0 to 3. Writing the bound as `at + 1 < written` also avoids an
        // unsigned wrap when the write is at 0.
        const auto written = static_cast<std::size_t>(write - sent.begin());
        // Picked after each report up to the one before the write: a pick after that one lands
        // on the write itself, which no read before it can see.
        for (std::size_t at = 0; at + 1 < written; ++at) {
            SCOPED_TRACE("picked after report " + std::to_string(at));
            Swarm2Rig rig(Swarm2Rig::Connection::cable);
            const int count = rig.mouse->profileCount();
            // The hooked exchange has to be in place before the device is made. The lambda holds
            // its own reference to the emulator and picks the second profile, index 1, keeping the
            // profile count.
            rig.exchange = std::make_shared<FeatureExchange>(
                std::make_shared<HookedSwarm2>(
                    rig.mouse, at, [mouse = rig.mouse, count] { mouse->setProfiles(1, count, 0); }),
                Swarm2::format(), rig.mouse->events(), FeatureExchange::Requirement{}, rig.clock);
            const auto device = rig.device();
            const std::size_t mark = rig.mark();
            const UnsentRefusals refusals;
            const Status done = device->rewrite(key);
            // This must hold whether the rewrite succeeded or gave up.
            EXPECT_EQ(rig.mouse->activeProfile(), 1);
            // Either the record read after the pick is written back, or nothing is.
            if (!done) {
                EXPECT_EQ(done, fail(PeripheralError::stale));
                // `stale` must also be known as a refusal with nothing sent, so that a caller does
                // not try to put anything back.
                EXPECT_TRUE(refusals.isRefusal(done));
                EXPECT_TRUE(swarm2Sent(rig, mark, 0x12).empty());
            }
            // One failing position is enough; later ones would mostly repeat it.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(Swarm2Settings, AWriteThatDoesNotTakeIsUnverifiedAndAClampedOneIsPutBack) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    rig.mouse->dropNextWrite();
    // The write reports no error of its own; reading the old value back is what gives it away.
    EXPECT_EQ(device->setDPI(1000, std::nullopt).error(), PeripheralError::unverified);
    rig.mouse->setDPIClamp(20000);
    const auto mark = rig.mark();
    // The mouse stores 20000 in place of 25000. That is neither the old value nor the wanted one,
    // so the driver writes the old 800 back and still reports the change as unverified.
    EXPECT_EQ(device->setDPI(25000, std::nullopt).error(), PeripheralError::unverified);
    EXPECT_EQ(swarm2Sent(rig, mark, 0x14).size(), 2u);  // the write and its undo
    EXPECT_EQ(device->pointerSettings()->dpi, 800);
}

TEST(Swarm2Settings, ThroughTheReceiverARateWriteIsAcknowledgedAndVerified) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto device = rig.device();
    ASSERT_TRUE(device->setPollingRate(*PollingRate::make({}, 8000)));
    // Index 3 is 8000 Hz, in the receiver's byte.
    EXPECT_EQ(rig.mouse->sensorBlock(0)[2], 3);
    rig.advance(Seconds{0.5});
    EXPECT_FALSE(rig.mouse->isSessionOpen());

    Swarm2Rig locked(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::withoutPermission);
    // 2000 Hz is a listed rate, so the refusal comes from the missing permission: the
    // acknowledgement could not be received.
    EXPECT_EQ(locked.device()->setPollingRate(*PollingRate::make({}, 2000)).error(),
              PeripheralError::notSupported);
}

TEST(Swarm2Settings, RewritesKeepTheirValues) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto device = rig.device();
    for (const Stored& setting :
         {Stored::pointer(PointerSetting::dpi), Stored::pointer(PointerSetting::liftOff),
          Stored::power(PowerSetting::idle), Stored::powerSwitch(PowerSwitch::saving),
          Stored::sensor(SensorSetting::angle), Stored::rate,
          Stored::switches(SwitchSetting::debounce), Stored::inputs})
        EXPECT_TRUE(device->rewrite(setting)) << setting.name();
    EXPECT_EQ(device->rewrite(Stored::brightness).error(), PeripheralError::notSupported);
    // A debounce write gives both numbers the same value, so a pair of 2 and 3 could not be stored
    // again unchanged, and the rewrite refuses.
    rig.mouse->setDebounce(2, 3);
    EXPECT_EQ(device->rewrite(Stored::switches(SwitchSetting::debounce)).error(),
              PeripheralError::notSupported);
    Swarm2Rig deaf(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    const auto deafDevice = deaf.device();
    // Without events the receiver cannot deliver the acknowledgement that a rate write waits for.
    EXPECT_EQ(deafDevice->rewrite(Stored::rate).error(), PeripheralError::failure);

    // Asked to stop, each refusal before any order says that nothing was sent: a stopped probe
    // ends at once.
    std::stop_source stop;
    stop.request_stop();
    // Declared after the rewrites above, which would otherwise be cancelled as well. The calls
    // below repeat their refusals and must now all give cancelled.
    const JobCancellation job(stop.get_token());
    const std::size_t mark = rig.mark();
    const std::size_t deafMark = deaf.mark();
    EXPECT_EQ(deafDevice->rewrite(Stored::rate).error(), PeripheralError::cancelled);
    EXPECT_EQ(device->rewrite(Stored::switches(SwitchSetting::debounce)).error(),
              PeripheralError::cancelled);
    EXPECT_EQ(device->rewrite(Stored::brightness).error(), PeripheralError::cancelled);
    for (const Bytes& report : rig.sentSince(mark))
        EXPECT_EQ(report[1], 0x1C);  // reads only
    // The receiver without events is held to more: not even a read goes out.
    EXPECT_TRUE(deaf.sentSince(deafMark).empty());
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
