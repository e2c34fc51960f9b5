/*
 * Builds a fixed column of widgets once, then lets a render pass fill it from the model. Each pass
 * derives a short-lived SelectionCardModel, which decides whether the editor, the count or the
 * hint shows. The editor alone is created and dropped during rendering; the other widgets are kept
 * and shown or hidden. Texts are fetched through callbacks inside the pass, so they are as current
 * as the model.
 */
#include "app/editor/SelectionCard.h"

#include <QVBoxLayout>

#include "app/inputs/SelectionCardModel.h"
#include "app/kit/KitFont.h"
#include "app/localization/Tr.h"

namespace cobaltine {

// Wraps copies of the two keys in callbacks, so rendering has a single way to read them.
SelectionCard::SelectionCard(Executor& executor, std::shared_ptr<InputsModel> model,
                             const std::string& hint, const std::string& explanation, Name name,
                             QWidget* extra, QWidget* parent)
    : SelectionCard(
          executor, std::move(model), [hint] { return hint; },
          [explanation] { return explanation; }, std::move(name), extra, parent) {}

SelectionCard::SelectionCard(Executor& executor, std::shared_ptr<InputsModel> model, Key hint,
                             Key explanation, Name name, QWidget* extra, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      hint_(std::move(hint)),
      explanation_(std::move(explanation)),
      name_(std::move(name)),
      extra_(extra) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new Card(std::nullopt, nullptr, this);
    layout->addWidget(card_);

    slotPlace_ = new QWidget(card_);
    auto* place = new QVBoxLayout(slotPlace_);
    place->setContentsMargins(0, 0, 0, 0);
    selectionText_ =
        new KitLabel({}, kitFont(14, QFont::DemiBold), KitLabel::Fit::wrap, {}, slotPlace_);
    hintText_ = new KitLabel({}, kitFont(13), KitLabel::Fit::wrap, KitLabel::secondary, slotPlace_);
    place->addWidget(selectionText_);
    place->addWidget(hintText_);
    card_->addContent(slotPlace_);
    if (extra_) card_->addContent(extra_);
    footnote_ = new KitLabel({}, kitFont(12), KitLabel::Fit::wrap, KitLabel::secondary, card_);
    card_->addContent(footnote_);
    // Made last because render() uses the widgets created above.
    pass_ = std::make_unique<RenderPass>(executor, [this] { render(); });
}

void SelectionCard::render() {
    const SelectionCardModel card(*model_);
    const auto edited = card.edited();
    // Keyed by the slot: another slot gets a fresh editor.
    if (editor_ && (!edited || editor_->slot() != edited->slot)) {
        // deleteLater leaves the old editor alive until the event loop runs again, so it is hidden
        // at once to keep it from showing beside its successor. Clearing the pointer lets the next
        // step make a new one.
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (edited && !editor_) {
        editor_ = new ActionEditor(name_(*edited), edited->slot, model_, slotPlace_);
        slotPlace_->layout()->addWidget(editor_);
    }
    if (editor_) {
        // Runs for a kept editor too, so a changed name reaches it without losing its state.
        editor_->setName(name_(*edited));
        editor_->render();
    }
    const auto content = card.content();
    selectionText_->setVisible(content == SelectionCardModel::Content::count);
    hintText_->setVisible(content == SelectionCardModel::Content::hint);
    // The hint and count texts are set only when visible; a hidden label keeps its old text.
    if (content == SelectionCardModel::Content::count)
        selectionText_->setPlain(cobaltine::tr("keys.selected", model_->selected().size()));
    if (content == SelectionCardModel::Content::hint) hintText_->setPlain(cobaltine::tr(hint_()));
    if (extra_) extra_->setVisible(card.showsExtra());
    footnote_->setPlain(cobaltine::tr(card.footnoteKey(explanation_())));
}

}  // namespace cobaltine
