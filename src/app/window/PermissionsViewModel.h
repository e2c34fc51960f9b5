#pragma once
// PermissionsViewModel: what the permissions page shows and does, without widgets. It keeps
// three flags, checked when it is made and again only by `recheck` (each activation of the
// application), in this order: input monitoring, accessibility, Bluetooth (granted only when
// access is granted). The rows read the flags; asking never changes them: the next activation
// shows the outcome. Main thread only.
#include <string>
#include <vector>

#include "app/shell/SystemPermissions.h"

namespace cobaltine {

class PermissionsViewModel {
  public:
    enum class Permission { inputMonitoring, accessibility, bluetooth };

    struct Row {
        Permission permission = Permission::inputMonitoring;
        std::string titleKey;  // the explanation is its text key followed by ".use"
        bool isGranted = false;
        std::string grantedLabelKey;  // shown with a check mark while granted
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit PermissionsViewModel(SystemPermissions permissions);

    [[nodiscard]] bool hasInputMonitoring() const { return hasInputMonitoring_; }
    [[nodiscard]] bool hasAccessibility() const { return hasAccessibility_; }
    [[nodiscard]] bool hasBluetooth() const { return hasBluetooth_; }

    // Input monitoring, accessibility, Bluetooth.
    [[nodiscard]] std::vector<Row> rows() const;

    void recheck();
    void request(Permission permission) const;

  private:
    SystemPermissions permissions_;
    bool hasInputMonitoring_ = false;
    bool hasAccessibility_ = false;
    bool hasBluetooth_ = false;
};

}  // namespace cobaltine
