/*
 * Lays out the rows of HostsCardModel as widgets and carries a button press through to the store.
 * A click goes to press(), which lets the model decide between acting at once and asking. When it
 * asks, ask() opens an alert and returns; the alert's finished handler later performs the action
 * or drops it. Each connection has the card as its context, so none of these handlers runs after
 * the card is gone.
 */
#include "app/window/HostsCard.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    // The line owns the effect, so both are deleted together.
    auto* opacity = new QGraphicsOpacityEffect(line);
    opacity->setOpacity(0.5);
    line->setGraphicsEffect(opacity);
    return line;
}

}  // namespace

HostsCard::HostsCard(HostState hosts, bool canAct, const CardEnvironment& environment,
                     ReadSelection selection, QWidget* parent)
    : QWidget(parent),
      hosts_(std::move(hosts)),
      environment_(environment),
      selection_(std::move(selection)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(environment_.key("nav.hosts"));
    outer->addWidget(card);

    const auto rows = HostsCardModel::rows(hosts_);
    // rows() yields one row per host in the same order, so index i names the same host in both
    // lists.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) card->addContent(divider());
        const auto& row = rows[i];
        auto* line = new QWidget;
        auto* stack = new QHBoxLayout(line);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(rowSpacing);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(textSpacing);
        texts->addWidget(new KitLabel(environment_.text(row.name), kitFont(13, QFont::Medium),
                                      KitLabel::Fit::elide));
        texts->addWidget(new KitLabel(environment_.text(row.state), kitFont(12),
                                      KitLabel::Fit::elide, KitLabel::secondary));
        // The stretch of 1 gives the spare width to the texts and keeps the buttons at the right
        // size beside them.
        stack->addLayout(texts, 1);
        std::vector<QPushButton*> buttons;
        for (const auto& button : row.buttons) {
            auto* push = new QPushButton(environment_.text(button.title));
            push->setAttribute(Qt::WA_MacSmallSize);
            push->setFont(kitFont(11));
            push->setEnabled(canAct);
            // The click handler captures copies of the host and the button, because the rows are
            // local to this constructor.
            const Host host = hosts_.hosts[i];
            connect(push, &QPushButton::clicked, this,
                    [this, host, button] { press(host, button); });
            stack->addWidget(push);
            buttons.push_back(push);
        }
        // Added even when empty, so buttons_ keeps one entry per host.
        buttons_.push_back(std::move(buttons));
        card->addContent(line);
    }
    if (auto slots = HostsCardModel::slotsLine(hosts_))
        card->addContent(new KitLabel(environment_.text(*slots), kitFont(12), KitLabel::Fit::wrap,
                                      KitLabel::secondary));
}

void HostsCard::press(const Host& host, const HostsCardModel::Button& button) {
    // The model fills exactly one of the two fields, so a press either acts or asks.
    auto pressed = HostsCardModel::press(host, button);
    if (pressed.perform) environment_.act(*pressed.perform);
    if (pressed.ask) ask(*pressed.ask);
}

void HostsCard::ask(HostsCardModel::Asking asking) {
    asking_ = asking;
    // The host's name comes from the device: the alert shows it as plain text.
    auto* alert = new QMessageBox(this);
    alert->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(cobaltine::tr(asking.titleKey(), environment_.text(asking.hostName())));
    alert->setInformativeText(environment_.text(asking.message()));
    auto* confirm =
        alert->addButton(environment_.text(asking.confirmTitle()), QMessageBox::DestructiveRole);
    alert->addButton(environment_.key("updates.cancel"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = alert;
    // Without a selection reader this yields no selection, both at opening and at closing.
    const auto selected = [this] { return selection_ ? selection_() : std::nullopt; };
    // askedAbout is evaluated here, as the alert opens, while selected() in the handler reads the
    // selection at closing. If device A was selected at first and B is at the end, the confirmed
    // action is dropped.
    connect(alert, &QMessageBox::finished, this,
            [this, alert, confirm, selected, askedAbout = selected()] {
                // The question is copied out and the members are cleared before acting, since the
                // action may change the host state and lead to the card being rebuilt.
                const auto asked = asking_;
                const bool accepted = alert->clickedButton() == confirm;
                asking_.reset();
                alert_ = nullptr;
                // Another device selected meanwhile would be the one the action reaches.
                if (accepted && asked && isStillSelected(askedAbout, selected()))
                    environment_.act(asked->accept());
            });
    // open() does not block, so the answer arrives only through the handler connected above.
    alert->open();
}

}  // namespace cobaltine
