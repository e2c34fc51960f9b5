/*
 * Builds the about page's cards from scratch on each render and swaps them in as one content
 * widget. The cards are made inside the tracked function, so what they read there is registered,
 * and a later change queues a single render on the next turn of the event loop. The report and the
 * store are held by reference and must outlive the view, whose destructor still calls the report.
 */
#include "app/window/AboutView.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/LanternlyLink.h"
#include "app/kit/MetricRow.h"
#include "app/kit/SecondaryText.h"
#include "app/kit/TabularLabel.h"
#include "app/localization/Tr.h"
#include "app/panel/DeviceNoteText.h"
#include "app/report/DeviceReportCard.h"

namespace cobaltine {
QString AboutView::version(const RunningVersion& running) {
    return running.version.empty() ? QStringLiteral("\u2014")
                                   : QString::fromStdString(running.version);
}

AboutView::AboutView(Fields fields, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    render();
}

AboutView::~AboutView() {
    // Needed besides hideEvent: once this destructor has run, a hide no longer reaches the
    // override.
    fields_.report.stop();
}

void AboutView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    fields_.report.stop();
}

void AboutView::renderLater() {
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    // With the view as context, the timer's call is dropped when the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        isRenderQueued_ = false;
        render();
    });
}

void AboutView::render() {
    if (content_) {
        // The deletion waits for the event loop, so without the hide the old and the new content
        // could show together.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Card::spacing);
    // Set again only if their cards are made; a pointer kept from the last render would lead into
    // content about to be deleted.
    rediscover_ = nullptr;
    notes_ = nullptr;
    ReportStore& store = fields_.store;
    DeviceReport& report = fields_.report;

    tracking_ = track(
        [&] {
            auto* about = new Card(QStringLiteral("Cobaltine"));
            about->addContent(new MetricRow(
                cobaltine::tr("about.version"),
                new TabularLabel(version(report.running()), kitFont(13, QFont::Medium))));
            about->addContent(secondaryText(cobaltine::tr("about.description")));
            about->addContent(secondaryText(cobaltine::tr("about.rights")));
            about->addContent(new LanternlyLink(true, fields_.openUrl));
            column->addWidget(about);

            reportCard_ = new DeviceReportCard(store, report);
            column->addWidget(reportCard_);

            const auto device = store.selected();
            const auto& discovery = fields_.discovery;
            // Each function is tested before its call, as calling an empty std::function throws.
            // Without canRediscover there is no card; without isBusy the button stays enabled.
            if (device && discovery.canRediscover && discovery.canRediscover()) {
                auto* card = new Card(cobaltine::tr("discovery.title", device->name));
                card->addContent(secondaryText(cobaltine::tr("discovery.detail")));
                rediscover_ = new QPushButton(cobaltine::tr("discovery.again"));
                rediscover_->setFont(kitFont(11));
                rediscover_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
                rediscover_->setEnabled(!(discovery.isBusy && discovery.isBusy()));
                connect(rediscover_, &QPushButton::clicked, this, [this] {
                    if (fields_.discovery.rediscover) fields_.discovery.rediscover();
                });
                card->addContent(rediscover_);
                column->addWidget(card);
            }
            // No device gives an empty list, so the block below may use the device without testing
            // it again.
            const auto notes = device ? device_note::settings(device->unit, device->keepsOriginals)
                                      : std::vector<DeviceNote>{};
            if (!notes.empty()) {
                auto* card = new Card(QString::fromStdString(device->name));
                for (const DeviceNote note : notes)
                    card->addContent(secondaryText(cobaltine::tr(text(note, device->connection))));
                notes_ = card;
                column->addWidget(card);
            }
        },
        [this] { renderLater(); });
    column->addStretch(1);
    stack_->addWidget(content_);
}

}  // namespace cobaltine
