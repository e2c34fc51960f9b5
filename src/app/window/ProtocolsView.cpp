/*
 * Lays out the protocol entries as a column of cards grouped by company. The constructor makes the
 * lasting outer layout, and `render` puts a new content widget into it each time. The entries stay
 * as given; what can change between renders is the language, and that queues another `render`
 * through `later_`.
 */
#include "app/window/ProtocolsView.h"

#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Language.h"

namespace cobaltine {

ProtocolsView::ProtocolsView(std::vector<ProtocolEntry> protocols, QWidget* parent)
    : QWidget(parent), protocols_(std::move(protocols)) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    render();
}

void ProtocolsView::render() {
    // The old content goes once control is back in the event loop. Its cards go with it, so
    // `cards_` is emptied here and pointers taken from `cards()` do not outlive a render.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    cards_.clear();
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Card::spacing);
    tracking_ = track(
        [&] {
            // Read inside the tracked function, since the order of the companies depends on the
            // locale as well as the texts.
            const QLocale locale = Language::shared().locale();
            for (const std::string& company : ProtocolsViewModel::companies(protocols_, locale)) {
                auto* card = new Card(QString::fromStdString(company));
                for (const ProtocolEntry& entry :
                     ProtocolsViewModel::entriesOf(protocols_, company)) {
                    auto* lines = new QWidget;
                    auto* texts = new QVBoxLayout(lines);
                    texts->setContentsMargins(0, 0, 0, 0);
                    texts->setSpacing(2);
                    texts->addWidget(new KitLabel(QString::fromStdString(entry.name),
                                                  kitFont(13, QFont::DemiBold),
                                                  KitLabel::Fit::wrap));
                    texts->addWidget(new KitLabel(ProtocolsViewModel::details(entry), kitFont(12),
                                                  KitLabel::Fit::wrap));
                    texts->addWidget(new KitLabel(ProtocolsViewModel::devices(entry), kitFont(12),
                                                  KitLabel::Fit::wrap, KitLabel::secondary));
                    card->addContent(lines);
                }
                cards_.push_back(card);
                column->addWidget(card);
            }
        },
        [this] { later_.request(); });
    // Takes the spare height, so the cards keep their own height at the top.
    column->addStretch(1);
    stack_->addWidget(content_);
}

}  // namespace cobaltine
