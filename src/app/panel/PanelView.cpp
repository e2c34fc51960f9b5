/*
 * Builds the panel's widgets once, then redraws them from a PanelModel made afresh out of the
 * source's readings. A render hands that one model to the selector, message, summary, cards,
 * notes, red lines, buttons and footer in turn, and fits the panel's height last, once it is
 * settled what is shown. Clicks leave through the source's callbacks or change the application
 * state, and none of the handlers here renders by itself. The address of the language's text
 * table, kept between renders, decides which parts are replaced instead of updated.
 */
#include "app/panel/PanelView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/kit/BusyFade.h"
#include "app/kit/Card.h"
#include "app/kit/DeviceSelector.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/ThemeRole.h"
#include "app/localization/Tr.h"
#include "app/panel/PanelFooter.h"
#include "app/panel/PanelSummary.h"
#include "app/panel/SectionNotes.h"

namespace cobaltine {

namespace {

// The label starts hidden, so it adds no height until a render has something to say. Plain text
// keeps Qt from reading markup into a message that happens to contain angle brackets.
QLabel* redLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(kitFont(12));
    label->setContentsMargins(4, 0, 4, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, warningRed());
    label->setPalette(palette);
    label->hide();
    return label;
}

QString translated(std::string_view key) {
    return cobaltine::tr(key);
}

// The slot is the caller's own member, so it is null or the new widget on return. The old widget
// stays in the layout until the event loop deletes it; hiding it first takes it off the screen and
// out of fitHeight's sum, which skips hidden elements. The new one goes in at the index and pushes
// the old one down.
void replaceWidget(QVBoxLayout* stack, QWidget*& slot, QWidget* replacement, int index) {
    if (slot != nullptr) {
        slot->hide();
        slot->deleteLater();
    }
    slot = replacement;
    if (slot != nullptr) {
        stack->insertWidget(index, slot);
        slot->show();
    }
}

}  // namespace

PanelView::PanelView(PanelSource source, AppState& state, CardBuilder build, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      state_(state),
      build_(std::move(build)),
      stack_(new QVBoxLayout(this)),
      selector_(new DeviceSelector(
          cobaltine::tr("label.device"),
          [this](const std::string& id) {
              if (source_.perform) source_.perform(StoreAction::Select{id});
          },
          this)),
      column_(new CardColumn(
          [this](std::vector<PanelCard> order) { state_.setCards(std::move(order)); }, this)),
      columnFrame_(new QScrollArea(this)),
      notes_(new SectionNotes(SectionNotes::Form::compact, source_.notes, source_.perform,
                              source_.confirm, this)),
      unreadable_(redLine(this)),
      notice_(redLine(this)),
      restore_(new QPushButton(this)),
      update_(new QPushButton(this)) {
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    followTheme(this, QPalette::Window, &Theme::background);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(spacing);
    stack_->addWidget(selector_);
    // The message or summary card is inserted at 1.
    columnFrame_->setFrameShape(QFrame::NoFrame);
    // The column is sized here to its own height, never stretched to the frame's.
    columnFrame_->setWidgetResizable(false);
    columnFrame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnFrame_->setWidget(column_);
    columnFrame_->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns the column's background filling on. With both the
    // viewport and the column unfilled, the panel's own colour shows behind the cards.
    column_->setAutoFillBackground(false);
    stack_->addWidget(columnFrame_);
    stack_->addWidget(notes_);
    stack_->addWidget(unreadable_);
    stack_->addWidget(notice_);
    restore_->setFont(kitFont(11));
    restore_->hide();
    connect(restore_, &QPushButton::clicked, this, [this] {
        // Reads the target of the latest render, not one captured when the button was connected.
        if (restoreTarget_ && source_.open) source_.open(*restoreTarget_);
    });
    stack_->addWidget(restore_, 0, Qt::AlignLeft);
    update_->setFlat(true);
    followTheme(update_, QPalette::ButtonText, &Theme::accent);
    update_->setFont(kitFont(12, QFont::Medium));
    update_->hide();
    connect(update_, &QPushButton::clicked, this, [this] {
        if (source_.open) source_.open(MainSection::general);
    });
    stack_->addWidget(update_, 0, Qt::AlignLeft);
    // The footer is appended last by the first render.
    render();
}

// A new language replaces the footer, so ask again after a render instead of keeping the pointer.
SymbolButton* PanelView::pinButton() const {
    return footer_ != nullptr ? footer_->pinButton() : nullptr;
}

void PanelView::render() {
    const PanelModel model(source_.inputs ? source_.inputs() : PanelInputs{});
    // Read under observation: a new language renders again, and the texts are made anew.
    const void* texts = Language::shared().strings().get();
    // Tables are compared by address, not content. On the first render the kept pointer is still
    // null, but no summary or footer exists yet to be replaced.
    const bool isNewText = texts != texts_;
    texts_ = texts;

    // The selector gets a selection only while the shown device is also the selected one;
    // otherwise it is told that none is.
    selector_->setDevices(
        source_.devices ? source_.devices() : std::vector<DeviceEntry>{},
        model.isShownSelected() ? std::optional(model.shown()->id) : std::nullopt);

    renderMessage(model, isNewText);
    renderSummary(model, isNewText);
    if (offer_) offer_->render();
    renderCards(model, texts);

    if (model.shown()) {
        notes_->setNotes(model.shown()->state.notes);
    } else {
        notes_->setNotes({});
    }
    // Set at every render, even while the line stays hidden, so that it is already in the current
    // language when it appears.
    unreadable_->setText(translated("device.unreadable"));
    unreadable_->setVisible(model.showsUnreadable());
    const auto& noticeKey = model.noticeKey();
    notice_->setText(noticeKey ? translated(*noticeKey) : QString());
    notice_->setVisible(noticeKey.has_value());
    restoreTarget_ = model.restoreTarget();
    restore_->setText(translated("restore.title"));
    restore_->setVisible(restoreTarget_.has_value());

    const auto& version = model.availableUpdate();
    update_->setText(version ? cobaltine::tr("updates.available", *version) : QString());
    update_->setVisible(version.has_value());

    renderFooter(model, isNewText);
    fitHeight(Measure::afresh);
}

// The offer must not be null. It takes the column's present index: with the selector at 0, a
// summary at 1 and the column at 2, it lands at 2 and the column moves to 3. A message or summary
// inserted later at 1 still comes above it.
void PanelView::setOffer(ReportOffer* offer) {
    offer_ = offer;
    stack_->insertWidget(stack_->indexOf(columnFrame_), offer_);
    offer_->render();
    fitHeight(Measure::afresh);
}

void PanelView::renderMessage(const PanelModel& model, bool isNewText) {
    const auto message = model.message();
    // The message holds keys, which are translated only when the card is built, so an equal
    // message still needs a new card in another language.
    if (message == shownMessage_ && !isNewText) return;
    shownMessage_ = message;
    replaceWidget(stack_, message_, message ? buildMessage(*message) : nullptr, 1);
}

void PanelView::renderSummary(const PanelModel& model, bool isNewText) {
    // Without a shown device the summary goes and the method ends below; after a change of
    // language a new one is built in the same pass.
    if (summary_ != nullptr && (!model.shown() || isNewText)) {
        summary_->hide();
        summary_->deleteLater();  // the profile pick that led here may be in it
        summary_ = nullptr;
    }
    if (!model.shown()) return;
    if (summary_ == nullptr) {
        summary_ = new PanelSummary([this](int number) {
            if (source_.perform) source_.perform(StoreAction::ActivateProfile{number});
        });
        stack_->insertWidget(1, summary_);
        summary_->show();
    }
    const DeviceStore::Device& device = *model.shown();
    summary_->update(model, source_.locks ? source_.locks(device) : SettingLocks{});
}

// The footer is replaced only for new texts. Appending is enough to keep it last, because the
// other insertions go in at index 1 or before the column.
void PanelView::renderFooter(const PanelModel& model, bool isNewText) {
    if (isNewText && footer_ != nullptr) {
        footer_->hide();
        footer_->deleteLater();  // the pin that led here may be in it
        footer_ = nullptr;
    }
    if (footer_ == nullptr) {
        footer_ = new PanelFooter(
            [this](const MainSection& section) {
                if (source_.open) source_.open(section);
            },
            [this] { state_.setPinned(!state_.isPinned()); });
        stack_->addWidget(footer_);
        footer_->show();
    }
    footer_->update(model.inputsButton(), model.hasSoftwareButton(), state_.isPinned());
}

void PanelView::renderCards(const PanelModel& model, const void* texts) {
    if (!model.shown()) {
        // Forgetting what was built means that even the same device gets all its cards anew when
        // it is shown again.
        built_.reset();
        column_->setCards({}, state_.cards());
    } else {
        const DeviceStore::Device& device = *model.shown();
        const auto cards = visibleCards(state_.cards(), device);
        const SettingLocks locks = source_.locks ? source_.locks(device) : SettingLocks{};
        // Another device, or texts in another language: every card is built anew.
        const bool isAnew = !built_ || built_->deviceID != device.id || built_->texts != texts;
        // Emptying the updates is what forces the rebuild: a card counts as built when it has an
        // entry there, even one holding an empty function.
        if (isAnew)
            built_ = Built{.deviceID = device.id, .texts = texts, .cards = {}, .updates = {}};
        // The cards already shown are brought up to date where they are.
        for (const auto& [card, update] : built_->updates) {
            // A card about to leave the column is not updated. After a rebuild began above, this
            // loop has nothing to visit.
            if (update && std::ranges::find(cards, card) != cards.end()) update(device, locks);
        }
        // The lists are compared in order, so a mere move also comes here. If A, B becomes A, C,
        // the widget of A is reused, C is built and B is left out of the new list.
        if (isAnew || built_->cards != cards) {
            std::vector<std::pair<PanelCard, QWidget*>> widgets;
            std::map<PanelCard, CardUpdate> updates;
            for (const PanelCard card : cards) {
                QWidget* widget = nullptr;
                if (built_->updates.contains(card)) {
                    widget = column_->widget(card);
                    updates[card] = built_->updates[card];
                } else {
                    BuiltCard built = build_ ? build_(card, device, locks) : BuiltCard{};
                    // An empty slot keeps its place.
                    widget = built.widget != nullptr ? built.widget : new QWidget;
                    updates[card] = std::move(built.update);
                }
                widgets.emplace_back(card, widget);
            }
            column_->setCards(std::move(widgets), state_.cards());
            built_->cards = cards;
            built_->updates = std::move(updates);
        } else {
            // The visible cards are the same, but the stored order may still have changed around
            // cards that this device does not show.
            column_->setStored(state_.cards());
        }
    }
    column_->setEnabled(model.areCardsEnabled());
    BusyFade::apply(*column_, model.cardsOpacity() < 1.0);
}

// The title is either a key to translate or literal text, as the message says; the detail is a key
// in both cases. The card has no parent until replaceWidget inserts it into the layout.
QWidget* PanelView::buildMessage(const PanelModel::Message& message) {
    auto* card = new Card;
    const QString title =
        message.isTitleKey ? translated(message.title) : QString::fromStdString(message.title);
    card->addContent(new KitLabel(title, kitFont(14, QFont::DemiBold), KitLabel::Fit::wrap));
    card->addContent(new KitLabel(translated(message.detailKey), kitFont(12), KitLabel::Fit::wrap,
                                  &KitLabel::secondary));
    return card;
}

void PanelView::setHeightLimit(std::optional<int> limit) {
    if (limit == heightLimit_) return;
    heightLimit_ = limit;
    // Only the limit changed, not the elements, so their last layout is good enough to measure.
    fitHeight(Measure::asLaidOut);
}

void PanelView::fitHeight(Measure measure) {
    // Summed from each shown element's own size for the panel's inner width, not from the box
    // layout's cached hints, which lag behind a card that came or went inside the column.
    const int inner = panelWidth - 2 * padding;
    // Starts at the two paddings, 24. Three shown elements of 40, 100 and 30 give 24 + 170, and
    // the two gaps of 8 between them make 210.
    int height = 2 * padding;
    int shown = 0;
    int columnHeight = 0;
    for (int index = 0; index < stack_->count(); ++index) {
        QWidget* element = stack_->itemAt(index)->widget();
        if (element == nullptr || element->isHidden()) continue;
        // The column is measured, not its frame, whose height this sets.
        if (element == columnFrame_) element = column_;
        // Invalidating an element's layout posts it a layout request, whose handling asks this
        // panel for one again: only a render, which changed the elements, does it.
        if (QLayout* own = element->layout(); own && measure == Measure::afresh) own->invalidate();
        const int own = element->hasHeightForWidth() ? element->heightForWidth(inner)
                                                     : element->sizeHint().height();
        if (element == column_) columnHeight = own;
        height += own;
        ++shown;
    }
    if (shown > 1) height += spacing * (shown - 1);
    // Past the limit the column gives up what is too much, down to its least, and scrolls.
    int framed = columnHeight;
    // With a column of 500 in a panel of 700, a limit of 600 leaves the column 400 and the panel
    // 600. A limit of 300 would leave it 100, so the least of 120 holds and the panel stays at
    // 320, above its limit. A column shorter than 120 is not cut at all.
    if (heightLimit_ && height > *heightLimit_) {
        framed =
            std::max(columnHeight - (height - *heightLimit_), std::min(columnHeight, leastColumn));
        height -= columnHeight - framed;
    }
    // Sizes are set only when they differ, here and below. Setting one can post another layout
    // request, which comes back to this method; an unchanged result ends the round.
    if (columnFrame_->height() != framed || columnFrame_->minimumHeight() != framed)
        columnFrame_->setFixedHeight(framed);
    // Inside the frame the column keeps its own height for the frame's width, less the scroll
    // bar's while it scrolls.
    const int bar =
        framed < columnHeight ? columnFrame_->verticalScrollBar()->sizeHint().width() : 0;
    const int width = inner - bar;
    // Measured again because wrapped text may need more height at the width narrowed by the scroll
    // bar.
    const int own = column_->hasHeightForWidth() ? column_->heightForWidth(width)
                                                 : column_->sizeHint().height();
    if (column_->size() != QSize(width, own)) column_->resize(width, own);
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

// Catches elements that change size between renders. It measures without invalidating, since
// invalidating here would post the next request and never come to rest.
bool PanelView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The elements' layouts were laid out afresh before this request reached the panel.
    if (event->type() == QEvent::LayoutRequest) fitHeight(Measure::asLaidOut);
    return handled;
}

}  // namespace cobaltine
