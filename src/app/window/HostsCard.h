#pragma once
// HostsCard: the card of a multi-host device's hosts on the main window's hosts page: one row per
// host (dividers between them) with its name, its state and the buttons of the actions the device
// allows, then the slot count. An action that leaves this computer or forgets a host is first
// confirmed in an alert whose title names the host as plain text; the confirmed action is
// performed only while the device selected when the alert opened is still the selected one (the
// store's host actions go to the selected device). The main window rebuilds the card when the
// host state changes.
#include <QWidget>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/panel/Confirmation.h"
#include "app/window/HostsCardModel.h"

class QMessageBox;
class QPushButton;

namespace cobaltine {

class HostsCard : public QWidget {
  public:
    // `canAct`: false while the store is busy, or while the device is shown without being
    // selected (the store's host actions act on the selected device): every button is disabled.
    // `selection` reads the store's selected device.
    HostsCard(HostState hosts, bool canAct, const CardEnvironment& environment,
              ReadSelection selection, QWidget* parent = nullptr);

    // Each host's buttons, in the row's order.
    [[nodiscard]] const std::vector<std::vector<QPushButton*>>& buttons() const { return buttons_; }
    // The confirmation alert while it is shown, else null.
    [[nodiscard]] QMessageBox* alert() const { return alert_; }
    [[nodiscard]] const std::optional<HostsCardModel::Asking>& asking() const { return asking_; }

    static constexpr int rowSpacing = 8;
    static constexpr int textSpacing = 2;

  private:
    void press(const Host& host, const HostsCardModel::Button& button);
    void ask(HostsCardModel::Asking asking);

    HostState hosts_;
    CardEnvironment environment_;
    ReadSelection selection_;
    std::vector<std::vector<QPushButton*>> buttons_;
    std::optional<HostsCardModel::Asking> asking_;
    QMessageBox* alert_ = nullptr;
};

}  // namespace cobaltine
