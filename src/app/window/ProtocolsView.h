#pragma once
// ProtocolsView: the protocols page. One card per company, titled with its name as it stands,
// sorted as `ProtocolsViewModel::companies`; in each, per protocol of that company in the
// entries' order, its name, its details line and its tested devices. It only shows.
#include <QWidget>
#include <vector>

#include "app/window/ProtocolsViewModel.h"
#include "app/window/QueuedRender.h"
#include "store/Observation.h"

class QVBoxLayout;

namespace cobaltine {

class Card;

class ProtocolsView : public QWidget {
  public:
    explicit ProtocolsView(std::vector<ProtocolEntry> protocols, QWidget* parent = nullptr);

    // The company cards, in their order.
    [[nodiscard]] const std::vector<Card*>& cards() const { return cards_; }

  private:
    // Texts read here are tracked; a change of language renders again on the next turn.
    void render();

    std::vector<ProtocolEntry> protocols_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<Card*> cards_;
    Tracking tracking_;
    QueuedRender later_{this, [this] { render(); }};
};

}  // namespace cobaltine
