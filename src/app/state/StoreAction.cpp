#include "app/state/StoreAction.h"

#include <array>
#include <ostream>

#include "runtime/Log.h"
#include "store/DeviceStore.h"

namespace cobaltine {

namespace {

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
    if (const auto* select = std::get_if<StoreAction::Select>(&action.call)) {
        store.setSelection(select->id);
        return;
    }
    static const Log log("actions");
    log.error("the store has no call {} yet", action.name());
}

void PrintTo(const StoreAction& action, std::ostream* out) {
    *out << action.name();
}

}  // namespace cobaltine
