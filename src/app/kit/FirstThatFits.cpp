/*
 * Measures a list of layouts over shared child widgets and applies the geometry of one of them.
 * Adding an arrangement, a resize and a layout request all end in place, which asks arrangementFor
 * for an index, hides the widgets that only other arrangements use and lays out the chosen one.
 * The size hints go through the same choice, so the height reported for a width is that of the
 * arrangement shown at it. As no layout is installed, reparenting, invalidating and forgetting
 * removed widgets is done here by hand.
 */
#include "app/kit/FirstThatFits.h"

#include <QChildEvent>
#include <QEvent>
#include <QResizeEvent>
#include <algorithm>
#include <set>

namespace cobaltine {

namespace {

void collectWidgets(QLayout& layout, std::set<QWidget*>& widgets) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget()) widgets.insert(widget);
        if (QLayout* inner = item->layout()) collectWidgets(*inner, widgets);
    }
}

// Takes a widget that is going away out of a layout and the layouts inside it.
void forget(QLayout& layout, const QObject* widget) {
    for (int i = 0; i < layout.count();) {
        QLayoutItem* item = layout.itemAt(i);
        if (QLayout* inner = item->layout()) forget(*inner, widget);
        // Only the address is compared, since a removed child may already be partly destroyed.
        if (item->widget() != nullptr && item->widget() == widget) {
            // takeAt moves the later items down, so the index stays put after a removal. Deleting
            // the item does not delete its widget.
            delete layout.takeAt(i);
            continue;
        }
        ++i;
    }
}

}  // namespace

FirstThatFits::FirstThatFits(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

FirstThatFits::~FirstThatFits() = default;

void FirstThatFits::addArrangement(std::unique_ptr<QLayout> arrangement) {
    adopt(*arrangement);
    arrangements_.push_back(std::move(arrangement));
    updateGeometry();
    place();
}

void FirstThatFits::adopt(QLayout& layout) {
    std::set<QWidget*> widgets;
    collectWidgets(layout, widgets);
    for (QWidget* widget : widgets)
        if (widget->parentWidget() != this) widget->setParent(this);
}

void FirstThatFits::invalidateArrangements() const {
    // The layouts belong to no widget, so nothing tells them when a widget's hint changes.
    for (const auto& arrangement : arrangements_)
        arrangement->invalidate();
}

int FirstThatFits::arrangementFor(int width) const {
    if (arrangements_.empty()) return -1;
    invalidateArrangements();
    // The last arrangement is not tested, as it is the fallback: with natural widths 200 and 120,
    // a width of 200 gives 0, while 150 and 90 both give 1.
    for (std::size_t i = 0; i + 1 < arrangements_.size(); ++i)
        if (arrangements_[i]->sizeHint().width() <= width) return static_cast<int>(i);
    return static_cast<int>(arrangements_.size()) - 1;
}

QSize FirstThatFits::sizeHint() const {
    if (arrangements_.empty()) return {0, 0};
    invalidateArrangements();
    QSize natural = arrangements_.front()->sizeHint();
    // At its own natural width the first arrangement is the one chosen, so this height is its own.
    natural.setHeight(heightForWidth(natural.width()));
    return natural;
}

QSize FirstThatFits::minimumSizeHint() const {
    if (arrangements_.empty()) return {0, 0};
    invalidateArrangements();
    // The last arrangement sets the minimum width because it is still used when nothing fits.
    int width = arrangements_.back()->minimumSize().width();
    return {width, heightForWidth(std::max(width, 1))};
}

int FirstThatFits::heightOf(QLayout& layout, int width) {
    if (layout.hasHeightForWidth()) return layout.heightForWidth(width);
    return layout.sizeHint().height();
}

int FirstThatFits::heightForWidth(int width) const {
    const int index = arrangementFor(width);
    if (index < 0) return 0;
    return heightOf(*arrangements_[static_cast<std::size_t>(index)], width);
}

bool FirstThatFits::event(QEvent* event) {
    if (event->type() == QEvent::ChildRemoved) {
        // An installed layout forgets a deleted or moved widget itself; these are not installed.
        const QObject* child = static_cast<QChildEvent*>(event)->child();
        for (const auto& arrangement : arrangements_)
            forget(*arrangement, child);
        updateGeometry();
    }
    // A child whose hint changed posts this to its parent, and the choice may then turn out
    // differently.
    if (event->type() == QEvent::LayoutRequest) {
        invalidateArrangements();
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void FirstThatFits::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FirstThatFits::place() {
    const int index = arrangementFor(width());
    if (index < 0) return;
    std::set<QWidget*> inShown;
    collectWidgets(*arrangements_[static_cast<std::size_t>(index)], inShown);
    std::set<QWidget*> elsewhere;
    for (const auto& arrangement : arrangements_)
        collectWidgets(*arrangement, elsewhere);
    for (QWidget* widget : elsewhere) {
        if (inShown.contains(widget)) continue;
        // Hidden widgets still count in the measurement of their own arrangement.
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        widget->hide();
    }
    for (QWidget* widget : inShown)
        if (widget->isHidden() && widget->sizePolicy().retainSizeWhenHidden()) widget->show();
    shown_ = index;
    arrangements_[static_cast<std::size_t>(index)]->setGeometry(rect());
}

}  // namespace cobaltine
