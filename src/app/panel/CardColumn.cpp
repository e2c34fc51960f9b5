/*
 * Stacks the card widgets in a layout and turns mouse drags, context menus and accessible actions
 * into a new card order. The event filter on each card records its frame and follows press, move
 * and release, while an overlay paints the dragged picture and the drop marker from the column's
 * state. A finished move only hands the order to the store callback; the widgets change places
 * when setCards is called with the new arrangement.
 */
#include "app/panel/CardColumn.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/localization/Tr.h"
#include "app/panel/CardAccessibility.h"
#include "app/state/AppState.h"

namespace cobaltine {

// Drawn above the cards while a card is dragged: the card's picture at its dragged place and the
// drop marker. It takes no mouse input.
class CardColumn::Overlay : public QWidget {
  public:
    explicit Overlay(CardColumn* column) : QWidget(column), column_(column) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPixmap picture;

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto& drag = column_->drag_;
        if (!drag) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (const auto marker = column_->marker()) {
            // The bar is 2 high and centred on the marker: a marker at 96 is painted from 95 to
            // 97.
            const QRectF bar(6, *marker - 1, width() - 12, 2);
            QPainterPath capsule;
            capsule.addRoundedRect(bar, 1, 1);
            painter.fillPath(capsule, currentTheme().accent);
        }
        // Frames are in the column's coordinates, which are also the overlay's, since the overlay
        // is laid over the column's whole rect.
        const auto frame = column_->frames_.byCard.find(drag->card);
        if (frame != column_->frames_.byCard.end() && !picture.isNull()) {
            painter.setOpacity(draggedOpacity);
            painter.drawPixmap(frame->second.topLeft() + QPointF(0, drag->translation), picture);
        }
    }

  private:
    CardColumn* column_;
};

CardColumn::CardColumn(Store store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      stack_(new QVBoxLayout(this)),
      overlay_(new Overlay(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(spacing);
    overlay_->hide();
}

void CardColumn::setCards(std::vector<std::pair<PanelCard, QWidget*>> cards,
                          std::vector<PanelCard> stored) {
    // A drag in progress is dropped without storing. The effect has to go while widgets_ still
    // holds the old cards, or a card that is kept would stay invisible.
    if (drag_) {
        if (QWidget* dragged = widget(drag_->card)) dragged->setGraphicsEffect(nullptr);
    }
    drag_.reset();
    press_.reset();
    overlay_->hide();
    overlay_->picture = {};
    for (auto& [card, widget] : widgets_) {
        // Kept widgets leave the layout too and are added again below, which is what puts them in
        // the new order.
        stack_->removeWidget(widget);
        const bool isKept = std::ranges::any_of(
            cards, [widget](const auto& shown) { return shown.second == widget; });
        if (isKept) continue;
        widget->hide();
        widget->deleteLater();  // later: the card may hold the control whose action led here
    }
    widgets_ = std::move(cards);
    stored_ = std::move(stored);
    visible_.clear();
    for (auto& [card, widget] : widgets_) {
        visible_.push_back(card);
        // Setup runs once, when a widget first joins the column. One that arrives already parented
        // to it counts as set up and gets no event filter here.
        if (widget->parentWidget() != this) {
            widget->setParent(this);
            widget->installEventFilter(this);
            widget->setContextMenuPolicy(Qt::DefaultContextMenu);
            makeAccessiblyMovable(*widget, card);
        }
        stack_->addWidget(widget);
        // Needed for new widgets in particular, as setParent hides them.
        widget->show();
    }
    setVisible(!widgets_.empty());
    updateGeometry();
}

QWidget* CardColumn::widget(PanelCard card) const {
    for (const auto& [shown, widget] : widgets_) {
        if (shown == card) return widget;
    }
    return nullptr;
}

std::optional<PanelCard> CardColumn::cardOf(QObject* widget) const {
    for (const auto& [card, shown] : widgets_) {
        if (shown == widget) return card;
    }
    return std::nullopt;
}

std::optional<double> CardColumn::marker() const {
    if (!drag_) return std::nullopt;
    return markerY(drag_->card, drag_->translation, visible_, frames_);
}

void CardColumn::record(PanelCard card, QWidget* widget) {
    // The layout's place, not the dragged one: the dragged card is drawn by the overlay.
    frames_.byCard[card] = QRectF(widget->geometry());
}

// The enabled states are those at the time of opening, while a chosen action works out its order
// from the cards shown when it is triggered.
QMenu* CardColumn::contextMenu(PanelCard card, QWidget* parent) {
    const CardMenu state = cardMenu(card, visible_, stored_);
    auto* menu = new QMenu(parent);
    QAction* up =
        menu->addAction(cobaltine::tr("card.moveUp"), [this, card] { move(card, CardMove::up); });
    up->setEnabled(state.canMoveUp);
    QAction* down = menu->addAction(cobaltine::tr("card.moveDown"),
                                    [this, card] { move(card, CardMove::down); });
    down->setEnabled(state.canMoveDown);
    menu->addSeparator();
    QAction* restore = menu->addAction(cobaltine::tr("card.restore"), [this] {
        if (store_) store_(AppState::defaultCards());
    });
    restore->setEnabled(state.canRestore);
    return menu;
}

void CardColumn::move(PanelCard card, CardMove direction) {
    auto order = moved(card, direction, visible_, stored_);
    if (order && store_) store_(std::move(*order));
}

bool CardColumn::eventFilter(QObject* watched, QEvent* event) {
    // A card removed by setCards keeps its filter until it is deleted, but is no longer found
    // here, so its events pass through.
    const auto card = cardOf(watched);
    if (!card) return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            record(*card, widget);
            break;
        case QEvent::ContextMenu: {
            QMenu* menu = contextMenu(*card, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::MouseButtonPress: {
            // Only a press that reached the card itself: its controls keep their own.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !widget->isEnabled()) break;
            // Kept in the column's coordinates, as the later move positions are, so that the two
            // can be subtracted.
            press_ = {*card, widget->mapTo(this, mouse->position())};
            mouse->accept();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!press_ || press_->first != *card) break;
            const QPointF delta = widget->mapTo(this, mouse->position()) - press_->second;
            // The distance counts both directions: 3 across and 4 down make 5. Once the drag has
            // begun the threshold no longer applies, so the card can be brought back to its start.
            if (!drag_ && std::hypot(delta.x(), delta.y()) < minimumDistance) return true;
            if (!drag_) {
                // The picture is taken before the effect, or it would be transparent as well. Zero
                // opacity is used instead of hiding because the layout would close the gap of a
                // hidden widget and shift the recorded frames.
                overlay_->picture = widget->grab();
                auto* hidden = new QGraphicsOpacityEffect(widget);
                hidden->setOpacity(0);
                widget->setGraphicsEffect(hidden);
            }
            // Only the vertical part is kept: the picture moves up and down, never sideways.
            drag_ = Drag{*card, delta.y()};
            overlay_->setGeometry(rect());
            overlay_->show();
            overlay_->raise();
            overlay_->update();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!press_ || press_->first != *card) break;
            press_.reset();
            // A press released before the threshold was reached ends here and stores nothing.
            if (drag_) {
                // Removing the effect also deletes it and makes the card visible again in its
                // layout place.
                widget->setGraphicsEffect(nullptr);
                finishDrag();
            }
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void CardColumn::finishDrag() {
    // Copied so that the drag state can be cleared before the store callback runs; a setCards call
    // made from within it then finds no drag to undo.
    const Drag drag = *drag_;
    const int target = landing(drag.card, drag.translation, visible_, frames_);
    drag_.reset();
    overlay_->hide();
    overlay_->picture = {};
    // The index from landing is never negative, so an order always results, even the unchanged one
    // when the card is dropped where it started.
    auto order = placed(drag.card, target, visible_, stored_);
    if (order && store_) store_(std::move(*order));
}

}  // namespace cobaltine
