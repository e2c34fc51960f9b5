#pragma once
// MainWindowModel: what the main window's sidebar and detail column derive from the selected
// device and the software remapper: the device's sections, which sections are available, the
// section shown when the chosen one is not (the chosen section itself stays stored, so that its
// page comes back when it is available again), the sidebar's labels and symbols, what a click on
// a device row does, and the text of the no-device page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/InputsEntry.h"
#include "app/state/MainSection.h"
#include "app/state/StoreAction.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class MainWindowModel {
  public:
    // `selected`: the store's selected device, or null; `remapperEnabled`: whether the software
    // remapper is switched on.
    MainWindowModel(const DeviceStore::Device* selected, bool remapperEnabled)
        : selected_(selected), remapperEnabled_(remapperEnabled) {}

    // The selected device's sections; `summary` alone for a device without any; none without a
    // device.
    [[nodiscard]] std::vector<MainSection> deviceRows() const;
    [[nodiscard]] bool isAvailable(const MainSection& section) const;
    // The section the detail column shows for the chosen one (none: the inputs page): the chosen
    // section when available, else the first device row, else the inputs page.
    [[nodiscard]] MainSection shown(const std::optional<MainSection>& chosen) const;

    // The device group: its title key ("nav." and the selected device's kind word) and its rows
    // (the device rows, then `software` when available).
    [[nodiscard]] std::string deviceGroupTitle() const;
    [[nodiscard]] std::vector<MainSection> deviceGroup() const;
    // The application group's rows.
    [[nodiscard]] static std::vector<MainSection> applicationGroup();

    // The localization key of a section's sidebar label and the name of its symbol; the inputs
    // row follows the selected device's input entry.
    [[nodiscard]] std::string_view nameKey(const MainSection& section) const;
    [[nodiscard]] std::string_view symbol(const MainSection& section) const;

    // A click on the device row `id`: the selection, and the chosen section to store after it
    // (none stays as it is). From an application page or the software page the window returns to
    // the device's pages; a summary or device page stays chosen.
    struct DeviceClick {
        StoreAction select;
        bool clearsSection = false;
        friend bool operator==(const DeviceClick&, const DeviceClick&) = default;
    };
    [[nodiscard]] static DeviceClick clickDevice(const std::string& id,
                                                 const std::optional<MainSection>& chosen);

    // The no-device page's text key: "device.unresponsive" when nothing is selected and the
    // store's idle status is unresponsive, else "device.none.title".
    [[nodiscard]] static std::string_view noDeviceKey(bool hasSelected,
                                                      const DeviceStore::Status& idle);

    // The device the device pages show: the selected one, else the device of the idle status
    // `connected`, else none. The store's setters act on the selected device only, so a device
    // shown without being selected gets its pages with every control disabled.
    struct DetailDevice {
        std::optional<DeviceStore::Device> device;
        bool isEditable = false;
        friend bool operator==(const DetailDevice&, const DetailDevice&) = default;
    };
    [[nodiscard]] static DetailDevice detailDevice(const DeviceStore::Device* selected,
                                                   const DeviceStore::Status& idle);

    // The spacing of the sidebar's stack and the extra padding above every element of the
    // application group.
    static constexpr int sidebarSpacing = 2;
    static constexpr int applicationPadding = 12;

  private:
    const DeviceStore::Device* selected_;
    bool remapperEnabled_;
};

}  // namespace cobaltine
