#include "app/state/StoreAction.h"

#include <array>
#include <ostream>
#include <variant>

#include "runtime/Log.h"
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

std::string_view StoreAction::name() const {
    return callNames[call.index()];
}

void perform(DeviceStore& store, const StoreAction& action) {
    using A = StoreAction;
    const bool isPerformed = std::visit(
        Overloaded{
            [&](const A::Select& a) { return store.setSelection(a.id), true; },
            [&](const A::SetDPI& a) { return store.setDPI(a.dpi, a.vertical), true; },
            [&](const A::SetStages& a) { return store.setStages(a.stages), true; },
            [&](const A::SetHoldStage& a) { return store.setHoldStage(a.hold), true; },
            [&](const A::SetLiftOff& a) { return store.setLiftOff(a.level), true; },
            [&](const A::SetPollingRate& a) { return store.setPollingRate(a.rate), true; },
            [&](const A::SetWheel& a) { return store.setWheel(a.setting, a.isOn), true; },
            [&](const A::SetSensor& a) { return store.setSensor(a.setting, a.value), true; },
            [&](const A::SetSwitch& a) { return store.setSwitch(a.setting, a.value), true; },
            [&](const A::SetPower& a) { return store.setPower(a.setting, a.value), true; },
            [&](const A::SetPowerTo& a) { return store.setPowerTo(a.setting, a.value), true; },
            [&](const A::SetPowerSwitch& a) { return store.setPower(a.power, a.isOn), true; },
            [&](const A::SetIndicators& a) { return store.setIndicators(a.modes), true; },
            [&](const A::SetEffect& a) { return store.setEffect(a.effect, a.zones), true; },
            [&](const A::SetBrightness& a) { return store.setBrightness(a.value, a.zones), true; },
            [&](const A::SetLightIdle& a) { return store.setLightIdle(a.seconds, a.effect), true; },
            [&](const A::SetAudio& a) { return store.setAudio(a.setting, a.value), true; },
            [&](const A::SetDeviceName& a) { return store.setDeviceName(a.name), true; },
            [&](const A::PerformHost& a) {
                return store.performHost(a.action, a.host, a.accepted), true;
            },
            [&](const A::RecoverJournal&) { return store.recoverJournal(), true; },
            [&](const A::SetJournalAside&) { return store.setJournalAside(), true; },
            [&](const A::RestoreOriginal&) { return store.restoreOriginal(), true; },
            // The analog-key and profile calls of the store are not built yet.
            [](const auto&) { return false; },
        },
        action.call);
    if (isPerformed) return;
    static const Log log("actions");
    log.error("the store has no call {} yet", action.name());
}

void PrintTo(const StoreAction& action, std::ostream* out) {
    *out << action.name();
}

}  // namespace cobaltine
