#pragma once
// InputMapPageModel: what the input map page shows around one editing model, without Qt: the
// header's device name, its set picker (global layers, else the device's profiles) and the layer
// picker of the edited profile, the profile menu with its items, the slot area, the permission
// button, and the footer's buttons with their labels and enabled states. It reads the model, the
// layout last published, the selected device and the software remapper's switch; it calls
// nothing, and the profile menu's items name the operation the page hands the model.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "app/inputs/Localizer.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class InputMapPageModel {
  public:
    struct Inputs {
        const InputsModel& model;
        const InputLayout& layout;
        const std::optional<DeviceStore::Device>& device;
        bool isRemapperEnabled = false;
        bool hasArchiveDevice = false;
        const Localizer& localizer;
    };

    // The set picker and the layer picker: options (set id, label), the selected set and
    // whether a choice can be made now.
    struct Picker {
        enum class Kind { layerChoice, profileSegmented, layerSegmented };
        struct Option {
            int set = 0;
            std::string label{};
            friend bool operator==(const Option&, const Option&) = default;
        };
        Kind kind = Kind::layerChoice;
        std::vector<Option> options{};
        std::optional<int> selection{};
        bool isEnabled = false;
        friend bool operator==(const Picker&, const Picker&) = default;
    };

    // A profile operation of the menu, and the set loaded after it (none: the default set).
    struct ProfileCommand {
        enum class Kind { activate, create, delete_ };
        Kind kind = Kind::activate;
        int profile = 0;
        [[nodiscard]] std::optional<int> thenLoad() const {
            return kind == Kind::delete_ ? std::nullopt : std::optional(profile);
        }
        [[nodiscard]] DeviceStore::ProfileOperation operation() const;
        friend bool operator==(const ProfileCommand&, const ProfileCommand&) = default;
    };

    struct MenuItem {
        std::string label{};
        bool isEnabled = true;
        friend bool operator==(const MenuItem&, const MenuItem&) = default;
    };

    struct ProfileMenu {
        int profile = 0;  // the profile of the edited set
        bool isEnabled = false;
        MenuItem activate;
        std::optional<MenuItem> create{};
        std::optional<int> creatable{};  // the slot `create` makes
        MenuItem remove;                 // only asks for confirmation
    };

    enum class SlotArea { loading, keyboard, buttons };

    explicit InputMapPageModel(Inputs inputs) : in_(inputs) {}

    [[nodiscard]] std::string deviceName() const;
    [[nodiscard]] std::optional<Picker> setPicker() const;
    [[nodiscard]] std::optional<Picker> layerPicker() const;
    [[nodiscard]] std::optional<ProfileMenu> profileMenu() const;
    // The confirmation's title and its destructive button, for the profile waiting deletion.
    [[nodiscard]] std::string deleteTitle(std::optional<int> deleting) const;
    [[nodiscard]] std::string deleteButton(std::optional<int> deleting) const;

    [[nodiscard]] SlotArea slotArea() const;
    // A keyboard the computer remaps while the remapper is off: the enabling card shows, the
    // drawing is dimmed and disabled, and so is the footer.
    [[nodiscard]] bool waitsForRemapper() const;
    [[nodiscard]] bool showsPermission() const { return in_.model.needsInputMonitoring(); }

    // Footer.
    [[nodiscard]] bool isFooterEnabled() const;
    [[nodiscard]] bool showsFiles() const { return in_.hasArchiveDevice; }
    [[nodiscard]] bool isOpenEnabled() const { return in_.model.isEditable(); }
    [[nodiscard]] bool isRestoreEnabled() const { return in_.model.isEditable(); }
    [[nodiscard]] bool showsRestoreFactory() const { return !in_.model.factory().empty(); }
    [[nodiscard]] bool isIdentifyEnabled() const { return in_.model.isEditable(); }
    [[nodiscard]] bool isDiscardEnabled() const { return !in_.model.pending().empty(); }
    [[nodiscard]] std::string applyLabel() const;
    [[nodiscard]] bool isApplyEnabled() const;

    // The save dialog's proposal: the device name keeping letters, numbers and spaces, judged
    // per user-perceived character, so accents and other scripts stay.
    [[nodiscard]] static std::string proposedFileName(std::string_view name);

  private:
    [[nodiscard]] std::string setLabel(const InputSet& set) const;
    [[nodiscard]] std::optional<int> editedProfile() const;
    [[nodiscard]] bool isPickingBlocked() const;
    [[nodiscard]] const ProfileState* profiles() const;

    Inputs in_;
};

}  // namespace cobaltine
