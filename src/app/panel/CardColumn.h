#pragma once
// CardColumn: the panel's movable cards in the user's order, 8 apart. It records each card's
// frame as laid out (never rendering again for it), and lets the user move a card: by dragging
// its background (not one of its controls) at least 6 points, the card following the pointer at
// 0.85 opacity above the others with a marker where it would land, through its context menu, or
// through its named accessibility actions. A move hands the new order to `store`.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/panel/CardArrangement.h"
#include "app/panel/CardFrames.h"

class QMenu;
class QVBoxLayout;

namespace cobaltine {

class CardColumn : public QWidget {
  public:
    // The card being dragged and how far, downward positive.
    struct Drag {
        PanelCard card;
        double translation = 0;
        friend bool operator==(const Drag&, const Drag&) = default;
    };
    using Store = std::function<void(std::vector<PanelCard> order)>;

    static constexpr int spacing = 8;
    static constexpr double minimumDistance = 6;
    static constexpr double draggedOpacity = 0.85;

    explicit CardColumn(Store store, QWidget* parent = nullptr);

    // Shows the visible cards in order, each with its widget (the column owns them): a widget
    // already shown keeps its place in the column and everything in it; the widgets of the cards
    // no longer listed are deleted. A drag under way ends without a move. `stored` is the whole
    // stored order, for the moves.
    void setCards(std::vector<std::pair<PanelCard, QWidget*>> cards, std::vector<PanelCard> stored);
    // Keeps the widgets, with a new stored order (the visible order unchanged).
    void setStored(std::vector<PanelCard> stored) { stored_ = std::move(stored); }

    [[nodiscard]] const std::vector<PanelCard>& cards() const { return visible_; }
    [[nodiscard]] QWidget* widget(PanelCard card) const;
    [[nodiscard]] const CardFrames& frames() const { return frames_; }
    [[nodiscard]] const std::optional<Drag>& drag() const { return drag_; }
    [[nodiscard]] std::optional<double> marker() const;

    // The context menu of a card: move up, move down, a divider, restore.
    [[nodiscard]] QMenu* contextMenu(PanelCard card, QWidget* parent);
    void move(PanelCard card, CardMove direction);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Overlay;
    void record(PanelCard card, QWidget* widget);
    void finishDrag();
    [[nodiscard]] std::optional<PanelCard> cardOf(QObject* widget) const;

    Store store_;
    QVBoxLayout* stack_;
    Overlay* overlay_;
    std::vector<PanelCard> visible_;
    std::vector<std::pair<PanelCard, QWidget*>> widgets_;
    std::vector<PanelCard> stored_;
    CardFrames frames_;
    std::optional<Drag> drag_;
    std::optional<std::pair<PanelCard, QPointF>> press_;
};

}  // namespace cobaltine
