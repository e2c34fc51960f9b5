/*
 * Binds the panel's reads and actions to a live store. Each function reads the store when it is
 * called and caches nothing, so two calls may give different answers. The store is captured by
 * reference and must outlive the returned source and its copies. The confirm member keeps its
 * default.
 */
#include "app/panel/PanelSource.h"

#include "app/cards/SelectedLocks.h"
#include "app/panel/ListedNames.h"
#include "app/panel/StoreReadings.h"
#include "store/DeviceStore.h"

namespace cobaltine {

PanelSource panelSource(DeviceStore& store, std::function<bool()> remapperEnabled,
                        std::function<std::optional<std::string>()> availableUpdate,
                        std::function<void(const MainSection&)> open) {
    PanelSource source;
    // The two callbacks are copied into the closure. An empty one is allowed: it counts as
    // remapping off, or as no update on offer.
    source.inputs = [&store, remapperEnabled, availableUpdate] {
        const NoticeContext notice = noticeContext(store);
        return PanelInputs{.selected = store.selected(),
                           .idle = store.idle.get(),
                           .isBusy = store.isBusy(),
                           .notice = notice.notice,
                           .files = store.fileNotices(),
                           .canRestore = notice.canRestore,
                           .isRestoring = notice.isRestoring,
                           .isRemapperEnabled = remapperEnabled && remapperEnabled(),
                           .availableUpdate = availableUpdate ? availableUpdate() : std::nullopt,
                           .inputsIdentity = inputsIdentity(store)};
    };
    source.notes = [&store] { return notesContext(store); };
    source.devices = [&store] {
        std::vector<DeviceEntry> entries;
        const auto devices = store.devices();
        // Names are worked out for the whole list at once and matched to devices by index, so both
        // must come from the same reading of the store.
        const std::vector<QString> names = listedNames(devices);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const auto& device = devices[i];
            entries.push_back({device.id, names[i],
                               device.battery ? std::optional(device.battery->percent)
                                              : std::nullopt});
        }
        return entries;
    };
    // Nothing is locked for a device that is not the selected one: its cards are disabled.
    source.locks = [&store](const DeviceStore::Device& device) {
        const auto selected = store.selected();
        if (!selected || selected->id != device.id) return SettingLocks{};
        // The locks come from the state of the device passed in; the store's selection serves only
        // for the id check above.
        return settingLocks(&device.state, device.findings, DeviceStore::version());
    };
    source.perform = [&store](const StoreAction& action) { perform(store, action); };
    source.open = std::move(open);
    return source;
}

}  // namespace cobaltine
