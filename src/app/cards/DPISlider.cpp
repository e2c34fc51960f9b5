/*
 * Connects a horizontal slider to a DPISliderModel, which decides when a movement becomes a
 * commit. Press, movement and release go to the model; a value it returns is sent to the callback,
 * and showModel then writes the model's state back to the label and the handle. The committed
 * value enters the model only through update, which the callback may cause to run before it
 * returns.
 */
#include "app/cards/DPISlider.h"

#include <QBoxLayout>
#include <QPointer>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"

namespace cobaltine {

DPISlider::DPISlider(const QString& label, int value, const DPIRange& range,
                     std::function<void(int)> commit, QWidget* parent)
    : QWidget(parent),
      model_(value, range),
      commit_(std::move(commit)),
      label_(new KitLabel(label, kitFont(13), KitLabel::Fit::elide, KitLabel::secondary, this)),
      value_(new QLabel(this)),
      slider_(new QSlider(Qt::Horizontal, this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(label_, 0, Qt::AlignBaseline);
    header->addStretch();
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(kitFont(20, QFont::DemiBold));
    header->addWidget(value_, 0, Qt::AlignBaseline);
    stack->addLayout(header);
    stack->addWidget(slider_);
    slider_->setAccessibleName(label);
    QObject::connect(slider_, &QSlider::sliderPressed, this, [this] { model_.press(); });
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int p) { moved(p); });
    QObject::connect(slider_, &QSlider::sliderReleased, this, [this] { released(); });
    showModel();
}

void DPISlider::update(const QString& label, int value, const DPIRange& range) {
    label_->setPlain(label);
    slider_->setAccessibleName(label);
    model_.update(value, range);
    showModel();
}

void DPISlider::moved(int position) {
    // Setting the range or value in showModel can emit valueChanged as well; without this test a
    // redraw would count as an edit and commit.
    if (placing_) return;
    if (const auto commit = model_.move(position)) {
        send(*commit);
        return;
    }
    showModel();
}

void DPISlider::released() {
    if (const auto commit = model_.release()) {
        send(*commit);
        return;
    }
    // Without a draft there is nothing to commit, but an update during the hold did not place the
    // handle, so it is placed now.
    showModel();
}

void DPISlider::send(int value) {
    const QPointer<DPISlider> alive(this);
    const auto commit = commit_;
    if (commit) commit(value);
    // The store's update has redrawn this slider with the new value, or left the old one.
    if (alive) showModel();
}

void DPISlider::showModel() {
    value_->setText(QString::number(model_.shown()));
    // A held handle stays where the user holds it.
    if (model_.isHeld()) return;
    placing_ = true;
    // The range goes first, because QSlider clamps a new value to the range in force.
    slider_->setRange(model_.minimumPosition(), model_.maximumPosition());
    slider_->setSingleStep(model_.singleStep());
    slider_->setPageStep(model_.singleStep() * 10);
    slider_->setValue(model_.position());
    placing_ = false;
}

}  // namespace cobaltine
