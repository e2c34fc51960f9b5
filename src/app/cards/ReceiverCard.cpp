/*
 * Draws a receiver's lights next to one mode picker for each, all inside a single lock. The card
 * keeps its own copy of the indicator state, which the pickers read when a mode is chosen. An
 * update stores the new state first, then either builds the whole card again or writes the values
 * into the existing widgets.
 */
#include "app/cards/ReceiverCard.h"

#include <QBoxLayout>

#include "app/cards/ReceiverGlyph.h"
#include "app/kit/Card.h"
#include "app/kit/MetricRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

ReceiverCard::ReceiverCard(const IndicatorState& indicators, ReceiverCardModel::Readings readings,
                           std::optional<Lock> lock, const CardEnvironment& environment,
                           QWidget* parent)
    : QWidget(parent),
      indicators_(indicators),
      readings_(std::move(readings)),
      lock_(lock),
      environment_(environment) {
    // The layout has to exist before build, which adds the card to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void ReceiverCard::update(const IndicatorState& indicators, ReceiverCardModel::Readings readings,
                          std::optional<Lock> lock) {
    // Compares the number of lights, not their modes: a changed mode only needs a new selection,
    // while a changed count or option list needs other pickers.
    const bool isSame = indicators.modes.size() == indicators_.modes.size() &&
                        indicators.options == indicators_.options;
    indicators_ = indicators;
    readings_ = std::move(readings);
    lock_ = lock;
    if (!isSame) {
        build();
        return;
    }
    glyph_->setLights(indicators_.modes, readings_);
    // The picker count equals the mode count here, since build makes one picker per light and a
    // different count has returned above.
    for (std::size_t i = 0; i < pickers_.size(); ++i)
        pickers_[i]->setSelection(indicators_.modes[i]);
    lockable_->setLock(lock_);
}

void ReceiverCard::build() {
    if (card_ != nullptr) {
        card_->hide();
        card_->deleteLater();  // a picker of the old card may have led here
    }
    // The old pickers go away with their card, so their pointers are dropped before new ones are
    // added.
    pickers_.clear();
    card_ = new Card(cobaltine::tr("receiver.title"));
    layout()->addWidget(card_);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    glyph_ = new ReceiverGlyph(indicators_.modes, readings_);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    auto* lights = new QVBoxLayout;
    lights->setSpacing(rowSpacing);
    lights->setAlignment(Qt::AlignVCenter);
    row->addLayout(lights, 1);

    Dropdown<IndicatorMode>::Options options;
    for (IndicatorMode mode : indicators_.options)
        options.push_back({mode, cobaltine::tr("indicator." + std::string(toText(mode)))});
    for (std::size_t i = 0; i < indicators_.modes.size(); ++i) {
        const QString title = cobaltine::tr("receiver.light", static_cast<int>(i + 1));
        auto* picker = new Dropdown<IndicatorMode>(
            title, options, indicators_.modes[i], [this, i](const IndicatorMode& mode) {
                // Takes the other lights' modes from indicators_ at the time of the pick, not from
                // when the picker was built. The captured index stays valid because a new light
                // count brings new pickers.
                environment_.act(ReceiverCardModel::choose(indicators_, i, mode));
            });
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        lights->addWidget(new MetricRow(title, picker));
        pickers_.push_back(picker);
    }

    lockable_ = new Lockable({content}, environment_.kitText, environment_.requestPermission);
    lockable_->setLock(lock_);
    card_->addContent(lockable_);
}

}  // namespace cobaltine
