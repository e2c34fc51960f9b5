/*
 * Sets up a text above two buttons once, then leaves wording and visibility to render. The widget
 * starts hidden and without words, so render must run before anything can be seen. A click calls
 * the opening callback or the report and changes nothing in the widget itself; the next render
 * shows the effect. Store and report are held by reference and must outlive it.
 */
#include "app/report/ReportOffer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"

namespace cobaltine {

ReportOffer::ReportOffer(ReportStore& store, DeviceReport& report, std::function<void()> open,
                         QWidget* parent)
    : QWidget(parent),
      store_(store),
      report_(report),
      text_(new KitLabel(QString(), kitFont(12), KitLabel::Fit::wrap)),
      open_(new QPushButton),
      dismiss_(new QPushButton) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {open_, dismiss_}) {
        button->setFont(kitFont(11));
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(open_, &QPushButton::clicked, this, [open = std::move(open)] {
        // An empty std::function throws when called, so a missing callback makes the button do
        // nothing.
        if (open) open();
    });
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        // The device is looked up at the click, not at the last render; with none selected the
        // click is ignored.
        if (const auto device = store_.selected()) report_.dismiss(device->productID);
    });
    hide();
}

void ReportOffer::render() {
    // An offer needs a selected device as well, because dismissing works on its product number.
    const bool isShown = report_.isOffered(store_) && store_.selected().has_value();
    text_->setPlain(cobaltine::tr("report.offer"));
    open_->setText(cobaltine::tr("report.offer.open"));
    dismiss_->setText(cobaltine::tr("report.offer.dismiss"));
    setVisible(isShown);
}

}  // namespace cobaltine
