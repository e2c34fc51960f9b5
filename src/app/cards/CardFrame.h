#pragma once
// CardFrame: the place of one setting card on a page. It holds the current `Card` and replaces it
// only when the card's rows change in kind or number; otherwise the card's rows are updated in
// place by their owner.
#include <QWidget>
#include <optional>

#include "app/kit/Card.h"

namespace cobaltine {

class CardFrame : public QWidget {
  public:
    explicit CardFrame(QWidget* parent = nullptr);

    // A new, empty card in place of the old one, which is deleted later (the change that led
    // here may come from one of its rows).
    Card* replace(std::optional<QString> title, QWidget* trailing = nullptr);
    [[nodiscard]] Card* card() const { return card_; }

  private:
    Card* card_ = nullptr;
};

}  // namespace cobaltine
