// The setters of pointer, rate, power, sensor, switch, wheel, audio, name, host and indicator
// settings: each picks its queue key, the settings whose locks apply, what is shown at once and
// the device operation, and hands them to the change path.
#include <string>

#include "peripherals/EnumNames.h"
#include "peripherals/contract/HostOrders.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/WheelDevice.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

using Device = DeviceStore::Device;

// The current stages of the selected device, when it shows any.
std::optional<DPIStages> stagesOf(const std::optional<Device>& device) {
    // With no device selected, or one without a pointer, the result is empty, and setStages then
    // tests all three stage locks.
    if (!device || !device->state.pointer) return std::nullopt;
    return device->state.pointer->stages;
}

// Compares colors position by position. A different number of stages counts as a difference, which
// also keeps the index within both lists.
bool sameColors(const DPIStages& a, const DPIStages& b) {
    if (a.stages.size() != b.stages.size()) return false;
    for (std::size_t i = 0; i < a.stages.size(); ++i)
        if (a.stages[i].color != b.stages[i].color) return false;
    return true;
}

// Leaves out colors and the active stage, since each has a lock of its own. Stages are matched by
// position, so swapping two stages with the same dpi but different ids still counts as a change of
// values.
bool sameValues(const DPIStages& a, const DPIStages& b) {
    if (a.stages.size() != b.stages.size()) return false;
    for (std::size_t i = 0; i < a.stages.size(); ++i) {
        const auto& x = a.stages[i];
        const auto& y = b.stages[i];
        if (x.id != y.id || x.dpi != y.dpi || x.vertical != y.vertical) return false;
    }
    return true;
}

// Shows `value` in the entry of `setting`, when the state has one.
template <class Setting>
void show(std::map<Setting, Adjustable>& settings, Setting setting, int value) {
    // A setting without an entry is not added, so a value the state never listed does not appear
    // on screen. The write is queued all the same.
    if (const auto it = settings.find(setting); it != settings.end()) it->second.value = value;
}

}  // namespace

// Both lambdas capture by value, because the write runs later from the queue, after the arguments
// are gone. A locked setting or no selected link makes the change path return before anything is
// shown or queued.
void DeviceStore::setDPI(int dpi, std::optional<int> vertical) {
    change(
        "dpi",
        [=](Device& d) {
            if (!d.state.pointer) return;
            d.state.pointer->dpi = dpi;
            // A vertical value equal to the horizontal one is shown as none: 800 with 800 leaves
            // just 800. The device operation still receives both numbers as given.
            d.state.pointer->vertical = vertical == dpi ? std::nullopt : vertical;
        },
        {Stored::pointer(PointerSetting::dpi)},
        writing(on<PointerDevice>([=](PointerDevice& p) { return p.setDPI(dpi, vertical); })));
}

// Sends the whole set in one write, even when just one part differs. With a lock on colors alone,
// moving the active stage still passes, while recoloring a stage stops the entire change.
void DeviceStore::setStages(const DPIStages& stages) {
    // Has to be read before the change path runs, because that shows the new stages at once and a
    // later comparison would find no difference.
    const auto current = stagesOf(selected());
    // Only what changes against the current stages is tested for locks.
    std::vector<Stored> locking;
    if (!current || current->activeID != stages.activeID)
        locking.push_back(Stored::pointer(PointerSetting::activeStage));
    if (!current || !sameColors(*current, stages))
        locking.push_back(Stored::pointer(PointerSetting::stageColors));
    // Adding or removing a stage fails both comparisons on the count, so it needs colors and
    // values unlocked. If nothing differs the list stays empty: no lock can stop the write, which
    // is still queued.
    if (!current || !sameValues(*current, stages))
        locking.push_back(Stored::pointer(PointerSetting::stageValues));
    change(
        "stages",
        [=](Device& d) {
            if (d.state.pointer) d.state.pointer->stages = stages;
        },
        locking,
        writing(on<PointerDevice>([=](PointerDevice& p) { return p.setDPIStages(stages); })));
}

// The hold color falls under the same lock as the stage colors, so that lock is tested only when
// the color differs from the one shown. Without a shown hold there is nothing to match, and a hold
// that brings a color needs both locks open.
void DeviceStore::setHoldStage(const HoldStage& hold) {
    const auto device = selected();
    std::optional<RGB> color;
    if (device && device->state.pointer && device->state.pointer->hold)
        color = device->state.pointer->hold->color;
    std::vector<Stored> locking{Stored::pointer(PointerSetting::hold)};
    if (color != hold.color) locking.push_back(Stored::pointer(PointerSetting::stageColors));
    change(
        "hold",
        [=](Device& d) {
            if (d.state.pointer) d.state.pointer->hold = hold;
        },
        locking,
        writing(on<PointerDevice>([=](PointerDevice& p) { return p.setHoldStage(hold); })));
}

// The level is shown only where the state already has a lift-off entry; none is created here.
void DeviceStore::setLiftOff(int level) {
    change(
        "liftOff",
        [=](Device& d) {
            if (d.state.pointer && d.state.pointer->liftOff)
                d.state.pointer->liftOff->level = level;
        },
        {Stored::pointer(PointerSetting::liftOff)},
        writing(on<PointerDevice>([=](PointerDevice& p) { return p.setLiftOff(level); })));
}

void DeviceStore::setPollingRate(const PollingRate& rate) {
    change(
        "polling",
        [=](Device& d) {
            if (d.state.rate) d.state.rate->polling = rate;
        },
        {Stored::rate},
        writing(on<RateDevice>([=](RateDevice& r) { return r.setPollingRate(rate); })));
}

// The setting's name is part of the queue key, so changes to two different sensor settings wait as
// separate items.
void DeviceStore::setSensor(SensorSetting setting, int value) {
    change(
        "sensor." + std::string(toText(setting)),
        [=](Device& d) {
            if (d.state.sensor) show(d.state.sensor->settings, setting, value);
        },
        {Stored::sensor(setting)},
        writing(on<SensorDevice>([=](SensorDevice& s) { return s.setSensor(setting, value); })));
}

void DeviceStore::setSwitch(SwitchSetting setting, int value) {
    change(
        "switch." + std::string(toText(setting)),
        [=](Device& d) {
            if (d.state.switches) show(d.state.switches->settings, setting, value);
        },
        {Stored::switches(setting)},
        writing(on<SwitchDevice>([=](SwitchDevice& s) { return s.setSwitch(setting, value); })));
}

// Unlike the numeric settings, a toggle missing from the state is added by the index operator and
// shown from then on.
void DeviceStore::setWheel(WheelSetting setting, bool isOn) {
    change(
        "wheel" + std::string(toText(setting)),
        [=](Device& d) {
            if (d.state.wheel) d.state.wheel->toggles[setting] = isOn;
        },
        {Stored::wheel(setting)},
        writing(on<WheelDevice>([=](WheelDevice& w) { return w.setWheel(setting, isOn); })));
}

void DeviceStore::setAudio(AudioSetting setting, int value) {
    change(
        "audio." + std::string(toText(setting)),
        [=](Device& d) {
            if (d.state.audio) show(d.state.audio->settings, setting, value);
        },
        {Stored::audio(setting)},
        writing(on<AudioDevice>([=](AudioDevice& a) { return a.setAudio(setting, value); })));
}

// A name that is not editable stays as shown, though the write is queued unless the setting is
// locked.
void DeviceStore::setDeviceName(const std::string& name) {
    change(
        "deviceName",
        [=](Device& d) {
            if (d.state.name && d.state.name->isEditable()) d.state.name->value = name;
        },
        {Stored::deviceName},
        writing(on<NamingDevice>([=](NamingDevice& n) { return n.setDeviceName(name); })));
}

void DeviceStore::setIndicators(const std::vector<IndicatorMode>& modes) {
    change(
        "indicators",
        [=](Device& d) {
            if (d.state.indicators) d.state.indicators->modes = modes;
        },
        {Stored::indicators},
        writing(on<IndicatorDevice>([=](IndicatorDevice& i) { return i.setIndicators(modes); })));
}

// Nothing is shown in advance and no lock is tested, so the hosts on screen change only with the
// read-back after the action.
void DeviceStore::performHost(HostAction action, const HostID& host, HostConsequence consequence) {
    // The consequence the user accepted goes along unchecked; the device operation checks it
    // against the hosts as they are when it runs.
    change(
        "host." + std::string(toText(action)), [](Device&) {}, {},
        writing(
            on<HostDevice>([=](HostDevice& h) { return perform(h, action, host, consequence); })));
}

void DeviceStore::setPower(PowerSetting setting, int value) {
    change(
        "power." + std::string(toText(setting)),
        [=](Device& d) {
            if (d.state.power) show(d.state.power->settings, setting, value);
        },
        {Stored::power(setting)},
        writing(on<PowerDevice>([=](PowerDevice& p) { return p.setPower(setting, value); })));
}

// The longer key prefix keeps these switches apart from the numeric power settings in the queue.
void DeviceStore::setPower(PowerSwitch option, bool isOn) {
    change(
        "power.switch." + std::string(toText(option)),
        [=](Device& d) {
            if (d.state.power) d.state.power->switches[option] = isOn;
        },
        {Stored::powerSwitch(option)},
        writing(on<PowerDevice>([=](PowerDevice& p) { return p.setPower(option, isOn); })));
}

// Splits one request into the steps the power state works out. Each step goes through the change
// path by itself, with its own key and lock test, so a locked step does not hold back the other.
void DeviceStore::setPowerTo(PowerSetting setting, std::optional<int> value) {
    // This copy keeps the state as it was at the call, so showing the first step does not alter
    // the steps still to come.
    const auto device = selected();
    if (!device || !device->state.power) return;
    // Switched on before the value is written: the two keys differ, so both stay queued in
    // this order.
    for (const PowerChange& step : device->state.power->changes(setting, value)) {
        if (const auto* activate = std::get_if<PowerChange::Activate>(&step.change)) {
            // Copied out because the queued write outlives the step that the pointer leads into.
            const bool isOn = activate->isOn;
            change(
                "power.active." + std::string(toText(setting)),
                [=](Device& d) {
                    if (d.state.power) d.state.power->active[setting] = isOn;
                },
                {Stored::powerActive(setting)}, writing(on<PowerDevice>([=](PowerDevice& p) {
                    return p.setPowerActive(setting, isOn);
                })));
        } else {
            // Any step that is not an activation must be a value; std::get throws otherwise, so a
            // new kind of step needs its own branch.
            setPower(setting, std::get<PowerChange::Value>(step.change).value);
        }
    }
}

}  // namespace cobaltine
