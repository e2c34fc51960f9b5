/*
 * Lays out one card from the report's values at the moment of construction; nothing here updates
 * it later, so a changed report needs a new card. The switch and the two buttons pass their clicks
 * straight to the report, together with the store it reads from. Those handlers hold both by
 * reference, so store and report must outlive the card.
 */
#include "app/report/DeviceReportCard.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/SecondaryText.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {
QString DeviceReportCard::text(const ReportStatus& status) {
    return status.argument ? cobaltine::tr(status.key, *status.argument)
                           : cobaltine::tr(status.key);
}

DeviceReportCard::DeviceReportCard(ReportStore& store, DeviceReport& report, QWidget* parent)
    : Card(cobaltine::tr("report.title"), nullptr, parent) {
    addContent(secondaryText(cobaltine::tr("report.detail", report.supportAddress())));

    const auto& pressed = report.pressed();
    // With nothing pressed the title carries no number; three inputs give the other text with 3
    // filled in.
    const QString title = pressed.empty() ? cobaltine::tr("report.record")
                                          : cobaltine::tr("report.recorded", pressed.size());
    record_ = new ToggleRow(title, report.isRecording(), [&store, &report](bool isOn) {
        // Switching on records the selected device (none only stops); off stops.
        report.record(isOn ? store.selected() : std::nullopt);
    });
    addContent(record_);
    addContent(secondaryText(cobaltine::tr("report.record.detail")));

    auto* row = new QWidget;
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(0, 0, 0, 0);
    save_ = new QPushButton(cobaltine::tr("report.save"));
    mail_ = new QPushButton(cobaltine::tr("report.mail"));
    for (QPushButton* button : {save_, mail_}) {
        button->setFont(kitFont(11));
        across->addWidget(button, 0, Qt::AlignVCenter);
    }
    // Passing this as the context ends the connection when the card is destroyed.
    connect(save_, &QPushButton::clicked, this, [&store, &report] { report.save(store); });
    connect(mail_, &QPushButton::clicked, this, [&store, &report] { report.mail(store); });
    if (const auto& status = report.status()) {
        status_ = secondaryText(text(*status));
        // Status line or empty stretch, one of them takes the spare width, which keeps the buttons
        // together at the start of the row.
        across->addWidget(status_, 1, Qt::AlignVCenter);
    } else {
        across->addStretch(1);
    }
    addContent(row);

    setEnabled(!report.isWorking() && store.hasSelectedLink());
}

}  // namespace cobaltine
