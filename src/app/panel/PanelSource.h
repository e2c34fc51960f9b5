#pragma once
// What the panel reads and where its actions go. The application builds it over the device
// store, the remapper and the updates (`panelSource`); tests hand in plain functions.
#include <functional>
#include <vector>

#include "app/cards/SettingLocks.h"
#include "app/kit/DeviceSelector.h"
#include "app/panel/Confirmation.h"
#include "app/panel/NoteRows.h"
#include "app/panel/PanelModel.h"
#include "app/state/MainSection.h"
#include "app/state/StoreAction.h"

namespace cobaltine {

class DeviceStore;

struct PanelSource {
    std::function<PanelInputs()> inputs;
    std::function<NotesContext()> notes;
    std::function<std::vector<DeviceEntry>()> devices;
    // The locks of the shown device's settings.
    std::function<SettingLocks(const DeviceStore::Device&)> locks;
    // Hands a store call on (the application performs it on the store).
    std::function<void(const StoreAction&)> perform;
    // Shows the main window on a section.
    std::function<void(const MainSection&)> open;
    Confirm confirm = confirmDestructive;
};

// The source over the store; `remapperEnabled` and `availableUpdate` read the remapper's switch
// and the version an update offers.
[[nodiscard]] PanelSource panelSource(DeviceStore& store, std::function<bool()> remapperEnabled,
                                      std::function<std::optional<std::string>()> availableUpdate,
                                      std::function<void(const MainSection&)> open);

}  // namespace cobaltine
