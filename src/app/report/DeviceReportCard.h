#pragma once
// DeviceReportCard: the About page's card of the diagnostic report: the text naming the support
// address, the switch that records the device's buttons (titled with the number recorded once
// there is one), the hint under it, and the save and mail buttons with the status line. The
// whole card is disabled while the report is read and while the store holds no live link for
// the selected device. Made from the report's values when the page renders; the page stops the
// report (ending a recording or cancelling a production) when it leaves the screen.
#include <QString>

#include "app/kit/Card.h"
#include "app/report/DeviceReport.h"

class QPushButton;

namespace cobaltine {

class KitLabel;
class ToggleRow;

class DeviceReportCard : public Card {
  public:
    DeviceReportCard(ReportStore& store, DeviceReport& report, QWidget* parent = nullptr);

    [[nodiscard]] ToggleRow* recordRow() const { return record_; }
    [[nodiscard]] QPushButton* saveButton() const { return save_; }
    [[nodiscard]] QPushButton* mailButton() const { return mail_; }
    // The status line; null while the report has no status.
    [[nodiscard]] KitLabel* statusLine() const { return status_; }

    // The localized text of a status.
    [[nodiscard]] static QString text(const ReportStatus& status);

  private:
    ToggleRow* record_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* mail_ = nullptr;
    KitLabel* status_ = nullptr;
};

}  // namespace cobaltine
