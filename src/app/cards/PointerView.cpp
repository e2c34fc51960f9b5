/*
 * Draws the pointer page from its model and passes the edits made in its widgets to the
 * environment as store actions. Each redraw asks the model for every card and compares its shape,
 * meaning which widgets it needs, with what was last built. Only a changed shape rebuilds a card;
 * otherwise the new values are pushed into the existing widgets. The member pointers are therefore
 * null exactly while their widget is not part of the current shape, and the update steps rely on
 * that.
 */
#include "app/cards/PointerView.h"

#include <QPointer>

#include "app/cards/DPISlider.h"
#include "app/cards/HoldRow.h"
#include "app/cards/LiftOffRow.h"
#include "app/cards/SensorCard.h"
#include "app/cards/StageSelector.h"
#include "app/cards/StagesEditor.h"
#include "app/cards/WheelCard.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/MetricRow.h"
#include "app/kit/ThemeRole.h"

namespace cobaltine {
namespace {

// Takes the pointer by reference so that the member itself becomes null and a later redraw builds
// a new widget. Hiding comes first because deleteLater() only takes effect once control is back in
// the event loop.
template <class W>
void retire(W*& widget) {
    if (widget == nullptr) return;
    widget->hide();
    widget->deleteLater();  // the change that led here may come from inside it
    widget = nullptr;
}

}  // namespace

PointerView::PointerView(const DeviceState& state, const SettingLocks& locks,
                         const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      dpiFrame_(new CardFrame(this)),
      stagesFrame_(new CardFrame(this)),
      liftOffFrame_(new CardFrame(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(dpiFrame_);
    stack->addWidget(stagesFrame_);
    stack->addWidget(liftOffFrame_);
    // The model needs its state before the first render(), which reads everything from it.
    model_.update(state, locks);
    render();
}

void PointerView::update(const DeviceState& state, const SettingLocks& locks) {
    model_.update(state, locks);
    render();
}

void PointerView::render() {
    renderDPI();
    renderStages();
    renderLiftOff();
    renderOthers();
}

Lockable* PointerView::lockable(std::vector<QWidget*> content) const {
    return new Lockable(std::move(content), environment_.kitText, environment_.requestPermission);
}

// The shape is the list of slider labels. No card gives none, a read-only DPI an empty list,
// joined axes one label and separate axes two, so none and empty must stay distinct. A changed
// value alone leaves the shape equal and the sliders in place.
void PointerView::renderDPI() {
    const auto card = model_.dpiCard();
    std::optional<std::vector<std::string>> shape;
    if (card) {
        shape.emplace();
        for (const auto& slider : card->sliders)
            shape->push_back(slider.label);
    }
    if (shape != dpiShape_) {
        dpiShape_ = shape;
        // These pointers belong to the previous content and are dropped before it is replaced.
        // With no card they stay null, and the differing shape forces a rebuild when the card
        // returns.
        sliders_.clear();
        readOnly_ = nullptr;
        dpiLock_ = nullptr;
        dpiFrame_->setVisible(card.has_value());
        if (!card) return;
        Card* frame = dpiFrame_->replace(std::nullopt);
        std::vector<QWidget*> content;
        for (const auto& slider : card->sliders) {
            // Copied because the callback outlives the local card that the loop variable refers
            // to. The range can be dereferenced below, as the model only adds sliders when there
            // is one.
            const auto axis = slider.axis;
            auto* widget = new DPISlider(environment_.key(slider.label), slider.value, *card->range,
                                         [this, axis](int v) {
                                             if (const auto action = model_.commitDPI(axis, v))
                                                 environment_.act(*action);
                                         });
            sliders_.push_back(widget);
            content.push_back(widget);
        }
        if (card->sliders.empty()) {
            readOnly_ = new QLabel;
            readOnly_->setTextFormat(Qt::PlainText);
            readOnly_->setFont(kitFont(13, QFont::Medium));
            content.push_back(new MetricRow(environment_.key("label.dpi"), readOnly_));
        }
        dpiLock_ = lockable(std::move(content));
        frame->addContent(dpiLock_);
    }
    if (!card) return;
    dpiLock_->setLock(card->lock);
    // Equal shapes mean equal lengths and order, so one index serves both lists.
    for (std::size_t i = 0; i < sliders_.size(); ++i)
        sliders_[i]->update(environment_.key(card->sliders[i].label), card->sliders[i].value,
                            *card->range);
    if (readOnly_ != nullptr) readOnly_->setText(QString::number(card->dpi));
}

// Sets hold_ and holdLock_ together, which lets renderStages() test only the first before using
// both.
QWidget* PointerView::holdRowFor(const PointerPageModel::Hold& hold) {
    hold_ = new HoldRow(
        hold.hold, hold.range, hold.canColor,
        [this](const HoldStage& h) { environment_.act(StoreAction::SetHoldStage{h}); },
        environment_);
    holdLock_ = lockable({hold_});
    return holdLock_;
}

void PointerView::renderStages() {
    using Form = PointerPageModel::StagesForm;
    const auto card = model_.stagesCard();
    // The shape is the form plus whether a hold row exists, so gaining or losing that row rebuilds
    // the whole card, while changed stage values do not.
    std::optional<std::pair<int, bool>> shape;
    if (card) shape = std::pair{static_cast<int>(card->form), card->hold.has_value()};
    if (shape != stagesShape_) {
        stagesShape_ = shape;
        stagesLock_ = nullptr;
        separate_ = nullptr;
        editor_ = nullptr;
        selector_ = nullptr;
        holdLock_ = nullptr;
        hold_ = nullptr;
        stagesFrame_->setVisible(card.has_value());
        if (!card) return;
        Card* frame = nullptr;
        if (card->form == Form::editor) {
            separate_ = new QCheckBox(environment_.key("label.dpi.separate"));
            separate_->setFont(kitFont(12));
            followTheme(separate_, QPalette::WindowText, &Theme::secondary);
            // Listens to clicked, which Qt emits for user action but not for setChecked(), so the
            // redraw below can set the box without starting another write.
            QObject::connect(separate_, &QCheckBox::clicked, this, [this](bool on) {
                // Carrying out an action may destroy this view, so the guard is tested after each
                // one, before the model or any member is touched again.
                const QPointer<PointerView> alive(this);
                for (const auto& action : model_.setSeparate(on)) {
                    environment_.act(action);
                    if (!alive) return;
                }
                render();  // turning the axes apart writes nothing, yet shows the Y values
            });
            frame = stagesFrame_->replace(environment_.key("label.stages"), separate_);
            editor_ = new StagesEditor(
                StagesEditorModel(*card->stages, *card->range, card->count, card->stageSlots,
                                  model_.isSeparate(), card->canActivate, card->canColor),
                [this](const DPIStages& stages) {
                    environment_.act(StoreAction::SetStages{stages});
                },
                environment_);
            stagesLock_ = lockable({editor_});
            frame->addContent(stagesLock_);
        } else if (card->form == Form::selector) {
            frame = stagesFrame_->replace(std::nullopt);
            selector_ =
                new StageSelector(*card->stages, card->selectorEnabled, [this](std::uint8_t id) {
                    if (const auto action = model_.selectStage(id)) environment_.act(*action);
                });
            stagesLock_ = lockable({new FittedRow(environment_.key("label.stages"), selector_)});
            frame->addContent(stagesLock_);
        } else {
            frame = stagesFrame_->replace(std::nullopt);
        }
        // The hold row sits beside the stages' lockable rather than inside it, so each can be
        // locked without the other.
        if (card->hold) frame->addContent(holdRowFor(*card->hold));
    }
    if (!card) return;
    // In the form with only a hold row there is no stages lock, and the card's lock has nowhere to
    // go.
    if (stagesLock_ != nullptr) stagesLock_->setLock(card->lock);
    if (separate_ != nullptr) separate_->setChecked(model_.isSeparate());
    if (editor_ != nullptr)
        editor_->update(StagesEditorModel(*card->stages, *card->range, card->count,
                                          card->stageSlots, model_.isSeparate(), card->canActivate,
                                          card->canColor));
    if (selector_ != nullptr) selector_->update(*card->stages, card->selectorEnabled);
    if (hold_ != nullptr) {
        hold_->update(card->hold->hold, card->hold->range, card->hold->canColor);
        hold_->setEnabled(card->hold->isEnabled);
        holdLock_->setLock(card->hold->lock);
    }
}

// Needs no stored shape: the card has a single form, so whether liftOff_ is set tells if it has
// been built. Clearing both pointers when the card goes makes the next appearance build a new row.
void PointerView::renderLiftOff() {
    const auto card = model_.liftOffCard();
    liftOffFrame_->setVisible(card.has_value());
    if (!card) {
        liftOffLock_ = nullptr;
        liftOff_ = nullptr;
        return;
    }
    if (liftOff_ == nullptr) {
        Card* frame = liftOffFrame_->replace(std::nullopt);
        liftOff_ = new LiftOffRow(environment_.key("label.liftOff"), card->liftOff, environment_);
        liftOffLock_ = lockable({liftOff_});
        frame->addContent(liftOffLock_);
    }
    liftOff_->update(card->liftOff);
    liftOff_->setEnabled(card->isEnabled);
    liftOffLock_->setLock(card->lock);
}

// The wheel and sensor cards have no frame that stays in the column. Each is created when the
// device first reports its state, updated while it does, and retired when it stops.
void PointerView::renderOthers() {
    const auto& locks = model_.locks();
    if (const auto& wheel = model_.wheel()) {
        if (wheel_ == nullptr) {
            wheel_ = new WheelCard(*wheel, locks, environment_, this);
            // Adding to the end of the layout places the card below the three frames set up in the
            // constructor.
            layout()->addWidget(wheel_);
        } else {
            wheel_->update(*wheel, locks);
        }
    } else {
        retire(wheel_);
    }
    if (const auto& sensor = model_.sensor()) {
        if (sensor_ == nullptr) {
            sensor_ = new SensorCard(*sensor, locks, environment_, this);
            layout()->addWidget(sensor_);
        } else {
            sensor_->update(*sensor, locks);
        }
    } else {
        retire(sensor_);
    }
}

}  // namespace cobaltine
