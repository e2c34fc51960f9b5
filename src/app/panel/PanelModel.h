#pragma once
// PanelModel: what the menu-bar panel shows, read from the store and the application's switches
// at each render: the device area (a message card, or the shown device's summary, cards, notes
// and error lines), the update notice and the footer. The shown device is the selected one, or,
// with nothing selected, the device of the idle status; such a device's cards and profile row
// are disabled, since every setter acts on the selected device and would do nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cards/ProfileChoice.h"
#include "app/state/InputsEntry.h"
#include "app/state/MainSection.h"
#include "store/DeviceStore.h"

namespace cobaltine {

struct PanelInputs {
    std::optional<DeviceStore::Device> selected = {};
    DeviceStore::Status idle = {};
    bool isBusy = false;
    std::optional<std::string> notice = {};
    // The files the store cannot read or save, which the main window names.
    std::vector<FileNotice> files = {};
    bool canRestore = false;   // the selected link's device can restore its originals
    bool isRestoring = false;  // a restore of them was asked for and has not ended
    bool isRemapperEnabled = false;
    std::optional<std::string> availableUpdate = {};  // the version offered
    // The selected link's candidate id while its device's input layout is accessible.
    std::optional<std::uint64_t> inputsIdentity = {};
};

class PanelModel {
  public:
    // A card in place of the device: a title (a key, or a device name as plain text) and the
    // detail's key.
    struct Message {
        std::string title;
        bool isTitleKey = true;
        std::string detailKey;
        friend bool operator==(const Message&, const Message&) = default;
    };
    struct Battery {
        int percent = 0;
        bool isCharging = false;
        std::string accessibilityKey;  // "battery.charging" or "unit.percent.value"
        friend bool operator==(const Battery&, const Battery&) = default;
    };

    explicit PanelModel(PanelInputs inputs);

    // The device the panel shows; none when a message card stands in its place.
    [[nodiscard]] const std::optional<DeviceStore::Device>& shown() const { return shown_; }
    [[nodiscard]] bool isShownSelected() const { return inputs_.selected.has_value(); }
    [[nodiscard]] std::optional<Message> message() const;

    // The summary's grid rows: (label key, value) for the firmware when known.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> summaryRows() const;
    [[nodiscard]] std::optional<Battery> battery() const;
    [[nodiscard]] std::optional<ProfileChoice> profiles() const;
    [[nodiscard]] bool isProfileRowEnabled() const { return isShownSelected(); }
    // The movable cards respond only for the selected device when the store is not busy.
    [[nodiscard]] bool areCardsEnabled() const { return isShownSelected() && !inputs_.isBusy; }
    [[nodiscard]] double cardsOpacity() const { return inputs_.isBusy ? 0.4 : 1.0; }

    [[nodiscard]] bool showsUnreadable() const;
    [[nodiscard]] const std::optional<std::string>& noticeKey() const;
    // Where the restore button of "change.damaged" leads: the device's first section.
    [[nodiscard]] std::optional<MainSection> restoreTarget() const;

    [[nodiscard]] const std::optional<std::string>& availableUpdate() const {
        return inputs_.availableUpdate;
    }
    // The footer's inputs button looks at the selected device only.
    [[nodiscard]] std::optional<InputsEntry> inputsButton() const;
    [[nodiscard]] bool hasSoftwareButton() const { return inputs_.isRemapperEnabled; }

  private:
    PanelInputs inputs_;
    std::optional<DeviceStore::Device> shown_;
};

}  // namespace cobaltine
