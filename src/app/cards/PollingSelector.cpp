/*
 * Offers the polling rates as two segmented selectors over the same options, one with units and
 * one with bare digits, and lets a FirstThatFits container choose between them. A pick is sent as
 * a store action, and update brings the new state back into both selectors.
 */
#include "app/cards/PollingSelector.h"

#include <QBoxLayout>

#include "app/cards/AdaptiveRow.h"
#include "app/cards/RateRowModels.h"

namespace cobaltine {
namespace {

std::unique_ptr<QLayout> single(QWidget* widget) {
    auto layout = std::make_unique<QHBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return layout;
}

}  // namespace

PollingSelector::PollingSelector(const PollingRate& polling, const CardEnvironment& environment,
                                 std::optional<QString> label, QWidget* parent)
    : QWidget(parent), environment_(environment), label_(std::move(label)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Goes last, because update adds its widgets to the layout made above and reads label_.
    update(polling);
}

Segmented<int>* PollingSelector::selector(RateLabels labels) {
    Segmented<int>::Options options;
    for (const auto& [rate, text] : pollingOptions(*polling_, labels))
        options.push_back({rate, environment_.text(text)});
    return new Segmented<int>(
        std::move(options), polling_->hertz, std::nullopt, [this](const int& rate) {
            // Reads polling_ when the pick happens, so a selector kept across updates still builds
            // on the latest state.
            environment_.act(StoreAction::SetPollingRate{choosingRate(*polling_, rate)});
        });
}

void PollingSelector::update(const PollingRate& polling) {
    const bool sameRates = polling_ && polling_->options() == polling.options();
    polling_ = polling;
    if (fits_ == nullptr || !sameRates) {
        if (fits_ != nullptr) {
            fits_->hide();
            // Deletion waits for the event loop, so a pick that leads back here does not destroy
            // the selector still running its handler.
            fits_->deleteLater();
        }
        labelled_ = selector(RateLabels::hertz);
        bare_ = selector(RateLabels::digits);
        if (label_) {
            fits_ = new AdaptiveRow(*label_, labelled_, bare_, this);
        } else {
            fits_ = new FirstThatFits(this);
            fits_->addArrangement(single(labelled_));
            fits_->addArrangement(single(bare_));
        }
        layout()->addWidget(fits_);
    }
    labelled_->setSelection(polling.hertz);
    bare_->setSelection(polling.hertz);
}

}  // namespace cobaltine
