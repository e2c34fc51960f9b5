/*
 * Turns a StoreAction, a store call held as a value, into the matching call on a DeviceStore, and
 * gives the action a name to print. Both depend on the alternative that `call` holds: `perform`
 * selects by its type, `name` by its position.
 */
#include "app/state/StoreAction.h"

#include <array>
#include <ostream>
#include <variant>

#include "store/DeviceStore.h"

namespace cobaltine {

namespace {

// Visits a variant with one lambda per alternative.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// In the order of the alternatives of StoreAction::Call.
constexpr std::array<std::string_view, std::variant_size_v<StoreAction::Call>> callNames{
    "selection",      "setDPI",          "setStages",       "setHoldStage",
    "setLiftOff",     "setPollingRate",  "setWheel",        "setSensor",
    "setSwitch",      "setPower",        "setPowerTo",      "setPowerIsOn",
    "setIndicators",  "setActuation",    "setRapidTrigger", "setContinuousRapidTrigger",
    "setSnapTap",     "setEffect",       "setBrightness",   "setLightIdle",
    "setAudio",       "setDeviceName",   "activateProfile", "performHost",
    "recoverJournal", "setJournalAside", "restoreOriginal",
};

}  // namespace

// An alternative at index 4 is named "setLiftOff", so a new one needs its name at the same
// position in `callNames`. The array's size catches a surplus name at compile time, but a missing
// one leaves an empty name at the end, and a swapped pair goes unnoticed. `call` must hold an
// alternative: the index of a valueless variant lies outside the array.
std::string_view StoreAction::name() const {
    return callNames[call.index()];
}

// Passes the fields on unchanged and returns nothing, so a caller learns no result here.
// `SetPower` and `SetPowerSwitch` both reach `setPower`, where the argument types pick the
// overload.
void perform(DeviceStore& store, const StoreAction& action) {
    using A = StoreAction;
    // Every call reaches the store; a call without its alternative here does not compile.
    std::visit(
        Overloaded{
            [&](const A::Select& a) { store.setSelection(a.id); },
            [&](const A::SetDPI& a) { store.setDPI(a.dpi, a.vertical); },
            [&](const A::SetStages& a) { store.setStages(a.stages); },
            [&](const A::SetHoldStage& a) { store.setHoldStage(a.hold); },
            [&](const A::SetLiftOff& a) { store.setLiftOff(a.level); },
            [&](const A::SetPollingRate& a) { store.setPollingRate(a.rate); },
            [&](const A::SetWheel& a) { store.setWheel(a.setting, a.isOn); },
            [&](const A::SetSensor& a) { store.setSensor(a.setting, a.value); },
            [&](const A::SetSwitch& a) { store.setSwitch(a.setting, a.value); },
            [&](const A::SetPower& a) { store.setPower(a.setting, a.value); },
            [&](const A::SetPowerTo& a) { store.setPowerTo(a.setting, a.value); },
            [&](const A::SetPowerSwitch& a) { store.setPower(a.power, a.isOn); },
            [&](const A::SetIndicators& a) { store.setIndicators(a.modes); },
            [&](const A::SetActuation& a) { store.setActuation(a.tenths, a.keys); },
            [&](const A::SetRapidTrigger& a) { store.setRapidTrigger(a.trigger, a.keys); },
            [&](const A::SetContinuousRapidTrigger& a) { store.setContinuousRapidTrigger(a.isOn); },
            [&](const A::SetSnapTap& a) { store.setSnapTap(a.snapTap); },
            [&](const A::SetEffect& a) { store.setEffect(a.effect, a.zones); },
            [&](const A::SetBrightness& a) { store.setBrightness(a.value, a.zones); },
            [&](const A::SetLightIdle& a) { store.setLightIdle(a.seconds, a.effect); },
            [&](const A::SetAudio& a) { store.setAudio(a.setting, a.value); },
            [&](const A::SetDeviceName& a) { store.setDeviceName(a.name); },
            [&](const A::ActivateProfile& a) { store.activateProfile(a.profile); },
            [&](const A::PerformHost& a) { store.performHost(a.action, a.host, a.accepted); },
            [&](const A::RecoverJournal&) { store.recoverJournal(); },
            [&](const A::SetJournalAside&) { store.setJournalAside(); },
            [&](const A::RestoreOriginal&) { store.restoreOriginal(); },
        },
        action.call);
}

// GoogleTest looks for a function of this name and shape in the value's own namespace when it
// prints a value, so it must stay in `cobaltine`. The fields are left out: two `setDPI` actions
// with different values print alike.
void PrintTo(const StoreAction& action, std::ostream* out) {
    *out << action.name();
}

}  // namespace cobaltine
