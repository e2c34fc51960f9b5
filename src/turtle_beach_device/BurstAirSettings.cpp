// The Burst II Air's pointer, rate, sensor, switch and power settings. The per-profile sensor
// block goes through the journaled store; the global lift-off, debounce and idle blocks are
// written in place and verified.
#include <algorithm>
#include <set>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/BurstAirSensor.h"

namespace cobaltine::turtlebeach {

using BurstAir::Block;

namespace {

namespace burstAirSettings {

// Offsets into the sensor block. The five stage values fill bytes 2 to 11, two bytes each; the
// colours begin at byte 13, and the single-byte settings follow at 37 to 39.
constexpr std::size_t activeStageByte = 1;
constexpr std::size_t angleSnappingByte = 37;
constexpr std::size_t rateByte = 38;
constexpr std::size_t motionSyncByte = 39;
constexpr std::size_t idleByte = 1;  // of the link block, in minutes
constexpr int idleLeast = 60;
constexpr int idleMost = 1800;

// The first byte of stage k's colour (k from 0).
constexpr std::size_t colorByte(int stage) {
    // Stage 0 starts at 13 and stage 4 at 33. Entries are five bytes apart, but only the first
    // three are used as red, green and blue; the other two are left as they are.
    return 13 + 5 * static_cast<std::size_t>(stage);
}

// The stored value is little-endian and counts steps of 50 above 50. Bytes 1F 00 are 31, so 31 *
// 50 + 50 = 1600 DPI; 07 02 are 519, which gives 26000, the top of the model's range.
int stageDPI(const Bytes& sensor, int stage) {
    const std::size_t at = 2 + 2 * static_cast<std::size_t>(stage);
    return (sensor[at] | (sensor[at + 1] << 8)) * 50 + 50;
}

}  // namespace burstAirSettings

}  // namespace

PersistentStore BurstAirMouse::store() const {
    if (!originals_) return PersistentStore(std::nullopt);
    const Model* known = model();
    // Maps 0x5003 and 0x5004 to 0x5002 through the model, so every connection of a known mouse
    // works on the same originals and journal. An unlisted product is filed under its own id.
    const int memory = known ? known->memory.value : productID_;
    return PersistentStore(
        UnitOriginals(originals_, "burstair", UnitKey(vendorID, memory, std::nullopt), {}));
}

// `profile` counts from 0 while the region name counts from 1, so index 0 is "s1". The name is
// what originals and journal entries are found by, so changing it would orphan those already kept.
// The callbacks hold `this`, so a step must not outlive the device object.
Step BurstAirMouse::step(int profile, Bytes bytes) {
    const auto index = static_cast<std::uint8_t>(profile);
    using BurstAir::Sensor;
    // The mouse's DPI button moves the active stage; each of the five is always there to run.
    return Step(
               "s" + std::to_string(profile + 1), std::move(bytes),
               [](const Bytes& block) { return Sensor::make(block).has_value(); },
               [this, profile] { return sensor(profile); },
               [this, index](const Bytes& block) {
                   return link_->write(Block::sensor, index, 1, block);
               })
        .setByUser(
            {{Sensor::stageByte, 1}}, {},
            [](const Bytes& side, const Bytes& picked) {
                // The picked bytes are used only if they still form a valid sensor block;
                // otherwise `side` is kept.
                return Sensor::make(picked) ? picked : side;
            },
            Step::stepsRound(Sensor::stageByte, Sensor::stages));
}

// Every per-profile setter of this file ends here. The edit works on a copy, so when it fails
// nothing is sent, and an edit that leaves the bytes equal succeeds without a write or a journal
// entry. The bytes the edit started from go along with the step through based().
Status BurstAirMouse::change(const std::function<Status(Bytes&)>& edit) {
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    const int active = profiles->active;
    const auto old = sensor(active);
    if (!old) return fail(old.error());
    Bytes edited = *old;
    if (const Status done = edit(edited); !done) return done;
    if (edited == *old) return ok();
    return store().transaction({step(active, std::move(edited)).based(*old)});
}

// `old` and `now` are whole blocks, but only the first `count` bytes are sent. They must therefore
// be equal beyond `count`, or the block read back could never match `now`. The result is ok, the
// write's own error or `unverified` when the old bytes stand, and `damaged` when neither version
// can be confirmed.
Status BurstAirMouse::setBlock(Block block, const Bytes& old, const Bytes& now, std::size_t count) {
    auto leading = [count](const Bytes& bytes) {
        return ByteView(bytes.data(), std::min(count, bytes.size()));
    };
    const Status written = link_->write(block, 0, 0, leading(now));
    // The device kept its old bytes: say why the new ones are missing.
    auto kept = [&written]() -> Status {
        return written ? fail(PeripheralError::unverified) : written;
    };
    if (const auto back = link_->read(block, 0, 0)) {
        // Both a successful write and matching bytes are required. If a debounce change from 4 to
        // 8 reports an error but 8 did arrive, the 4 is written back and the error is returned, so
        // a failure means the old value is in force.
        if (written && *back == now) return ok();
        if (*back == old) return kept();
    }
    (void)link_->write(block, 0, 0, leading(old));
    // The outcome of the write above is ignored because this read alone decides whether the old
    // bytes are back.
    if (const auto again = link_->read(block, 0, 0); again && *again == old) return kept();
    return fail(PeripheralError::damaged);
}

Result<PointerSettings> BurstAirMouse::pointerSettings() {
    using namespace burstAirSettings;
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    const auto block = sensor(profiles->active);
    if (!block) return fail(block.error());
    // Counts from 0 in the block, while stages and profiles are numbered from 1 in the settings
    // handed out, hence the + 1 below.
    const int active = (*block)[activeStageByte];

    PointerSettings settings(std::nullopt, std::nullopt, std::nullopt);
    settings.dpi = stageDPI(*block, active);
    std::vector<DPIStages::Stage> stages;
    for (int k = 0; k < BurstAir::Sensor::stages; ++k) {
        const std::size_t at = colorByte(k);
        stages.emplace_back(static_cast<std::uint8_t>(k + 1), stageDPI(*block, k), std::nullopt,
                            RGB{(*block)[at], (*block)[at + 1], (*block)[at + 2]});
    }
    // The profile number travels with the stages, so that setDPIStages() can tell when the mouse
    // has changed profile since they were read.
    settings.stages =
        DPIStages(static_cast<std::uint8_t>(active + 1), std::move(stages), profiles->active + 1);
    // Least and most are the same: the mouse has a fixed set of stages, so none can be added or
    // removed.
    settings.stageCount = ClosedRange{BurstAir::Sensor::stages, BurstAir::Sensor::stages};
    settings.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};

    const auto liftOff = link_->read(Block::liftOff, 0, 0);
    if (!liftOff) return fail(liftOff.error());
    // An empty answer becomes 0xFF and is treated like a level outside the known heights: the
    // current level is left unset and the rest of the settings can still be shown.
    const std::uint8_t level = liftOff->empty() ? 0xFF : (*liftOff)[0];
    settings.liftOff = LiftOffState{
        level < BurstAir::liftOffHeights.size() ? std::optional<int>(level) : std::nullopt,
        {BurstAir::liftOffHeights.begin(), BurstAir::liftOffHeights.end()}};
    settings.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                         PointerSetting::activeStage, PointerSetting::stageColors,
                         PointerSetting::liftOff};
    const Model* known = model();
    settings.applyRange(std::nullopt, known ? known->range.value : std::nullopt);
    return settings;
}

Status BurstAirMouse::setDPI(int dpi, std::optional<int> vertical) {
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(dpi, vertical)) return fail(PeripheralError::invalidValue);
    // The active stage is taken from the block being edited, not from the settings checked above,
    // so the value goes to the stage active at that read even if the DPI button was pressed in
    // between.
    return change([dpi](Bytes& block) -> Status {
        auto sensor = BurstAir::Sensor::make(block);
        if (!sensor) return fail(PeripheralError::invalidResponse);
        sensor->setDPI(sensor->activeStage(), dpi);
        block = sensor->bytes();
        return ok();
    });
}

Status BurstAirMouse::setDPIStages(const DPIStages& stages) {
    using namespace burstAirSettings;
    const auto state = profileState();
    if (!state) return fail(state.error());
    // Stages read from profile 1 must not be written over profile 2 after the user has switched.
    // Stages that name no profile go to whichever is active.
    if (stages.profile && *stages.profile != (*state)->active) return fail(PeripheralError::stale);
    std::set<int> ids;
    for (const DPIStages::Stage& stage : stages.stages)
        ids.insert(stage.id - 1);
    // Both tests are needed. Ids 1, 1, 2, 3, 4 have the right size but lack stage 5, and six
    // stages with one id repeated give the right set but the wrong size.
    if (stages.stages.size() != BurstAir::Sensor::stages || ids != std::set<int>{0, 1, 2, 3, 4})
        return fail(PeripheralError::invalidValue);
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(stages)) return fail(PeripheralError::invalidValue);
    return change([&stages](Bytes& block) -> Status {
        auto sensor = BurstAir::Sensor::make(block);
        if (!sensor) return fail(PeripheralError::invalidResponse);
        for (const DPIStages::Stage& stage : stages.stages)
            sensor->setDPI(stage.id - 1, stage.dpi);
        // This replaces the whole block, so the active stage and the colours have to be set after
        // it or they would be lost.
        block = sensor->bytes();
        block[activeStageByte] = static_cast<std::uint8_t>(stages.activeID - 1);
        for (const DPIStages::Stage& stage : stages.stages) {
            // A stage without a colour keeps the one the mouse has.
            if (!stage.color) continue;
            const std::size_t at = colorByte(stage.id - 1);
            block[at] = stage.color->red;
            block[at + 1] = stage.color->green;
            block[at + 2] = stage.color->blue;
        }
        return ok();
    });
}

Status BurstAirMouse::setLiftOff(int level) {
    if (level != 0 && level != 1) return fail(PeripheralError::invalidValue);
    const auto old = link_->read(Block::liftOff, 0, 0);
    if (!old) return fail(old.error());
    // A mouse that reports a level outside the known heights is not written to.
    if (old->empty() || (*old)[0] >= BurstAir::liftOffHeights.size())
        return fail(PeripheralError::invalidValue);
    Bytes now = *old;
    now[0] = static_cast<std::uint8_t>(level);
    if (now == *old) return ok();
    return setBlock(Block::liftOff, *old, now, 1);
}

Result<std::optional<RateState>> BurstAirMouse::rateState() {
    using namespace burstAirSettings;
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    const auto block = sensor(profiles->active);
    if (!block) return fail(block.error());
    const std::vector<int> options(BurstAir::rates.begin(), BurstAir::rates.end());
    // The block holds an index into BurstAir::rates, not a frequency. The lookup relies on
    // sensor() having accepted the block.
    auto rate = PollingRate::make(options, BurstAir::rates[(*block)[rateByte]]);
    if (!rate) return std::optional<RateState>();
    return std::optional(RateState{*rate, true});
}

Status BurstAirMouse::setPollingRate(PollingRate rate) {
    // Sensor::setRate() is only handed a rate from the table, and the check comes before any
    // device traffic.
    if (std::ranges::find(BurstAir::rates, rate.hertz) == BurstAir::rates.end())
        return fail(PeripheralError::invalidValue);
    const int hertz = rate.hertz;
    return change([hertz](Bytes& block) -> Status {
        auto sensor = BurstAir::Sensor::make(block);
        if (!sensor) return fail(PeripheralError::invalidResponse);
        sensor->setRate(hertz);
        block = sensor->bytes();
        return ok();
    });
}

Result<SensorState> BurstAirMouse::sensorState() {
    using namespace burstAirSettings;
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    const auto block = sensor(profiles->active);
    if (!block) return fail(block.error());
    // Any value other than 0 reads as on, which includes the motion sync values above 1 that
    // setSensor() preserves.
    return SensorState({
        {SensorSetting::angleSnapping, Adjustable::toggle((*block)[angleSnappingByte] != 0, true)},
        {SensorSetting::motionSync, Adjustable::toggle((*block)[motionSyncByte] != 0, true)},
    });
}

Status BurstAirMouse::setSensor(SensorSetting setting, int value) {
    using namespace burstAirSettings;
    if (value != 0 && value != 1) return fail(PeripheralError::invalidValue);
    if (setting != SensorSetting::angleSnapping && setting != SensorSetting::motionSync)
        return fail(PeripheralError::notSupported);
    return change([setting, value](Bytes& block) -> Status {
        if (setting == SensorSetting::angleSnapping) {
            block[angleSnappingByte] = static_cast<std::uint8_t>(value);
        } else if (value == 0) {
            // Off is always written as 0. With the byte at 2, switching on changes nothing, so
            // change() sends nothing; switching off and on again ends at 1.
            block[motionSyncByte] = 0;
        } else if (block[motionSyncByte] <= 1) {
            // A larger value is the mouse's own kind of "on": keep it.
            block[motionSyncByte] = 1;
        }
        return ok();
    });
}

Result<SwitchState> BurstAirMouse::switchState() {
    const auto block = link_->read(Block::debounce, 0, 0);
    if (!block) return fail(block.error());
    if (block->empty()) return fail(PeripheralError::invalidResponse);
    const int value = (*block)[0];
    const Model* known = model();
    return SwitchState(
        {{SwitchSetting::debounce,
          known ? Adjustable(value, known->debounce.value, 1, Adjustable::Unit::milliseconds)
                : Adjustable::unbounded(value, Adjustable::Unit::milliseconds)}});
}

Status BurstAirMouse::setSwitch(SwitchSetting setting, int value) {
    if (setting != SwitchSetting::debounce) return fail(PeripheralError::invalidValue);
    const Model* known = model();
    if (known && !known->debounce.value.contains(value)) return fail(PeripheralError::invalidValue);
    // Bounds the value for a mouse without a model, which has no range to check against. Without
    // it the cast below would store 256 as 0.
    if (value < 0 || value > 0xFF) return fail(PeripheralError::invalidValue);
    const auto old = link_->read(Block::debounce, 0, 0);
    if (!old) return fail(old.error());
    if (old->empty()) return fail(PeripheralError::invalidResponse);
    Bytes now = *old;
    now[0] = static_cast<std::uint8_t>(value);
    if (now == *old) return ok();
    return setBlock(Block::debounce, *old, now, 1);
}

Result<PowerState> BurstAirMouse::powerState() {
    using namespace burstAirSettings;
    const auto block = link_->read(Block::link, 0, 0);
    if (!block) return fail(block.error());
    // The idle time is the second byte, so a block of one byte is refused before it is indexed.
    if (block->size() <= idleByte) return fail(PeripheralError::invalidResponse);
    // Stored in minutes and given in seconds: 10 becomes 600.
    return PowerState(
        {{PowerSetting::idle, Adjustable((*block)[idleByte] * 60, ClosedRange{idleLeast, idleMost},
                                         60, Adjustable::Unit::seconds)}});
}

Status BurstAirMouse::setPower(PowerSetting setting, int seconds) {
    using namespace burstAirSettings;
    // Only whole minutes can be stored, so 90 is refused and not rounded. The upper limit gives
    // 1800 / 60 = 30, which fits the byte.
    if (setting != PowerSetting::idle || seconds % 60 != 0 || seconds < idleLeast ||
        seconds > idleMost)
        return fail(PeripheralError::invalidValue);
    const auto old = link_->read(Block::link, 0, 0);
    if (!old) return fail(old.error());
    if (old->size() <= idleByte) return fail(PeripheralError::invalidResponse);
    Bytes now = *old;
    now[idleByte] = static_cast<std::uint8_t>(seconds / 60);
    if (now == *old) return ok();
    // The idle time sits at index 1, so two bytes must be sent for it to go out; the first is the
    // one just read, unchanged.
    return setBlock(Block::link, *old, now, 2);
}

}  // namespace cobaltine::turtlebeach
