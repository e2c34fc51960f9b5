/*
 * Builds the general settings and updates cards from the view model and passes each control's
 * change back to it. Rendering happens under tracking, so a change to a value read there asks
 * later_ for a new render, which replaces the whole content and all control pointers. The
 * confirmation box stands apart from that content: followConfirmation opens, retexts or closes it
 * to match the model, and its end is reported to the model as an answer.
 */
#include "app/window/GeneralView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

// Tests whether a percentage is present, not its value, so 0 is still filled into the text.
QString generalOptionText(const GeneralViewModel::OptionText& text) {
    return text.percent ? cobaltine::tr(text.key, *text.percent) : cobaltine::tr(text.key);
}

KitLabel::Colour generalStatusColour(GeneralViewModel::StatusText::Tone tone) {
    using Tone = GeneralViewModel::StatusText::Tone;
    switch (tone) {
        case Tone::secondary:
            return KitLabel::secondary;
        case Tone::primary:
            return {};
        case Tone::red:
            return [](const Theme&) { return QColor(255, 59, 48); };
    }
    return {};
}

}  // namespace

GeneralView::GeneralView(GeneralViewModel::Services services, QWidget* parent)
    : QWidget(parent), model_(std::move(services)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    render();
}

GeneralView::~GeneralView() {
    // The confirmation goes with the page; `isConfirming` stays, so the next page shows it again.
    if (alert_) {
        // Disconnected first, so that closing the box here does not count as the user's answer. It
        // is deleted here, while model_ still exists, rather than left to the base class, which
        // deletes children after the members are gone.
        alert_->disconnect(this);
        delete alert_.data();
    }
}

// Runs each time the page is shown, also when it returns after being hidden.
void GeneralView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.firstCardShown();
}

void GeneralView::render() {
    // Deleted later, because the render may stem from a control inside this content whose handler
    // has yet to return.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    // Some controls are made only on certain branches, such as the download button; without the
    // reset their pointers would still lead to the old content.
    controls_ = {};
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Card::spacing);
    tracking_ = track(
        [&] {
            column->addWidget(preferencesCard());
            column->addWidget(updatesCard());
            // Called inside the tracked function so that the model's confirming state is
            // registered too and a change of it brings the next render here.
            followConfirmation();
        },
        [this] { later_.request(); });
    column->addStretch(1);
    stack_->addWidget(content_);
}

QWidget* GeneralView::preferencesCard() {
    auto* card = new Card(cobaltine::tr("nav.general"));
    controls_.login =
        new ToggleRow(cobaltine::tr("settings.login"), model_.opensAtLogin(), [this](bool on) {
            model_.setOpensAtLogin(on);
            // The switch ends on what the system reports, also when
            // that did not change.
            later_.request();
        });
    card->addContent(controls_.login);
    controls_.percent = new ToggleRow(cobaltine::tr("settings.percent"), model_.showsPercent(),
                                      [this](bool on) { model_.setShowsPercent(on); });
    card->addContent(controls_.percent);

    Segmented<int>::Options thresholds;
    for (const auto& option : GeneralViewModel::thresholdOptions())
        thresholds.push_back({option.value, generalOptionText(option.text)});
    controls_.threshold =
        new Segmented<int>(std::move(thresholds), model_.threshold(), std::nullopt,
                           [this](const int& threshold) { model_.setThreshold(threshold); });
    card->addContent(new MetricRow(cobaltine::tr("settings.threshold"), controls_.threshold));

    controls_.software =
        new ToggleRow(cobaltine::tr("settings.software"), model_.isSoftwareEnabled(),
                      [this](bool on) { model_.setSoftwareEnabled(on); });
    card->addContent(controls_.software);

    LanguageChoice::Options languages;
    // An option without a code is shown by its translated key; the others appear under their own
    // name, which does not change with the chosen language.
    for (const auto& option : GeneralViewModel::languageOptions())
        languages.push_back({option.code, option.code ? QString::fromStdString(option.name)
                                                      : cobaltine::tr(option.key)});
    // The outer optional says that something is chosen, the inner one which code. With no code
    // set, the option without a code is the chosen one, which differs from having no choice at
    // all.
    controls_.language = new LanguageChoice(
        cobaltine::tr("settings.language"), std::move(languages),
        std::optional<std::optional<std::string>>(model_.languageCode()),
        [this](const std::optional<std::string>& code) { model_.setLanguageCode(code); });
    controls_.language->setFixedWidth(GeneralViewModel::languageWidth);
    card->addContent(new MetricRow(cobaltine::tr("settings.language"), controls_.language));

    Segmented<Preferences::Appearance>::Options appearances;
    for (const auto& option : GeneralViewModel::appearanceOptions())
        appearances.push_back({option.value, generalOptionText(option.text)});
    controls_.appearance = new Segmented<Preferences::Appearance>(
        std::move(appearances), model_.appearance(), std::nullopt,
        [this](const Preferences::Appearance& appearance) { model_.setAppearance(appearance); });
    card->addContent(new MetricRow(cobaltine::tr("settings.appearance"), controls_.appearance));
    return card;
}

QWidget* GeneralView::updatesCard() {
    auto* card = new Card(cobaltine::tr("updates.title"));
    // Without packages the card ends after this one line, so the status, download, check and
    // automatic controls stay null.
    if (!model_.isPackaged()) {
        controls_.withPackages = new KitLabel(cobaltine::tr("updates.withPackages"), kitFont(12),
                                              KitLabel::Fit::wrap, KitLabel::secondary);
        card->addContent(controls_.withPackages);
        return card;
    }
    auto* line = new QWidget;
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 0, 0, 0);
    const UpdateStatus& status = model_.status();
    // A status without a text gets no label and so no download button either, as that button is
    // made only inside this block.
    if (const auto text = GeneralViewModel::statusText(status)) {
        // Only this text takes the version as its argument; the others are looked up by key alone.
        const QString shown = text->key == "updates.available"
                                  ? cobaltine::tr(text->key, QString::fromStdString(text->version))
                                  : cobaltine::tr(text->key);
        controls_.status =
            new KitLabel(shown, kitFont(11), KitLabel::Fit::wrap, generalStatusColour(text->tone));
        across->addWidget(controls_.status, 1, Qt::AlignVCenter);
        if (text->offersDownload) {
            controls_.download = new QPushButton(cobaltine::tr("updates.download"));
            controls_.download->setFont(kitFont(11));
            QObject::connect(controls_.download, &QPushButton::clicked, this,
                             [this] { model_.download(); });
            across->addWidget(controls_.download, 0, Qt::AlignVCenter);
        }
    }
    across->addStretch(1);
    controls_.check = new QPushButton(cobaltine::tr("updates.check"));
    controls_.check->setFont(kitFont(11));
    // Uses the same status as the text beside it, so the label and the button agree within one
    // render.
    controls_.check->setEnabled(GeneralViewModel::canCheck(status));
    QObject::connect(controls_.check, &QPushButton::clicked, this, [this] { model_.askToCheck(); });
    across->addWidget(controls_.check, 0, Qt::AlignVCenter);
    card->addContent(line);

    controls_.automatic = new ToggleRow(cobaltine::tr("updates.automatic"), model_.isAutomatic(),
                                        [this](bool on) { model_.setAutomatic(on); });
    card->addContent(controls_.automatic);
    card->addContent(new KitLabel(cobaltine::tr("updates.detail"), kitFont(12), KitLabel::Fit::wrap,
                                  KitLabel::secondary));
    return card;
}

// Handles four cases: confirming with a box open refreshes its texts, confirming without one opens
// it, not confirming with one closes it, and not confirming without one does nothing. Repeated
// renders therefore never stack a second box.
void GeneralView::followConfirmation() {
    // Nothing to confirm where nothing is checked.
    const bool isConfirming = model_.isPackaged() && model_.isConfirming();
    if (isConfirming && alert_) {
        // The texts follow the language.
        alert_->setWindowTitle(cobaltine::tr("updates.warning.title"));
        alert_->setText(cobaltine::tr("updates.warning.title"));
        alert_->setInformativeText(cobaltine::tr("updates.detail"));
        return;
    }
    if (!isConfirming) {
        if (alert_) {
            // Disconnected before the hide, so that a box closed because the model stopped
            // confirming does not send an answer back to it.
            alert_->disconnect(this);
            alert_->hide();
            alert_->deleteLater();
            alert_ = nullptr;
        }
        return;
    }
    // A child of the view, not of content_, so the box survives the renders that replace the
    // content while it is open.
    auto* alert = new QMessageBox(this);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(cobaltine::tr("updates.warning.title"));
    alert->setText(cobaltine::tr("updates.warning.title"));
    alert->setInformativeText(cobaltine::tr("updates.detail"));
    QPushButton* confirm =
        alert->addButton(cobaltine::tr("updates.warning.confirm"), QMessageBox::AcceptRole);
    alert->addButton(cobaltine::tr("updates.cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(confirm);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Either button, Escape and the window's close all end here, once.
    QObject::connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        // Only the confirm button counts as consent; cancel, Escape and closing the window all
        // give false.
        const bool confirmed = alert->clickedButton() == confirm;
        // Cleared before the answer, which may change the model: whatever follows from that must
        // not find the finished box, which deletes itself on close.
        alert_ = nullptr;
        model_.answer(confirmed);
    });
    alert_ = alert;
    // Opens without blocking, so the render that led here completes and the result arrives later
    // through the finished signal.
    alert->open();
}

}  // namespace cobaltine
