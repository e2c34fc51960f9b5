/*
 * Swaps the single card inside a margin-free column: the old card is hidden and leaves the layout
 * at once, but is destroyed only later.
 */
#include "app/cards/CardFrame.h"

#include <QBoxLayout>

namespace cobaltine {

CardFrame::CardFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Card* CardFrame::replace(std::optional<QString> title, QWidget* trailing) {
    if (card_ != nullptr) {
        card_->hide();
        layout()->removeWidget(card_);
        card_->deleteLater();
    }
    card_ = new Card(std::move(title), trailing, this);
    layout()->addWidget(card_);
    return card_;
}

}  // namespace cobaltine
