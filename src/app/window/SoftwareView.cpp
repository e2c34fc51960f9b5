/*
 * Shows the model's rows as widgets and turns clicks and key presses into model calls. render()
 * builds the whole content under track(), and a change to what it read queues another render
 * through renderLater(). The recording itself lives in the model; choose(), hideEvent(), the
 * finish button and the key handler call followRecording() after the model, so that the key
 * monitor matches it.
 */
#include "app/window/SoftwareView.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/Dropdown.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/SystemSettings.h"
#include "app/localization/Tr.h"
#include "app/platform/KeyEvents.h"

namespace cobaltine {

namespace {

constexpr int softwareChoiceWidth = 210;

// Blocks until the dialog closes. Cancelling gives none, and the model then sets no application.
std::optional<std::string> pickApplicationEntry(QWidget* parent) {
    QFileDialog dialog(parent, cobaltine::tr("software.application"),
                       QStringLiteral("/usr/share/applications"), QStringLiteral("*.desktop"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

// The middle button's name takes no number. The others pass the button's number plus one, so
// button 3 is named with 4.
QString softwareRowName(const SoftwareViewModel::Row& row) {
    return row.nameKey == "software.middle" ? cobaltine::tr(row.nameKey)
                                            : cobaltine::tr(row.nameKey, row.nameNumber);
}

}  // namespace

SoftwareView::SoftwareView(SoftwareRemapper& remapper, QWidget* parent)
    : QWidget(parent), model_(remapper, [this] { return pickApplicationEntry(this); }) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    render();
}

// Stopping comes first, as it saves a macro that has strokes; the remapper must therefore outlive
// the view. The handler holds `this`, so it has to be removed before the view is gone.
SoftwareView::~SoftwareView() {
    model_.stopRecording();
    if (monitor_) KeyDownMonitor::shared().remove(*monitor_);
}

void SoftwareView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.shown();
}

// A hidden page must not go on taking keys, so the recording ends and the monitor goes with it.
// The model's recording is a plain optional that tracking cannot observe, hence the explicit
// render.
void SoftwareView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.stopRecording();
    followRecording();
    renderLater();
}

void SoftwareView::renderLater() {
    // Several requests in one turn, such as a tracked change and the call in choose(), lead to a
    // single render.
    if (isRenderQueued_) return;
    isRenderQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rendering, so that a request made during render() queues another one
        // instead of being lost.
        isRenderQueued_ = false;
        render();
    });
}

// Compares the model with monitor_ and acts only when they differ, so it may be called after any
// step, even when nothing changed.
void SoftwareView::followRecording() {
    if (model_.recording() && !monitor_) {
        monitor_ = KeyDownMonitor::shared().add([this](const QKeyEvent& event, QWindow*) {
            // Also true for the stroke that ends the recording, so that stroke still counts as
            // taken.
            const bool isTaken = model_.keyDown(keyStroke(event));
            followRecording();
            renderLater();
            return isTaken;
        });
    } else if (!model_.recording() && monitor_) {
        // The exchange empties monitor_ before remove() runs, so a removed token is not kept and
        // the destructor does not remove it again.
        KeyDownMonitor::shared().remove(*std::exchange(monitor_, std::nullopt));
    }
}

// The model goes first, as followRecording() reads the state it leaves: a shortcut or macro has
// begun recording, any other kind has ended one.
void SoftwareView::choose(SoftwareViewModel::Kind kind, int button) {
    model_.choose(kind, button);
    followRecording();
    renderLater();
}

void SoftwareView::render() {
    // The old content lives on until the event loop deletes it, while content_ already points to
    // its replacement.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Card::spacing);

    // Every field read here is tracked; the first change renders the page again.
    tracking_ = track(
        [&] {
            column->addWidget(new KitLabel(cobaltine::tr("software.explanation"), kitFont(12),
                                           KitLabel::Fit::wrap, KitLabel::secondary));
            if (model_.needsPermission()) {
                column->addWidget(new KitLabel(cobaltine::tr("software.permission"), kitFont(12),
                                               KitLabel::Fit::wrap));
                auto* open = new QPushButton(cobaltine::tr("permission.open"));
                QObject::connect(open, &QPushButton::clicked,
                                 [] { SystemSettings::open(SystemSettings::Pane::accessibility); });
                column->addWidget(open, 0, Qt::AlignLeft);
            }
            auto* card = new Card(cobaltine::tr("nav.buttons"));
            for (const SoftwareViewModel::Row& row : model_.rows()) {
                auto* line = new QWidget;
                auto* across = new QHBoxLayout(line);
                across->setContentsMargins(0, 0, 0, 0);
                across->addWidget(
                    new KitLabel(softwareRowName(row), kitFont(13), KitLabel::Fit::natural), 0,
                    Qt::AlignVCenter);
                across->addStretch(1);
                const auto& summary = row.summary;
                // A translation key wins over plain text. A row with neither, such as one without
                // an action, gets no summary label.
                const QString text = summary.textKey.empty() ? QString::fromStdString(summary.text)
                                                             : cobaltine::tr(summary.textKey);
                // A macro being recorded is cut at its head, so its newest strokes stay in view.
                const auto cut = summary.control == SoftwareViewModel::Summary::Control::finish
                                     ? KitLabel::Fit::elideHead
                                     : KitLabel::Fit::elide;
                if (!text.isEmpty())
                    across->addWidget(new KitLabel(text, kitFont(12), cut, KitLabel::secondary), 1,
                                      Qt::AlignVCenter);
                // Copied, as the closures below outlive the row, which lasts no longer than this
                // loop.
                const int button = row.button;
                using Control = SoftwareViewModel::Summary::Control;
                // A shortcut being recorded has no button here, as its first stroke ends it.
                if (summary.control != Control::none) {
                    const bool finishes = summary.control == Control::finish;
                    auto* control = new QPushButton(
                        cobaltine::tr(finishes ? "software.macro.finish" : "software.change"));
                    const auto kind = row.kind;
                    QObject::connect(control, &QPushButton::clicked, this,
                                     [this, finishes, kind, button] {
                                         // Change does the same as choosing the row's kind again:
                                         // it asks for another application or starts a new
                                         // recording.
                                         if (!finishes) return choose(kind, button);
                                         // Finishing saves the strokes taken so far, or leaves the
                                         // old action when there are none.
                                         model_.stopRecording();
                                         followRecording();
                                         renderLater();
                                     });
                    across->addWidget(control, 0, Qt::AlignVCenter);
                }
                typename Dropdown<SoftwareViewModel::Kind>::Options options;
                // The translation keys come from the kinds' names: Kind::macro gives
                // "software.macro". A new kind therefore needs its name in EnumNames and a text
                // under that key.
                for (const auto kind : allCases<SoftwareViewModel::Kind>())
                    options.push_back(
                        {kind, cobaltine::tr("software." + std::string(toText(kind)))});
                // Starts at the kind of the stored action, not of a recording. After a cancelled
                // pick, the render queued by choose() thus brings the earlier kind back.
                auto* choice = new Dropdown<SoftwareViewModel::Kind>(
                    cobaltine::tr("software.button", row.nameNumber), std::move(options), row.kind,
                    [this, button](const SoftwareViewModel::Kind& kind) { choose(kind, button); });
                // One width for each row lines the choices up in a column.
                choice->setFixedWidth(softwareChoiceWidth);
                across->addWidget(choice, 0, Qt::AlignVCenter);
                card->addContent(line);
            }
            column->addWidget(card);
        },
        [this] { renderLater(); });
    // Takes the spare height, so the card stays at the top.
    column->addStretch(1);
    stack_->addWidget(content_);
}

}  // namespace cobaltine
