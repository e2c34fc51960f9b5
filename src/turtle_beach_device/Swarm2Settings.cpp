// The Swarm II mouse's pointer, rate, sensor, switch, power and profile settings, and the probing
// rewrite of one setting. Every write but lift-off is a verified write (apply).
#include <algorithm>
#include <numeric>
#include <set>

#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"

namespace cobaltine::turtlebeach {

using Swarm2::Message;
using Swarm2::Order;
using Swarm2::Selector;
using Swarm2::Sensor;

namespace {

namespace swarm2Settings {

constexpr int stageLimit = 5;
constexpr std::size_t idleByte = 3;
// The debounce block holds its value twice, at this offset and at the next. setSwitch and rewrite
// refuse a block whose two copies differ.
constexpr std::size_t debounceByte = 3;

// The lift-off level of a code: its position in the heights, none for any other code.
std::optional<int> liftOffLevel(std::uint8_t code) {
    for (std::size_t i = 0; i < Sensor::heights.size(); ++i)
        if (Sensor::heights[i].first == code) return static_cast<int>(i);
    return std::nullopt;
}

// Counts from 1 in order: 3 gives 1, 2, 3. The max turns a negative count into an empty list; cast
// directly to size_t it would ask for a huge one.
std::vector<int> numbersUpTo(int count) {
    std::vector<int> list(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(list.begin(), list.end(), 1);
    return list;
}

// The one-byte order with its payload.
Message order(Order code, Bytes payload) {
    // The result is dereferenced without a test, so a caller must pass a code and payload for
    // which Swarm2::message yields a value.
    return *Swarm2::message(code, payload);
}

}  // namespace swarm2Settings

}  // namespace

// Settling comes before the read, and its failure is returned without reading the block.
Result<Bytes> Swarm2Mouse::block(Selector selector) {
    if (const Status settled = settle(); !settled) return fail(settled.error());
    return link_->read(selector, 0);
}

// Writes the part of the sensor record that the order carries. Both the new message and the one
// that takes it back are built before apply gets either, so a record that cannot be encoded in one
// of the two directions is refused with nothing sent. The comparison value is the whole Sensor,
// not just the changed field, so callers pass a copy of the record they read with only their own
// change in it. An unchanged record succeeds without a write.
Status Swarm2Mouse::writeSensor(const Sensor& old, const Sensor& now, Order order) {
    if (now == old) return ok();
    std::optional<Message> message;
    std::optional<Message> undo;
    switch (order) {
        case Order::stages:
            message = now.stagesOrder();
            undo = old.stagesOrder();
            break;
        case Order::rate:
            message = now.rateOrder();
            undo = old.rateOrder();
            // A rate record that cannot be encoded answers notSupported, where the stage and angle
            // orders fall through to invalidValue below. This covers motion sync too, since
            // setSensor sends it with the rate order.
            if (!message || !undo) return fail(PeripheralError::notSupported);
            break;
        default:
            message = now.angleOrder();
            undo = old.angleOrder();
            break;
    }
    if (!message || !undo) return fail(PeripheralError::invalidValue);
    return apply<Sensor>(*message, *undo, old, now, [this] { return sensor(); });
}

Result<PointerSettings> Swarm2Mouse::pointerSettings() {
    using namespace swarm2Settings;
    const auto record = sensor();
    if (!record) return fail(record.error());
    PointerSettings settings;
    const auto& active = record->stages[static_cast<std::size_t>(record->active)];
    // When the active stage is disabled, neither the stages nor the DPI are filled in; setDPI
    // refuses such a record as well.
    if (active.isEnabled) {
        std::vector<DPIStages::Stage> stages;
        for (int i = 0; i < stageLimit; ++i) {
            const auto& stage = record->stages[static_cast<std::size_t>(i)];
            // Ids are slot numbers, not positions in the list, so gaps survive: with slots 0 and 2
            // enabled the list holds ids 1 and 3. setDPIStages subtracts the 1 again.
            if (stage.isEnabled)
                stages.emplace_back(static_cast<std::uint8_t>(i + 1), stage.dpi, std::nullopt,
                                    stage.color);
        }
        // The record counts the active stage and the profile from 0, the settings from 1: active 2
        // in profile 0 becomes stage 3 of profile 1.
        settings.stages = DPIStages(static_cast<std::uint8_t>(record->active + 1),
                                    std::move(stages), record->profile + 1);
        settings.dpi = active.dpi;
    }
    settings.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                         PointerSetting::activeStage, PointerSetting::stageColors,
                         PointerSetting::liftOff};
    // After the editable parts: a model without a range loses its DPI and stage values.
    const Model* known = model();
    settings.applyRange(std::nullopt, known ? known->range.value : std::nullopt);
    settings.stageCount = ClosedRange{1, stageLimit};
    settings.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
    // The level is a position in Sensor::heights, so the two heights listed here have to stay in
    // that table's order. A code outside the table leaves the level empty, and setLiftOff then
    // refuses to change it.
    settings.liftOff = LiftOffState{liftOffLevel(record->liftOff),
                                    {LiftOffState::Height::veryLow, LiftOffState::Height::low}};
    return settings;
}

// Changes the DPI of the active stage only. The value is checked against the same settings that
// pointerSettings reports, then the record is read afresh and copied, so the other stages go back
// in the order as they were last read.
Status Swarm2Mouse::setDPI(int dpi, std::optional<int> vertical) {
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(dpi, vertical)) return fail(PeripheralError::invalidValue);
    const auto old = sensor();
    if (!old) return fail(old.error());
    Sensor now = *old;
    auto& stage = now.stages[static_cast<std::size_t>(now.active)];
    // The request was valid but the record just read has its active stage switched off, hence
    // invalidResponse and not invalidValue.
    if (!stage.isEnabled) return fail(PeripheralError::invalidResponse);
    stage.dpi = dpi;
    return writeSensor(*old, now, Order::stages);
}

// Replaces the whole set of stages. The request is checked completely before the write: profile,
// slot ids, active id, then the model's limits through allows. A slot that the request leaves out
// is disabled, but keeps its DPI and color in the record.
Status Swarm2Mouse::setDPIStages(const DPIStages& stages) {
    using namespace swarm2Settings;
    const auto state = profileState();
    if (!state) return fail(state.error());
    // Both numbers count from 1 here, because profileState has already added 1. A request made for
    // another profile is stale, so its stages do not land in the one now active.
    if (stages.profile && *state && *stages.profile != (*state)->active)
        return fail(PeripheralError::stale);
    // Stage ids name slots 1 to 5; an id 0 would index stage -1.
    std::set<int> indexes;
    for (const DPIStages::Stage& stage : stages.stages) {
        // The insert fails on a repeated id, so ids 2 and 2 are refused; otherwise the later stage
        // would silently overwrite the earlier in the same slot.
        if (stage.id < 1 || stage.id > stageLimit || !indexes.insert(stage.id - 1).second)
            return fail(PeripheralError::invalidValue);
    }
    if (stages.activeID < 1 || stages.activeID > stageLimit)
        return fail(PeripheralError::invalidValue);
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(stages)) return fail(PeripheralError::invalidValue);
    const auto old = sensor();
    if (!old) return fail(old.error());
    // Checks the profile again, now against the very record that is about to be changed, since the
    // mouse may have switched after the first check. This record counts from 0, so requested
    // profile 2 matches a stored 1.
    if (stages.profile && *stages.profile != old->profile + 1) return fail(PeripheralError::stale);
    Sensor now = *old;
    now.active = stages.activeID - 1;
    // Ids 1 and 3 give indexes 0 and 2: those slots are enabled, and 1, 3 and 4 are disabled.
    for (int i = 0; i < stageLimit; ++i)
        now.stages[static_cast<std::size_t>(i)].isEnabled = indexes.contains(i);
    for (const DPIStages::Stage& stage : stages.stages) {
        auto& target = now.stages[static_cast<std::size_t>(stage.id - 1)];
        target.dpi = stage.dpi;
        // A stage without a color keeps the one its slot already has.
        if (stage.color) target.color = *stage.color;
    }
    return writeSensor(*old, now, Order::stages);
}

// Sends the lift-off orders itself, without apply, so it carries its own check and undo. The
// record is read back after the send and must equal the wanted one as a whole; otherwise the old
// orders are sent and the record is read once more to learn what the mouse now holds.
Status Swarm2Mouse::setLiftOff(int level) {
    using namespace swarm2Settings;
    if (level != 0 && level != 1) return fail(PeripheralError::invalidValue);
    const auto old = sensor();
    if (!old) return fail(old.error());
    // The present code must be one of the known heights, or the change is refused before anything
    // is sent.
    if (!liftOffLevel(old->liftOff)) return fail(PeripheralError::invalidValue);
    Sensor now = *old;
    now.liftOff = Sensor::heights[static_cast<std::size_t>(level)].first;
    if (now == *old) return ok();
    const auto orders = now.liftOffOrders();
    const auto undo = old->liftOffOrders();
    // The undo orders must exist before the first send, since the failure path below relies on
    // them.
    if (!orders || !undo) return fail(PeripheralError::invalidValue);
    // A failed send is not returned at once: some of the orders may have arrived, so it goes
    // through the undo like a failed check.
    Status result = link_->send(*orders);
    if (result) {
        const auto back = sensor();
        if (!back)
            result = fail(back.error());
        else if (*back == now)
            return ok();
        else
            result = fail(PeripheralError::unverified);
    }
    (void)link_->send(*undo);
    // This reading decides the outcome, which is why the result of the undo send is dropped. With
    // the old record back, the first failure is returned; a different record, or none that can be
    // read, is reported as damaged.
    const auto again = sensor();
    if (again && *again == *old) return result;
    return fail(PeripheralError::damaged);
}

// Reports the rate of the path in use: the wireless one over the receiver, the wired one
// otherwise. The choices are the known model's rates, or the full Swarm2 list for an unknown
// model. When PollingRate::make gives nothing for the current rate, the answer is an empty state
// and not an error.
Result<std::optional<RateState>> Swarm2Mouse::rateState() {
    const auto record = sensor();
    if (!record) return fail(record.error());
    std::vector<int> options;
    if (const Model* known = model())
        options = known->rates.value;
    else
        options.assign(Swarm2::rates.begin(), Swarm2::rates.end());
    std::ranges::sort(options);
    const int current = byReceiver() ? record->wireless : record->wired;
    auto rate = PollingRate::make(options, current);
    if (!rate) return std::optional<RateState>();
    return std::optional(RateState{*rate, true});
}

// Accepts the rates that rateState offers, from the same two sources. Both the wired and the
// wireless rate are set, whichever path is in use, so 1000 replaces a pair of 500 and 1000 by 1000
// and 1000.
Status Swarm2Mouse::setPollingRate(PollingRate rate) {
    const Model* known = model();
    const bool offered = known ? std::ranges::find(known->rates.value, rate.hertz) !=
                                     known->rates.value.end()
                               : std::ranges::find(Swarm2::rates, rate.hertz) != Swarm2::rates.end();
    if (!offered) return fail(PeripheralError::invalidValue);
    const auto old = sensor();
    if (!old) return fail(old.error());
    Sensor now = *old;
    now.wired = rate.hertz;
    now.wireless = rate.hertz;
    return writeSensor(*old, now, Order::rate);
}

Result<SensorState> Swarm2Mouse::sensorState() {
    const auto record = sensor();
    if (!record) return fail(record.error());
    // A stored angle counts only while tuning is on: an angle of 5 with tuning off is shown as 0.
    // setSensor keeps to this by switching tuning off when the angle is set to 0.
    const int angle = record->tunesAngle ? record->angle : 0;
    const Model* known = model();
    return SensorState({
        {SensorSetting::angleSnapping, Adjustable::toggle(record->angleSnapping, true)},
        {SensorSetting::angle,
         known ? Adjustable(angle, known->angles.value, 1, Adjustable::Unit::degrees)
               : Adjustable::unbounded(angle, Adjustable::Unit::degrees)},
        {SensorSetting::motionSync, Adjustable::toggle(record->motionSync, true)},
    });
}

// Checks the value against the state that sensorState reports, so the limits shown and the limits
// enforced are the same. Snapping and angle travel in the angle order, motion sync in the rate
// order.
Status Swarm2Mouse::setSensor(SensorSetting setting, int value) {
    if (setting == SensorSetting::surface || setting == SensorSetting::rippleControl)
        return fail(PeripheralError::notSupported);
    const auto state = sensorState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(setting);
    // A setting that sensorState does not list ends here, which leaves motion sync as the one case
    // for the default branch of the switch below.
    if (found == state->settings.end() || !found->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    const auto old = sensor();
    if (!old) return fail(old.error());
    Sensor now = *old;
    switch (setting) {
        case SensorSetting::angleSnapping:
            now.angleSnapping = value == 1;
            return writeSensor(*old, now, Order::angle);
        case SensorSetting::angle:
            now.angle = value;
            now.tunesAngle = value != 0;
            return writeSensor(*old, now, Order::angle);
        default:
            now.motionSync = value == 1;
            return writeSensor(*old, now, Order::rate);
    }
}

Result<SwitchState> Swarm2Mouse::switchState() {
    using namespace swarm2Settings;
    const auto bytes = block(Selector::debounce);
    if (!bytes) return fail(bytes.error());
    const int value = (*bytes)[debounceByte];
    const Model* known = model();
    return SwitchState(
        {{SwitchSetting::debounce,
          known ? Adjustable(value, known->debounce.value, 1, Adjustable::Unit::milliseconds)
                : Adjustable::unbounded(value, Adjustable::Unit::milliseconds)}});
}

// Needs a known model, since its range is what bounds the value; for an unknown model switchState
// still reports the value, but it cannot be set. The range check also precedes the narrowing to
// one byte.
Status Swarm2Mouse::setSwitch(SwitchSetting setting, int value) {
    using namespace swarm2Settings;
    const Model* known = model();
    if (setting != SwitchSetting::debounce || !known || !known->debounce.value.contains(value))
        return fail(PeripheralError::invalidValue);
    const auto bytes = block(Selector::debounce);
    if (!bytes) return fail(bytes.error());
    const std::uint8_t current = (*bytes)[debounceByte];
    if ((*bytes)[debounceByte + 1] != current) return fail(PeripheralError::invalidResponse);
    if (current == value) return ok();
    const auto ms = static_cast<std::uint8_t>(value);
    // Going from 8 to 4 sends 4, 4 and holds 8, 8 for the way back. If the block then reads 4, 8,
    // the reader returns an empty optional, which equals neither the old value nor the new one, so
    // a half-taken write cannot pass for either.
    return apply<std::optional<int>>(
        order(Order::debounce, {ms, ms}), order(Order::debounce, {current, current}),
        std::optional<int>(current), std::optional<int>(value),
        [this]() -> Result<std::optional<int>> {
            const auto again = block(Selector::debounce);
            if (!again) return fail(again.error());
            if ((*again)[debounceByte] != (*again)[debounceByte + 1]) return std::optional<int>();
            return std::optional<int>((*again)[debounceByte]);
        });
}

Result<PowerState> Swarm2Mouse::powerState() {
    using namespace swarm2Settings;
    const auto bytes = block(Selector::idle);
    if (!bytes) return fail(bytes.error());
    // The block counts minutes and the state seconds, so a stored 5 becomes 300. The model's range
    // is scaled by the same 60, and the step of 60 keeps the choices on whole minutes.
    const int seconds = (*bytes)[idleByte] * 60;
    const Model* known = model();
    PowerState state(
        {{PowerSetting::idle,
          known ? Adjustable(seconds,
                             ClosedRange{known->idle.value.lower * 60, known->idle.value.upper * 60},
                             60, Adjustable::Unit::seconds)
                : Adjustable::unbounded(seconds, Adjustable::Unit::seconds)}});
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    // The saving switch comes from the profiles record, not from the idle block, so powerState
    // needs both reads to succeed.
    state.switches[PowerSwitch::saving] = blocks->saving();
    state.editableSwitches = {PowerSwitch::saving};
    return state;
}

Status Swarm2Mouse::setPower(PowerSetting setting, int seconds) {
    using namespace swarm2Settings;
    const Model* known = model();
    // Only whole minutes within the model's range pass: 300 becomes 5, while 90 is refused because
    // it leaves 30. Dividing before the remainder check would have turned 90 into 1 unnoticed.
    if (setting != PowerSetting::idle || !known || seconds % 60 != 0 ||
        !known->idle.value.contains(seconds / 60))
        return fail(PeripheralError::invalidValue);
    const auto bytes = block(Selector::idle);
    if (!bytes) return fail(bytes.error());
    const std::uint8_t current = (*bytes)[idleByte];
    const auto minutes = static_cast<std::uint8_t>(seconds / 60);
    if (current == minutes) return ok();
    return apply<int>(order(Order::idle, {minutes}), order(Order::idle, {current}), current,
                      minutes, [this]() -> Result<int> {
                          const auto again = block(Selector::idle);
                          if (!again) return fail(again.error());
                          return static_cast<int>((*again)[idleByte]);
                      });
}

// Tells whether the first record of the profile's base table is the left button. The profile
// counts from 0 here, and an empty table answers false. Activating a profile and switching saving
// both ask this first and refuse with notSupported when it is false.
Result<bool> Swarm2Mouse::keepsLeftClick(int profile) {
    const auto table = buttons(profile, false);
    if (!table) return fail(table.error());
    return !table->records.empty() && table->records.front() == Swarm2::Button::left;
}

// Saving shares one order with the active profile and the profile count, so those two are passed
// on as just read. Because that order names the active profile again, the left-click check is made
// on it even though the profile does not change.
Status Swarm2Mouse::setPower(PowerSwitch setting, bool isOn) {
    if (setting != PowerSwitch::saving) return fail(PeripheralError::notSupported);
    const auto old = profiles();
    if (!old) return fail(old.error());
    if (old->saving() == isOn) return ok();
    const auto sound = keepsLeftClick(old->active());
    if (!sound) return fail(sound.error());
    if (!*sound) return fail(PeripheralError::notSupported);
    const auto now = Swarm2::Profiles::make(old->active(), old->count(), isOn);
    return apply<Swarm2::Profiles>(now->order(), old->order(), *old, *now,
                                   [this] { return profiles(); });
}

// Each profile from 1 to the count is stored, a slot and selectable alike, so one list serves all
// three; none can be created or deleted. The active profile is shifted from 0-based to 1-based.
Result<std::optional<ProfileState>> Swarm2Mouse::profileState() {
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    const std::vector<int> all = swarm2Settings::numbersUpTo(blocks->count());
    return std::optional(ProfileState{
        .active = blocks->active() + 1,
        .stored = all,
        .slots = all,
        .selectable = all,
        .creatable = {},
        .deletable = {},
        .confirmsActivation = true,
        .standard = std::nullopt,
        .isLimitKnown = true,
    });
}

Status Swarm2Mouse::activateProfile(int number) {
    const auto old = profiles();
    if (!old) return fail(old.error());
    if (number < 1 || number > old->count()) return fail(PeripheralError::invalidValue);
    if (number == old->active() + 1) return ok();
    // The check is on the profile being switched to, before the switch: number 3 looks at index 2.
    // The present profile's table plays no part.
    const auto sound = keepsLeftClick(number - 1);
    if (!sound) return fail(sound.error());
    if (!*sound) return fail(PeripheralError::notSupported);
    const auto now = Swarm2::Profiles::make(number - 1, old->count(), old->saving());
    return apply<Swarm2::Profiles>(now->order(), old->order(), *old, *now,
                                   [this] { return profiles(); });
}

// Writes a setting's present value back to it and reads it again, so a successful rewrite leaves
// the value as it was. Settings that share an order share a branch. The refusedUnsent answers are
// given before the setting's own messages go out, which sets them apart from a failed send or an
// unverified result; keep new refusals ahead of the send too.
Status Swarm2Mouse::rewrite(const Stored& setting) {
    // Sends the messages and checks the value read afterwards equals the one before.
    auto again = [this]<class T>(const std::vector<Message>& messages, const T& before,
                                 const std::function<Result<T>()>& read) -> Status {
        if (const Status sent = link_->send(messages); !sent) return sent;
        const auto after = read();
        if (!after) return fail(after.error());
        return *after == before ? ok() : fail(PeripheralError::unverified);
    };
    const std::function<Result<Sensor>()> readSensor = [this] { return sensor(); };
    const bool isStages = setting == Stored::pointer(PointerSetting::dpi) ||
                          setting == Stored::pointer(PointerSetting::stageValues) ||
                          setting == Stored::pointer(PointerSetting::activeStage) ||
                          setting == Stored::pointer(PointerSetting::stageColors);
    const bool isAngle = setting == Stored::sensor(SensorSetting::angleSnapping) ||
                         setting == Stored::sensor(SensorSetting::angle);
    const bool isRate =
        setting == Stored::sensor(SensorSetting::motionSync) || setting == Stored::rate;
    const bool isLiftOff = setting == Stored::pointer(PointerSetting::liftOff);
    if (isStages || isAngle || isRate || isLiftOff) {
        // Over the receiver, the rate order goes out only on a link that has events; without them
        // the rewrite ends before the record is read.
        if (isRate && byReceiver() && !link_->exchange().hasEvents())
            return refusedUnsent(PeripheralError::failure);
        const auto before = sensor();
        if (!before) return fail(before.error());
        std::vector<Message> messages;
        if (isLiftOff) {
            const auto orders = before->liftOffOrders();
            if (!orders) return refusedUnsent(PeripheralError::notSupported);
            messages = *orders;
        } else {
            const auto message = isStages  ? before->stagesOrder()
                                 : isAngle ? before->angleOrder()
                                           : before->rateOrder();
            // A pair such as 1000 wired and 500 wireless is refused, not rewritten, and so is a
            // rate that cannot be encoded. The invalidValue below is therefore left to the stage
            // and angle orders.
            if (isRate && (before->wired != before->wireless || !message))
                return refusedUnsent(PeripheralError::notSupported);
            if (!message) return refusedUnsent(PeripheralError::invalidValue);
            messages = {*message};
        }
        return again(messages, *before, readSensor);
    }
    if (setting == Stored::power(PowerSetting::idle)) {
        const std::function<Result<int>()> readIdle = [this]() -> Result<int> {
            const auto bytes = block(Selector::idle);
            if (!bytes) return fail(bytes.error());
            return static_cast<int>((*bytes)[swarm2Settings::idleByte]);
        };
        const auto before = readIdle();
        if (!before) return fail(before.error());
        return again({swarm2Settings::order(Order::idle, {static_cast<std::uint8_t>(*before)})},
                     *before, readIdle);
    }
    if (setting == Stored::switches(SwitchSetting::debounce)) {
        const auto bytes = block(Selector::debounce);
        if (!bytes) return fail(bytes.error());
        const std::uint8_t ms = (*bytes)[swarm2Settings::debounceByte];
        // The order is built from one value sent twice, so a block with differing copies could not
        // be written back unchanged.
        if ((*bytes)[swarm2Settings::debounceByte + 1] != ms)
            return refusedUnsent(PeripheralError::notSupported);
        const std::function<Result<Bytes>()> readBlock = [this] {
            return block(Selector::debounce);
        };
        // The comparison is over the whole debounce block, where setSwitch compares only the
        // value.
        return again({swarm2Settings::order(Order::debounce, {ms, ms})}, *bytes, readBlock);
    }
    if (setting == Stored::powerSwitch(PowerSwitch::saving) || setting == Stored::activeProfile) {
        if (byReceiver() && !link_->exchange().hasEvents())
            return refusedUnsent(PeripheralError::failure);
        const auto before = profiles();
        if (!before) return fail(before.error());
        const auto sound = keepsLeftClick(before->active());
        if (!sound) return fail(sound.error());
        // The record is read again after the left-click check, just before it is written back:
        // a profile the user picked on the mouse meanwhile is the user's, and the check was of
        // another profile than the one running now. Nothing is written, nothing learnt.
        const auto now = profiles();
        if (!now) return fail(now.error());
        // This comes before the test of the left-click answer, because that answer belongs to the
        // profile in the first reading.
        if (*now != *before) return refusedUnsent(PeripheralError::stale);
        if (!*sound) return refusedUnsent(PeripheralError::notSupported);
        const std::function<Result<Swarm2::Profiles>()> readProfiles = [this] {
            return profiles();
        };
        return again({now->order()}, *now, readProfiles);
    }
    if (setting == Stored::inputs) {
        // Held until the return, so both tables are read and written back under one hold.
        const auto held = holdMemory();
        const auto blocks = profiles();
        if (!blocks) return fail(blocks.error());
        const auto base = buttons(blocks->active(), false);
        if (!base) return fail(base.error());
        const auto layer = buttons(blocks->active(), true);
        if (!layer) return fail(layer.error());
        // Only the base table has to start with the left button; the second layer is written back
        // whatever it holds.
        if (base->records.empty() || base->records.front() != Swarm2::Button::left)
            return refusedUnsent(PeripheralError::notSupported);
        // Each step writes the table's own bytes and is based on those same bytes, so old and new
        // contents are equal. Both layers go in one journaled call.
        return journaled({step(blocks->active(), false, base->bytes()).based(base->bytes()),
                          step(blocks->active(), true, layer->bytes()).based(layer->bytes())});
    }
    return refusedUnsent(PeripheralError::notSupported);
}

}  // namespace cobaltine::turtlebeach
