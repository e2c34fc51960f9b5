/*
 * Lists the model's button sections as cards of rows and keeps them in step with the model through
 * a render pass. A click only sets the model's selection; render then brings the result to the
 * rows. It compares the titles and slots with those last built, and makes new widgets when they
 * differ or else updates the rows in place.
 */
#include "app/editor/ButtonsView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/kit/Card.h"

namespace cobaltine {

ButtonsView::ButtonsView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
                         QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      model_(std::move(model)),
      list_(new QScrollArea) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list_, 1);
    // The callback looks the name up anew for each entry, so it follows the model's present state.
    card_ = new SelectionCard(
        *environment_.executor, model_, "buttons.select", "buttons.explanation",
        [this](const InputEntry& entry) {
            return QString::fromStdString(
                ButtonListModel(*model_, environment_.localizer).name(entry.slot));
        });
    card_->setFixedWidth(cardWidth);
    layout->addWidget(card_, 0, Qt::AlignTop);
    // Made last, so that the list and card exist whenever render runs. Being declared last, it is
    // also destroyed first and cannot call render on members already gone.
    pass_ = std::make_unique<RenderPass>(*environment_.executor, [this] { render(); });
}

ButtonRow* ButtonsView::row(int slot) const {
    const auto it = rows_.find(slot);
    return it == rows_.end() ? nullptr : it->second;
}

void ButtonsView::render() {
    const auto sections = ButtonListModel(*model_, environment_.localizer).sections();
    std::vector<std::pair<std::string, std::vector<int>>> shape;
    for (const auto& section : sections) {
        std::vector<int> slots;
        for (const auto& row : section.rows)
            slots.push_back(row.slot);
        shape.emplace_back(section.title, std::move(slots));
    }
    // Names, action titles, locks and pending marks are not part of the shape, so changes to them
    // keep the widgets and the scroll position. The second test covers the first run with no
    // sections, when both shapes are empty but the list has no content yet.
    if (shape != built_ || !list_->widget()) {
        built_ = shape;
        titles_.clear();
        rows_.clear();
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(spacing);
        for (const auto& section : sections) {
            titles_.push_back(section.title);
            auto* card = new Card(QString::fromStdString(section.title));
            auto* rows = new QWidget;
            auto* rowStack = new QVBoxLayout(rows);
            rowStack->setContentsMargins(0, 0, 0, 0);
            rowStack->setSpacing(0);
            for (const auto& row : section.rows) {
                // The slot is selected alone: any earlier selection is replaced by this set of
                // one.
                auto* button =
                    new ButtonRow(row, [this](int slot) { model_->setSelected({slot}); });
                rowStack->addWidget(button);
                rows_[row.slot] = button;
            }
            card->addContent(rows);
            stack->addWidget(card);
        }
        stack->addStretch(1);
        // The old list goes later: its row may be the one whose click led here.
        if (QWidget* old = list_->takeWidget()) old->deleteLater();
        list_->setWidget(content);
    } else {
        // An equal shape means that every slot here was entered in rows_ when it was built, so the
        // lookup finds it.
        for (const auto& section : sections)
            for (const auto& row : section.rows)
                rows_.at(row.slot)->setRow(row);
    }
    // Scrolls once per change; otherwise each later render would pull the list back from where the
    // user scrolled. Losing the selection is recorded too, so selecting the same slot again
    // scrolls to it.
    const auto selection = model_->selection();
    if (selection != scrolledTo_) {
        scrolledTo_ = selection;
        if (ButtonRow* shown = selection ? row(*selection) : nullptr)
            list_->ensureWidgetVisible(shown, 0, 0);
    }
}

}  // namespace cobaltine
