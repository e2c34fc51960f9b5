#pragma once
// ReportOffer: the panel's invitation to describe a device whose model the program does not
// know. While the report offers itself for the selected device: a 12-point text and two small
// buttons, one opening the About page (`open`), one turning the offer down for every device of
// the product, also after restarts. Otherwise it is hidden. `render` reads the store and the
// report; the panel calls it from its own render, so a change of either renders it again.
#include <QWidget>
#include <functional>

#include "app/report/DeviceReport.h"

class QPushButton;

namespace cobaltine {

class KitLabel;

class ReportOffer : public QWidget {
  public:
    ReportOffer(ReportStore& store, DeviceReport& report, std::function<void()> open,
                QWidget* parent = nullptr);

    void render();

    [[nodiscard]] KitLabel* text() const { return text_; }
    [[nodiscard]] QPushButton* openButton() const { return open_; }
    [[nodiscard]] QPushButton* dismissButton() const { return dismiss_; }

  private:
    ReportStore& store_;
    DeviceReport& report_;
    KitLabel* text_;
    QPushButton* open_;
    QPushButton* dismiss_;
};

}  // namespace cobaltine
