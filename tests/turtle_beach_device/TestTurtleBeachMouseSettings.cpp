#include <gtest/gtest.h>

#include "KoneAirRig.h"
#include "peripherals/EnumNames.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using cobaltine::turtlebeach::testing::KoneAirRig;

namespace {

const std::vector<LightZone> koneAirZones{LightZone(0), LightZone(1)};
const LightEffect koneAirBattery(LightEffect::Kind::battery);
const LightEffect koneAirAutomatic(LightEffect::Kind::automatic);
const LightEffect koneAirBlue(LightEffect::Kind::fixed, {RGB{0, 0, 255}});

// Profile 1 lit with the effect of `code` at `brightness`, its colours 10 20 30 and 40 50 60;
// `turning`: the mouse turns the automatic effect's colours by itself.
std::function<void(KoneAirEmulator&)> koneAirLight(std::uint8_t code, std::uint8_t brightness,
                                                   bool turning) {
    return [=](KoneAirEmulator& mouse) {
        mouse.setBlock(1, 1, Bytes{code, 0, 0, brightness, 5, 10, 20, 30, 40, 50, 60});
        if (turning) mouse.setFaults({.drivesAutomatic = true});
    };
}

// One setter against a fresh mouse: the result, and what profile 1 holds after it (or, for a
// refusal, that nothing was written).
struct KoneAirSetting {
    const char* name;
    std::function<void(KoneAirEmulator&)> prepare;
    std::function<Status(TurtleBeachMouse&)> set;
    Status expected;
    // Expected sensor (0) or light (1) bytes of profile 1 after it, by byte: value.
    std::uint8_t block = 0;
    std::map<std::size_t, std::uint8_t> bytes{};
};

}  // namespace

TEST(TurtleBeachMouseSettings, Setters) {
    const auto none = [](KoneAirEmulator&) {};
    const KoneAirSetting cases[] = {
        {"setDPI",
         none,
         [](TurtleBeachMouse& m) { return m.setDPI(1250, std::nullopt); },
         ok(),
         0,
         {{6, 25}, {7, 0}}},
        {"setDPI outside the range", none,
         [](TurtleBeachMouse& m) { return m.setDPI(19050, std::nullopt); },
         fail(PeripheralError::invalidValue)},
        {"stages 1, 3 and 5",
         none,
         [](TurtleBeachMouse& m) {
             return m.setDPIStages(DPIStages(3, {{1, 400}, {3, 1000}, {5, 5000}}, 1));
         },
         ok(),
         0,
         {{3, 2}, {4, 8}, {6, 0}, {8, 20}, {10, 0}, {12, 100}}},
        {"a stage with a colour", none,
         [](TurtleBeachMouse& m) {
             return m.setDPIStages(DPIStages(1, {{1, 400, std::nullopt, RGB{1, 2, 3}}}, 1));
         },
         fail(PeripheralError::invalidValue)},
        {"stages of another profile", none,
         [](TurtleBeachMouse& m) {
             return m.setDPIStages(DPIStages(1, {{1, 400}}, 2));
         },
         fail(PeripheralError::stale)},
        {"lift-off low",
         none,
         [](TurtleBeachMouse& m) { return m.setLiftOff(1); },
         ok(),
         0,
         {{14, 0x06}}},
        {"lift-off 2", none, [](TurtleBeachMouse& m) { return m.setLiftOff(2); },
         fail(PeripheralError::invalidValue)},
        {"125 Hz",
         none,
         [](TurtleBeachMouse& m) { return m.setPollingRate(*PollingRate::make({125}, 125)); },
         ok(),
         0,
         {{1, 3}}},
        {"angle snapping",
         none,
         [](TurtleBeachMouse& m) { return m.setSensor(SensorSetting::angleSnapping, 1); },
         ok(),
         0,
         {{2, 1}}},
        {"angle snapping 2", none,
         [](TurtleBeachMouse& m) { return m.setSensor(SensorSetting::angleSnapping, 2); },
         fail(PeripheralError::invalidValue)},
        {"debounce 11", none,
         [](TurtleBeachMouse& m) { return m.setSwitch(SwitchSetting::debounce, 11); },
         fail(PeripheralError::invalidValue)},
        {"brightness 60",
         none,
         [](TurtleBeachMouse& m) { return m.setBrightness(60, koneAirZones, 1); },
         ok(),
         1,
         {{3, 60}}},
        {"brightness 101", none,
         [](TurtleBeachMouse& m) { return m.setBrightness(101, koneAirZones, 1); },
         fail(PeripheralError::invalidValue)},
        {"brightness -5", none,
         [](TurtleBeachMouse& m) { return m.setBrightness(-5, koneAirZones, 1); },
         fail(PeripheralError::invalidValue)},
        {"brightness of zone 0 alone", none,
         [](TurtleBeachMouse& m) { return m.setBrightness(60, {LightZone(0)}, 1); },
         fail(PeripheralError::invalidValue)},
        {"brightness of another profile", none,
         [](TurtleBeachMouse& m) { return m.setBrightness(60, koneAirZones, 2); },
         fail(PeripheralError::stale)},
        {"effect on one zone", none,
         [](TurtleBeachMouse& m) {
             return m.setEffect(LightEffect(LightEffect::Kind::fixed, {RGB{0, 0, 255}}),
                                {LightZone(1)}, std::nullopt);
         },
         fail(PeripheralError::invalidValue)},
        {"battery effect",
         none,
         [](TurtleBeachMouse& m) {
             return m.setEffect(LightEffect(LightEffect::Kind::battery), koneAirZones,
                                std::nullopt);
         },
         ok(),
         1,
         {{0, 0x0A}, {3, 100}}},
        {"breathing blue",
         none,
         [](TurtleBeachMouse& m) {
             return m.setEffect(LightEffect(LightEffect::Kind::breathing, {RGB{0, 0, 255}}, 2),
                                koneAirZones, 1);
         },
         ok(),
         1,
         {{0, 0x02}, {4, 3}, {5, 0}, {7, 255}, {8, 0}, {10, 255}}},
        {"idle off",
         none,
         [](TurtleBeachMouse& m) { return m.setLightIdle(0, LightEffect::Kind::off, std::nullopt); },
         ok(),
         0,
         {{17, 0x00}, {18, 0xFF}}},
        {"idle 10 minutes fixed",
         none,
         [](TurtleBeachMouse& m) { return m.setLightIdle(600, LightEffect::Kind::fixed, 1); },
         ok(),
         0,
         {{17, 10}, {18, 0x01}}},
        {"idle 30 s", none, [](TurtleBeachMouse& m) { return m.setLightIdle(30, std::nullopt, 1); },
         fail(PeripheralError::invalidValue)},
        {"brightness under the automatic effect, whose colours move by themselves",
         [](KoneAirEmulator& mouse) {
             mouse.setBlock(1, 1, Bytes{0x09, 0, 0, 80, 5, 10, 20, 30, 40, 50, 60});
             mouse.setFaults({.drivesAutomatic = true});
         },
         [](TurtleBeachMouse& m) { return m.setBrightness(40, koneAirZones, 1); },
         ok(),
         1,
         {{0, 0x09}, {3, 40}}},
        // Under the battery effect the brightness lies among the light bytes that effect lets
        // the mouse drive: the answer follows what the mouse holds there.
        {"brightness 40 under the battery effect at 100", koneAirLight(0x0A, 100, false),
         [](TurtleBeachMouse& m) { return m.setBrightness(40, koneAirZones, 1); }, ok(), 1,
         {{0, 0x0A}, {3, 40}}},
        {"the battery effect again at brightness 80", koneAirLight(0x0A, 80, false),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirBattery, koneAirZones, 1); }, ok(),
         1, {{0, 0x0A}, {3, 100}}},
        {"from the battery effect to a fixed one", koneAirLight(0x0A, 80, false),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirBlue, koneAirZones, 1); }, ok(), 1,
         {{0, 0x01}, {3, 80}, {5, 0}, {7, 255}, {10, 255}}},
        {"from the battery effect to the automatic one, turning", koneAirLight(0x0A, 80, true),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirAutomatic, koneAirZones, 1); },
         ok(), 1, {{0, 0x09}, {3, 80}}},
        {"from the automatic effect, turning, to the battery one", koneAirLight(0x09, 80, true),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirBattery, koneAirZones, 1); }, ok(),
         1, {{0, 0x0A}, {3, 100}}},
        {"from the automatic effect, turning, to a fixed one", koneAirLight(0x09, 80, true),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirBlue, koneAirZones, 1); }, ok(), 1,
         {{0, 0x01}, {3, 80}, {5, 0}, {7, 255}, {10, 255}}},
        {"from a fixed effect to the automatic one, turning", koneAirLight(0x01, 80, true),
         [](TurtleBeachMouse& m) { return m.setEffect(koneAirAutomatic, koneAirZones, 1); },
         ok(), 1, {{0, 0x09}, {3, 80}}},
        {"power value", none,
         [](TurtleBeachMouse& m) { return m.setPower(PowerSetting::idle, 60); },
         fail(PeripheralError::notSupported)},
    };
    for (const KoneAirSetting& setting : cases) {
        SCOPED_TRACE(setting.name);
        KoneAirRig rig;
        setting.prepare(*rig.mouse);
        ASSERT_TRUE(rig.device->identify());
        const Bytes before = rig.mouse->block(1, setting.block);
        const std::size_t sent = rig.sent();
        const Status result = setting.set(*rig.device);
        EXPECT_EQ(result, setting.expected)
            << (result ? "ok" : std::string(toText(result.error())));
        const Bytes after = rig.mouse->block(1, setting.block);
        if (!setting.expected) {
            EXPECT_EQ(rig.writes(0x50, sent), 0);
            EXPECT_EQ(after, before);
            continue;
        }
        for (const auto& [at, value] : setting.bytes)
            EXPECT_EQ(after[at], value) << "byte " << at;
    }
}

TEST(TurtleBeachMouseSettings, AValueAlreadyOnTheMouseWritesNothing) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    const std::size_t sent = rig.sent();
    ASSERT_EQ(rig.device->setDPI(800, std::nullopt), ok());
    ASSERT_EQ(rig.device->setBrightness(80, koneAirZones, 1), ok());
    EXPECT_EQ(rig.writes(0x50, sent) + rig.writes(0x11, sent), 0);
    const auto state = rig.device->journalState();
    ASSERT_TRUE(state);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*state));
    // A brightness outside 0 to 100 is refused before anything is read.
    const std::size_t before = rig.sent();
    EXPECT_EQ(rig.device->setBrightness(-5, koneAirZones, 1), fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.device->setBrightness(256, koneAirZones, 1), fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.sent(), before);
}

TEST(TurtleBeachMouseSettings, States) {
    KoneAirRig rig;
    const auto pointer = rig.device->pointerSettings();
    ASSERT_TRUE(pointer) << toText(pointer.error());
    EXPECT_EQ(pointer->dpi, 800);
    ASSERT_TRUE(pointer->stages);
    EXPECT_EQ(pointer->stages->activeID, 2);
    EXPECT_EQ(pointer->stages->stages.size(), 4u);  // stage 5 is off
    EXPECT_EQ(pointer->range, TurtleBeachMouse::range());
    EXPECT_EQ(pointer->liftOff->level, 0);
    EXPECT_TRUE(pointer->editable.contains(PointerSetting::liftOff));
    EXPECT_EQ((*rig.device->rateState())->polling.hertz, 1000);
    EXPECT_EQ(rig.device->switchState()->settings.at(SwitchSetting::debounce).value, 2);
    const auto light = rig.device->lightingState();
    ASSERT_TRUE(light) << toText(light.error());
    ASSERT_EQ(light->zones.size(), 2u);
    EXPECT_EQ(light->zones[0].zone, LightZone(0, LightZone::Place::left));
    EXPECT_EQ(light->zones[1].zone, LightZone(1, LightZone::Place::right));
    EXPECT_EQ(light->zones[0].effect, LightEffect(LightEffect::Kind::fixed, {RGB{255, 0, 0}}));
    EXPECT_EQ(light->brightness->value, 80);
    EXPECT_EQ(light->profile, 1);
    ASSERT_TRUE(light->idle);
    EXPECT_EQ(light->idle->timeout.value, 300);
    EXPECT_EQ(light->idle->effect, LightEffect::Kind::breathing);
    EXPECT_EQ(light->idle->never, 0);

    // Idle off reads as no idle time and no idle effect.
    ASSERT_TRUE(rig.device->setLightIdle(0, LightEffect::Kind::off, std::nullopt));
    const auto idle = rig.device->lightingState()->idle;
    EXPECT_EQ(idle->timeout.value, 0);
    EXPECT_EQ(idle->effect, std::nullopt);

    // An active stage whose DPI is off: no DPI, stages or range, and DPI cannot be set.
    Bytes sensor = rig.mouse->block(1, 0);
    sensor[3] = 4;
    rig.mouse->setBlock(1, 0, sensor);
    const auto off = rig.device->pointerSettings();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->dpi, std::nullopt);
    EXPECT_EQ(off->stages, std::nullopt);
    EXPECT_FALSE(off->editable.contains(PointerSetting::dpi));
    EXPECT_EQ(rig.device->setDPI(800, std::nullopt), fail(PeripheralError::invalidValue));

    // A debounce byte above 10 is not believed.
    sensor[19] = 11;
    rig.mouse->setBlock(1, 0, sensor);
    EXPECT_EQ(rig.device->switchState().error(), PeripheralError::invalidResponse);
}

TEST(TurtleBeachMouseSettings, DebounceChangesEveryProfileInOneTransaction) {
    KoneAirRig rig;
    Bytes second = rig.mouse->block(2, 0);
    second[19] = 4;
    rig.mouse->setBlock(2, 0, second);
    ASSERT_TRUE(rig.device->identify());
    const std::size_t sent = rig.sent();
    ASSERT_EQ(rig.device->setSwitch(SwitchSetting::debounce, 4), ok());
    EXPECT_EQ(rig.writes(0x11, sent), 2);  // profiles 1 and 3
    EXPECT_EQ(rig.mouse->block(1, 0)[19], 4);
    EXPECT_EQ(rig.mouse->block(3, 0)[19], 4);
    EXPECT_EQ(rig.mouse->selected(), 1);
    // A value the mouse clamps does not read back.
    rig.mouse->setFaults({.debounceLimit = 5});
    EXPECT_FALSE(rig.device->setSwitch(SwitchSetting::debounce, 8));
}

TEST(TurtleBeachMouseSettings, PowerSaving) {
    KoneAirRig rig;
    const auto state = rig.device->powerState();
    ASSERT_TRUE(state) << toText(state.error());
    EXPECT_EQ(state->switches.at(PowerSwitch::saving), false);
    ASSERT_EQ(rig.device->setPower(PowerSwitch::saving, true), ok());
    EXPECT_TRUE(rig.mouse->isSaving());
    // Not journaled: it stands outside the profile records.
    EXPECT_EQ(rig.originals->original("kone-1e7d-KA0001-p1"), std::nullopt);
    rig.mouse->setFaults({.losesWrites = true});
    EXPECT_EQ(rig.device->setPower(PowerSwitch::saving, false), fail(PeripheralError::unverified));
}

TEST(TurtleBeachMouseSettings, RewritesAndPersistence) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    const auto kept = rig.device->persistent();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 11u);
    EXPECT_FALSE(kept->contains(Stored::powerSwitch(PowerSwitch::saving)));
    for (const Stored& key :
         {Stored::pointer(PointerSetting::dpi), Stored::pointer(PointerSetting::liftOff),
          Stored::sensor(SensorSetting::angleSnapping), Stored::switches(SwitchSetting::debounce),
          Stored::rate, Stored::brightness, Stored::effect, Stored::lightIdle, Stored::inputs,
          Stored::powerSwitch(PowerSwitch::saving)}) {
        SCOPED_TRACE(Stored(key).name());
        EXPECT_EQ(rig.device->rewrite(key), ok());
    }
    EXPECT_EQ(rig.device->rewrite(Stored::deviceName), fail(PeripheralError::notSupported));
}

// The DPI button pressed while a probe's rewrite of the profile records is under way: the stage
// the user picks stays on the mouse and the rewrite is taken. Pressed once the sensor block had
// gone out, the read-back that showed the user's stage used to count as a record the mouse did
// not take, and the old stage was put back over the pick; pressed while the same transaction
// read another profile, profile 1's record was written afterwards with the stage read before.
TEST(TurtleBeachMouseSettings, AStagePickedOnTheMouseDuringARewriteStays) {
    struct Case {
        const char* name;
        Stored key;
        // The button is pressed just before the `count`-th request of the rewrite that begins so.
        Bytes request;
        int count;
    };
    const Case cases[] = {
        {"after the sensor block went out", Stored::lightIdle, {0x10, 0x50, 0x0B}, 1},
        {"while the transaction reads profile 2", Stored::switches(SwitchSetting::debounce),
         {0x10, 0x13, 0x01, 0x00, 0x02}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KoneAirRig rig;
        ASSERT_TRUE(rig.device->identify());
        const std::uint8_t found = rig.mouse->block(1, 0)[Kone::Sensor::stageByte];
        int seen = 0;
        std::optional<std::uint8_t> picked;
        rig.gate->drops = [&](ByteView report) {
            if (report.size() >= c.request.size() &&
                std::equal(c.request.begin(), c.request.end(), report.begin()) &&
                ++seen == c.count) {
                rig.mouse->pressDPIButton();
                picked = rig.mouse->block(1, 0)[Kone::Sensor::stageByte];
            }
            return false;
        };
        EXPECT_EQ(rig.device->rewrite(c.key), ok());
        ASSERT_TRUE(picked.has_value()) << "the button was never pressed";
        EXPECT_NE(*picked, found);
        EXPECT_EQ(rig.mouse->block(1, 0)[Kone::Sensor::stageByte], *picked);
    }
}

// The DPI button pressed while the active record is read for the rewrite's write, once the
// light block of that read was asked for: the stage the user picks stays. The record used to be
// read with its sensor block (the stage) first and the other four blocks after it, and written
// from the sensor block on, so a stage picked while the other blocks were read was written over
// with the one read before. On the slot's first write its original is kept from two more reads
// after the one the write was checked with, and the write went over that earlier read. A resend
// of the active record now finds the record changed since it was planned and writes nothing
// (stale: the probe makes it again); a transaction's re-read just before each write carries the
// pick into it.
TEST(TurtleBeachMouseSettings, AStagePickedWhileTheRecordIsReadForItsWriteStays) {
    struct Case {
        const char* name;
        Stored key;
        // Whether the setting was rewritten once before, so the slots' originals are kept.
        bool isKept;
        // The press comes at this light block read, counted back from the last one before the
        // first record write.
        int fromLast;
        Status expected;
    };
    const Case cases[] = {
        {"a resend", Stored::pointer(PointerSetting::activeStage), true, 1,
         fail(PeripheralError::stale)},
        {"a transaction", Stored::switches(SwitchSetting::debounce), true, 1, ok()},
        {"the first read that keeps the original", Stored::pointer(PointerSetting::activeStage),
         false, 2, fail(PeripheralError::stale)},
    };
    const Bytes lightRead{0x90, 0x01, 0x00, 0x00};
    const Bytes sensorWrite{0x10, 0x50, 0x14, 0x00};
    const auto begins = [](const Bytes& report, const Bytes& with) {
        return report.size() >= with.size() && std::equal(with.begin(), with.end(), report.begin());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ready = [&c](KoneAirRig& rig) -> bool {
            return rig.device->identify() && (!c.isKept || rig.device->rewrite(c.key));
        };
        // The light block reads before the first record write, in a rewrite without the press.
        int reads = 0;
        {
            KoneAirRig rig;
            ASSERT_TRUE(ready(rig));
            const std::size_t from = rig.sent();
            ASSERT_EQ(rig.device->rewrite(c.key), ok());
            const auto all = rig.mouse->requests();
            for (std::size_t i = from; i < all.size() && !begins(all[i], sensorWrite); ++i)
                if (begins(all[i], lightRead)) ++reads;
        }
        ASSERT_GE(reads, c.fromLast);
        KoneAirRig rig;
        ASSERT_TRUE(ready(rig));
        const std::uint8_t found = rig.mouse->block(1, 0)[Kone::Sensor::stageByte];
        const std::size_t from = rig.sent();
        int seen = 0;
        std::optional<std::uint8_t> picked;
        rig.gate->drops = [&](ByteView report) {
            const Bytes bytes(report.begin(), report.end());
            if (begins(bytes, lightRead) && ++seen == reads + 1 - c.fromLast) {
                rig.mouse->pressDPIButton();
                picked = rig.mouse->block(1, 0)[Kone::Sensor::stageByte];
            }
            return false;
        };
        EXPECT_EQ(rig.device->rewrite(c.key), c.expected);
        ASSERT_TRUE(picked.has_value()) << "the button was never pressed";
        EXPECT_NE(*picked, found);
        EXPECT_EQ(rig.mouse->block(1, 0)[Kone::Sensor::stageByte], *picked);
        if (!c.expected) {
            EXPECT_EQ(rig.writes(0x50, from), 0) << "written though stale";
        }
    }
}
