// The Kone II's pointer, rate, sensor, switch and power settings. DPI stages, polling rate and
// light-off time live in the active profile's settings block; lift-off, angle snapping and
// debounce in the global block. Every edit reseals its block and is written only when it changed.
#include <algorithm>

#include "turtle_beach_device/Kone2Mouse.h"

namespace cobaltine::turtlebeach {


namespace {

namespace kone2Settings {

constexpr int secondsPerMinute = 60;

// Stages sit two bytes apart, so stage index 2 starts 4 bytes after dpiByte. The index counts from
// 0 and is not checked here; callers must keep it below Kone2::Settings::stages.
std::size_t horizontalAt(int stage) {
    return Kone2::Settings::dpiByte + 2 * static_cast<std::size_t>(stage);
}

std::size_t verticalAt(int stage) {
    return Kone2::Settings::verticalByte + 2 * static_cast<std::size_t>(stage);
}

// Writes both axes of a stage index (the vertical one takes the horizontal value when absent).
void putStage(Bytes& block, int stage, int dpi, std::optional<int> vertical) {
    Kone2::Settings::setDPI(block, dpi, horizontalAt(stage));
    Kone2::Settings::setDPI(block, vertical.value_or(dpi), verticalAt(stage));
}

// A known model narrows the offer to its own rates; without one, the whole protocol table is
// offered. rateState and setPollingRate both use this list, so what is shown and what is accepted
// agree.
std::vector<int> offeredRates(const Kone2Mouse::Model* known) {
    if (known) return known->rates.value;
    return {Kone2::Settings::rates.begin(), Kone2::Settings::rates.end()};
}

}  // namespace kone2Settings

}  // namespace

// Reads the active profile's settings block afresh on each call. The block must pass isSound for
// that very profile, so a damaged block, or one that belongs to another profile, fails as
// invalidResponse before its bytes are interpreted.
Result<Bytes> Kone2Mouse::activeSettings() {
    const auto profile = active();
    if (!profile) return fail(profile.error());
    auto block = contents(Kone2::Block::settings, *profile);
    if (!block) return fail(block.error());
    if (!Kone2::isSound(*block, Kone2::Block::settings, *profile))
        return fail(PeripheralError::invalidResponse);
    return block;
}

// Read, edit and write in one pass, shared by the DPI, stage, idle and rate setters. The edit
// works on a copy and may refuse, in which case its status is returned and nothing is written. The
// profile is asked for again here, so an edit must not rely on a block its caller read earlier.
Status Kone2Mouse::change(const std::function<Status(Bytes&)>& edit) {
    const auto profile = active();
    if (!profile) return fail(profile.error());
    const auto block = contents(Kone2::Block::settings, *profile);
    if (!block) return fail(block.error());
    if (!Kone2::isSound(*block, Kone2::Block::settings, *profile))
        return fail(PeripheralError::invalidResponse);
    Bytes edited = *block;
    if (const Status done = edit(edited); !done) return done;
    if (edited == *block) return ok();
    // The step carries the block the edit started from as its base, so the write is tied to that
    // content and not just to the wanted bytes.
    return write(step(Kone2::Block::settings, *profile, std::move(edited)).based(*block));
}

// Builds the pointer state from two blocks: stages from the active profile's settings, lift-off
// from the global block. The setters for DPI, stages and lift-off call it first and validate
// against its result.
Result<PointerSettings> Kone2Mouse::pointerSettings() {
    using namespace kone2Settings;
    const auto block = activeSettings();
    if (!block) return fail(block.error());
    PointerSettings settings(std::nullopt, std::nullopt, std::nullopt);
    const int active = (*block)[Kone2::Settings::stageByte];
    // The index comes from the device and is used below to index the stage vector. One past the
    // last stage yields settings without values instead of an error.
    if (active >= Kone2::Settings::stages) return settings;

    std::vector<DPIStages::Stage> stages;
    for (int i = 0; i < Kone2::Settings::stages; ++i) {
        const int x = Kone2::Settings::dpi(*block, horizontalAt(i));
        const int y = Kone2::Settings::dpi(*block, verticalAt(i));
        // Stage ids count from 1 while the block counts from 0. The vertical value is filled only
        // when it differs: 800 by 800 gives no vertical, 800 by 1600 gives 1600.
        stages.emplace_back(static_cast<std::uint8_t>(i + 1), x,
                            y == x ? std::nullopt : std::optional<int>(y), std::nullopt);
    }
    // Copied out before the vector is moved into DPIStages below; reading it afterwards would
    // index a moved-from vector.
    settings.dpi = stages[static_cast<std::size_t>(active)].dpi;
    settings.vertical = stages[static_cast<std::size_t>(active)].vertical;
    settings.hasIndependentAxes = true;
    // Both numbers shift from the block's 0-based form: stage byte 2 becomes active id 3, and
    // profile byte 0 becomes profile 1. setDPIStages reverses the shift.
    settings.stages = DPIStages(static_cast<std::uint8_t>(active + 1), std::move(stages),
                                (*block)[Kone2::Settings::profileByte] + 1);
    settings.stageCount = ClosedRange{Kone2::Settings::stages, Kone2::Settings::stages};
    settings.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
    settings.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                         PointerSetting::activeStage};

    const auto global = this->global();
    if (!global) return fail(global.error());
    const int level = (*global)[Kone2::Global::liftOffByte];
    // A level beyond the height table is reported as absent, and lift-off is then left out of the
    // editable settings, which makes setLiftOff refuse.
    const bool isKnown = level < static_cast<int>(Kone2::Global::heights.size());
    settings.liftOff = LiftOffState{isKnown ? std::optional<int>(level) : std::nullopt,
                                    {Kone2::Global::heights.begin(), Kone2::Global::heights.end()}};
    if (isKnown) settings.editable.insert(PointerSetting::liftOff);

    const Model* known = model();
    settings.applyRange(std::nullopt, known ? known->range.value : std::nullopt);
    return settings;
}

// Changes only the stage that is active when the block is edited; the other stages keep their
// values. Without a vertical value, both axes get the same DPI.
Status Kone2Mouse::setDPI(int dpi, std::optional<int> vertical) {
    using namespace kone2Settings;
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(dpi, vertical)) return fail(PeripheralError::invalidValue);
    return change([dpi, vertical](Bytes& block) -> Status {
        const int stage = block[Kone2::Settings::stageByte];
        // change reads the block again, so the index checked by pointerSettings may no longer be
        // the one used. Without this check, a bad index would place the DPI outside the stage
        // slots.
        if (stage >= Kone2::Settings::stages) return fail(PeripheralError::invalidValue);
        putStage(block, stage, dpi, vertical);
        return ok();
    });
}

// Replaces all stage values and the active stage in one write. The list must carry the same ids in
// the same order as the mouse's own, so stages can't be added, removed or reordered.
Status Kone2Mouse::setDPIStages(const DPIStages& stages) {
    using namespace kone2Settings;
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    const auto profile = active();
    if (!profile) return fail(profile.error());
    // A list made for another profile is stale. The profile in the list counts from 1, hence the +
    // 1: active profile 2 matches a list for profile 3.
    if (stages.profile && *stages.profile != *profile + 1) return fail(PeripheralError::stale);
    if (!settings->stages) return fail(PeripheralError::invalidValue);
    const auto& current = settings->stages->stages;
    const bool sameIDs = std::ranges::equal(
        stages.stages, current,
        [](const DPIStages::Stage& a, const DPIStages::Stage& b) { return a.id == b.id; });
    if (!sameIDs) return fail(PeripheralError::invalidValue);
    // A stage with a color is refused, since putStage writes nothing but the two DPI values and
    // the color would be silently lost.
    if (!settings->allows(stages) ||
        std::ranges::any_of(stages.stages,
                            [](const DPIStages::Stage& stage) { return stage.color.has_value(); }))
        return fail(PeripheralError::invalidValue);
    return change([&stages](Bytes& block) -> Status {
        // Checked again against the block being edited, because the active profile may have
        // switched between the check above and the read in change.
        if (stages.profile && *stages.profile != block[Kone2::Settings::profileByte] + 1)
            return fail(PeripheralError::stale);
        for (const DPIStages::Stage& stage : stages.stages)
            putStage(block, stage.id - 1, stage.dpi, stage.vertical);
        // An active id of 0 selects the first stage, as id 1 does; id 4 is stored as 3. Without
        // the special case, 0 - 1 would wrap to 255 in the byte.
        block[Kone2::Settings::stageByte] =
            static_cast<std::uint8_t>(stages.activeID == 0 ? 0 : stages.activeID - 1);
        block = Kone2::sealed(block);
        return ok();
    });
}

// Needs a stored level that is already known, because only then does pointerSettings mark lift-off
// editable. Edits the global block directly, as change handles only profile settings.
Status Kone2Mouse::setLiftOff(int level) {
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->editable.contains(PointerSetting::liftOff) || (level != 0 && level != 1))
        return fail(PeripheralError::invalidValue);
    const auto old = global();
    if (!old) return fail(old.error());
    Bytes now = *old;
    now[Kone2::Global::liftOffByte] = static_cast<std::uint8_t>(level);
    now = Kone2::sealed(now);
    if (now == *old) return ok();
    return write(globalStep(std::move(now)).based(*old));
}

Result<SensorState> Kone2Mouse::sensorState() {
    const auto block = global();
    if (!block) return fail(block.error());
    const int snapping = (*block)[Kone2::Global::angleSnappingByte];
    // The byte is a plain 0 or 1. Any other value is reported as an invalid response rather than
    // read as on or off.
    if (snapping > 1) return fail(PeripheralError::invalidResponse);
    return SensorState({{SensorSetting::angleSnapping, Adjustable::toggle(snapping == 1, true)}});
}

Status Kone2Mouse::setSensor(SensorSetting setting, int value) {
    if (setting != SensorSetting::angleSnapping || (value != 0 && value != 1))
        return fail(PeripheralError::invalidValue);
    const auto old = global();
    if (!old) return fail(old.error());
    // A stored value that sensorState could not interpret is not overwritten.
    if ((*old)[Kone2::Global::angleSnappingByte] > 1) return fail(PeripheralError::invalidValue);
    Bytes now = *old;
    now[Kone2::Global::angleSnappingByte] = value == 1 ? 1 : 0;
    now = Kone2::sealed(now);
    if (now == *old) return ok();
    return write(globalStep(std::move(now)).based(*old));
}

Result<SwitchState> Kone2Mouse::switchState() {
    const auto block = global();
    if (!block) return fail(block.error());
    const int value = (*block)[Kone2::Global::debounceByte];
    const Model* known = model();
    // Without a known model there are no limits to offer, so the value is shown unbounded, which
    // setSwitch takes as read-only.
    return SwitchState(
        {{SwitchSetting::debounce,
          known ? Adjustable(value, known->debounce.value, 1, Adjustable::Unit::milliseconds)
                : Adjustable::unbounded(value, Adjustable::Unit::milliseconds)}});
}

Status Kone2Mouse::setSwitch(SwitchSetting setting, int value) {
    if (setting != SwitchSetting::debounce) return fail(PeripheralError::invalidValue);
    const auto state = switchState();
    if (!state) return fail(state.error());
    const auto& debounce = state->settings.at(SwitchSetting::debounce);
    // Accepts only values within the model's range and step, so the clamp to one byte further down
    // is a last guard.
    if (!debounce.isBounded || !debounce.accepts(value)) return fail(PeripheralError::invalidValue);
    const auto old = global();
    if (!old) return fail(old.error());
    Bytes now = *old;
    now[Kone2::Global::debounceByte] = static_cast<std::uint8_t>(std::clamp(value, 0, 0xFF));
    now = Kone2::sealed(now);
    if (now == *old) return ok();
    return write(globalStep(std::move(now)).based(*old));
}

// The block stores whole minutes while callers see seconds: a byte of 15 reads as 900. The model's
// limits are scaled the same way, with a step of 60.
Result<PowerState> Kone2Mouse::powerState() {
    using namespace kone2Settings;
    const auto block = activeSettings();
    if (!block) return fail(block.error());
    const int seconds = (*block)[Kone2::Settings::idleByte] * secondsPerMinute;
    const Model* known = model();
    if (!known)
        return PowerState({{PowerSetting::idle,
                            Adjustable::unbounded(seconds, Adjustable::Unit::seconds)}});
    const ClosedRange minutes = known->idle.value;
    return PowerState({{PowerSetting::idle,
                        Adjustable(seconds,
                                   ClosedRange{minutes.lower * secondsPerMinute,
                                               minutes.upper * secondsPerMinute},
                                   secondsPerMinute, Adjustable::Unit::seconds)}});
}

Status Kone2Mouse::setPower(PowerSetting setting, int seconds) {
    using namespace kone2Settings;
    if (setting != PowerSetting::idle) return fail(PeripheralError::invalidValue);
    const auto state = powerState();
    if (!state) return fail(state.error());
    const auto& idle = state->settings.at(PowerSetting::idle);
    if (!idle.isBounded || !idle.accepts(seconds)) return fail(PeripheralError::invalidValue);
    return change([seconds](Bytes& block) -> Status {
        // Division turns seconds back into the stored minutes, so 900 becomes 15.
        block[Kone2::Settings::idleByte] =
            static_cast<std::uint8_t>(std::clamp(seconds / secondsPerMinute, 0, 0xFF));
        block = Kone2::sealed(block);
        return ok();
    });
}

// An empty optional means the rate can't be shown: the block holds no readable rate, or
// PollingRate::make does not accept it with the offered rates. Only failed reads are errors.
Result<std::optional<RateState>> Kone2Mouse::rateState() {
    using namespace kone2Settings;
    const std::vector<int> rates = offeredRates(model());
    const auto block = activeSettings();
    if (!block) return fail(block.error());
    const auto hertz = Kone2::Settings::hertz(*block);
    if (!hertz) return std::optional<RateState>();
    auto rate = PollingRate::make(rates, *hertz);
    if (!rate) return std::optional<RateState>();
    return std::optional(RateState{*rate, true});
}

// Requires a current rate that rateState could read, then a new one from the offered list.
Status Kone2Mouse::setPollingRate(PollingRate rate) {
    using namespace kone2Settings;
    const auto state = rateState();
    if (!state) return fail(state.error());
    if (!*state || !(*state)->isEditable) return fail(PeripheralError::invalidValue);
    const std::vector<int> rates = offeredRates(model());
    if (std::ranges::find(rates, rate.hertz) == rates.end())
        return fail(PeripheralError::invalidValue);
    const int hertz = rate.hertz;
    return change([hertz](Bytes& block) -> Status {
        const auto& table = Kone2::Settings::rates;
        const auto found = std::ranges::find(table, hertz);
        if (found == table.end()) return ok();
        // The block stores the rate's position in the protocol table, not in the model's list: the
        // table's third rate is stored as 2.
        block[Kone2::Settings::rateByte] = static_cast<std::uint8_t>(found - table.begin());
        block = Kone2::sealed(block);
        return ok();
    });
}

}  // namespace cobaltine::turtlebeach
