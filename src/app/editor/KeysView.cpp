/*
 * Builds the page once and then keeps it in step with the model. `render` redraws the keyboard and
 * the group menu, starts a device read when the `Reading` has changed, and ends in `renderTravel`,
 * which a finished read calls again. `travel_` carries the values between them: empty while a read
 * is under way, then what the device gave, then the user's own edits on top. Callbacks look up the
 * selected device and build a `KeysPageModel` when they run, so a change of device needs no
 * rewiring.
 */
#include "app/editor/KeysView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/cards/RapidTriggerRows.h"
#include "app/cards/TravelSlider.h"
#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/MenuButton.h"
#include "app/kit/ThemeRole.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

KeysView::KeysView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
                   QWidget* parent)
    : QScrollArea(parent), environment_(std::move(environment)), model_(std::move(model)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* drawingCard = new Card;
    const auto select = [this](int slot, bool isAdding) {
        const auto device = environment_.selected();
        KeysPageModel(*model_, device, environment_.localizer).select(slot, isAdding);
    };
    // A resize only redraws the keyboard; it does not go through `render`, so it starts no read.
    drawing_ = new KeyboardDrawing(select, [this] { drawKeyboard(); });
    drawingCard->addContent(drawing_);
    groupRow_ = new QWidget;
    auto* groups = new QHBoxLayout(groupRow_);
    groups->setContentsMargins(0, 0, 0, 0);
    groupMenu_ = new MenuButton;
    groupMenu_->setMenu(new QMenu(groupMenu_));
    multiple_ = new QLabel;
    multiple_->setFont(kitFont(12));
    followTheme(multiple_, QPalette::WindowText, &Theme::secondary);
    groups->addWidget(groupMenu_);
    groups->addWidget(multiple_);
    groups->addStretch(1);
    drawingCard->addContent(groupRow_);
    stack->addWidget(drawingCard);

    extra_ = new QWidget;
    auto* extraStack = new QVBoxLayout(extra_);
    extraStack->setContentsMargins(0, 0, 0, 0);
    // The texts follow the device's analog keys and the layout.
    card_ = new SelectionCard(
        *environment_.executor, model_,
        [this] {
            return KeysPageModel(*model_, environment_.selected(), environment_.localizer)
                .hintKey();
        },
        [this] {
            return KeysPageModel(*model_, environment_.selected(), environment_.localizer)
                .explanationKey();
        },
        [this](const InputEntry& entry) {
            const auto device = environment_.selected();
            return QString::fromStdString(
                KeysPageModel(*model_, device, environment_.localizer).name(entry));
        },
        extra_);
    stack->addWidget(card_);
    stack->addStretch(1);
    setWidget(content);

    // Made last, as `render` uses the widgets built above.
    pass_ = std::make_unique<RenderPass>(*environment_.executor, [this] { render(); });
}

KeysView::~KeysView() {
    // The pass goes first because its callback uses this view; the stop request then tells a read
    // still waiting that its result is unwanted.
    pass_.reset();
    readingStop_.request_stop();
}

void KeysView::drawKeyboard() {
    const auto device = environment_.selected();
    const KeysPageModel keys(*model_, device, environment_.localizer);
    // Caps and clusters are made for this unit, so all of them must come from the same width of
    // the drawing.
    const double unit = keys.unit(drawing_->width());
    drawing_->draw(keys.aspectRatio(), keys.caps(unit), keys.clusters(unit), unit);
}

void KeysView::render() {
    const auto device = environment_.selected();
    KeysPageModel keys(*model_, device, environment_.localizer);
    drawing_->setVisible(model_->layout().arrangement().has_value());
    drawKeyboard();

    const auto groups = keys.groups();
    groupRow_->setVisible(!groups.empty());
    groupMenu_->setText(cobaltine::tr("keys.selectGroup"));
    multiple_->setText(cobaltine::tr("keys.multiple"));
    std::vector<InputGroup::Name> names;
    for (const auto& group : groups)
        names.push_back(group.name);
    // Compared by name, so a render with the same groups leaves the menu and its actions alone,
    // even while it is open.
    if (names != shownGroups_) {
        shownGroups_ = names;
        QMenu* menu = groupMenu_->menu();
        menu->clear();
        for (const auto& group : groups)
            menu->addAction(QString::fromStdString(group.label), this, [this, name = group.name] {
                const auto device = environment_.selected();
                KeysPageModel(*model_, device, environment_.localizer).chooseGroup(name);
            });
    }

    // Without a generation source 0 stands in, and a new read then needs some other part of the
    // `Reading` to change.
    const auto reading = keys.reading(environment_.generation ? environment_.generation() : 0);
    if (reading_ != reading) startReading(reading);
    renderTravel();
}

void KeysView::startReading(const KeysPageModel::Reading& reading) {
    // Stored even when nothing can be read, so that `render` does not try again for the same
    // reading.
    reading_ = reading;
    readingStop_.request_stop();
    // A stopped source stays stopped, so the next read needs a new one.
    readingStop_ = std::stop_source();
    // The old key's values must not be shown or edited as the new key's.
    travel_.reset();
    if (!reading.key || !environment_.keyTravel) return;
    spawn(*environment_.executor,
          readTravel(environment_.keyTravel(*reading.key), QPointer<KeysView>(this),
                     readingStop_.get_token()),
          readingStop_.get_token());
}

// Static, with the view held weakly, because the coroutine may outlast the view.
Task<void> KeysView::readTravel(Task<std::optional<Travel>> read, QPointer<KeysView> view,
                                std::stop_token token) {
    auto travel = co_await std::move(read);
    // If key B is selected while key A's travel is still being read, A's token is stopped and its
    // late result is dropped here instead of overwriting B's.
    if (token.stop_requested() || view.isNull()) co_return;
    view->travel_ = std::move(travel);
    view->renderTravel();
}

// Each row goes one of three ways: removed when the model no longer gives it, made when it is new,
// otherwise updated in place, so a row in use keeps its widget. A removed row's pointer is cleared
// at once, though the widget itself lives until the event loop deletes it.
void KeysView::renderTravel() {
    const auto device = environment_.selected();
    const KeysPageModel keys(*model_, device, environment_.localizer);
    auto* rows = static_cast<QVBoxLayout*>(extra_->layout());

    const auto actuation = keys.actuationRow(travel_);
    if (!actuation && actuation_) {
        actuation_->deleteLater();
        actuation_ = nullptr;
    }
    if (actuation && !actuation_) {
        actuation_ = new TravelSlider(
            cobaltine::tr("keyboard.actuation"), actuation->tenths, actuation->range,
            [this](int tenths) {
                // Shown until the keys are read again after the write: a redraw meanwhile
                // keeps it, and the next edit builds on it.
                if (travel_) travel_->actuation = tenths;
                const auto device = environment_.selected();
                environment_.perform(
                    KeysPageModel(*model_, device, environment_.localizer).commitActuation(tenths));
            });
        // Index 0 puts it above the rows that are already there.
        rows->insertWidget(0, actuation_);
    } else if (actuation) {
        actuation_->update(actuation->tenths, actuation->range);
    }

    const auto rapid = keys.rapidTriggerRow(travel_);
    if (!rapid && rapidTrigger_) {
        rapidTrigger_->deleteLater();
        rapidTrigger_ = nullptr;
    }
    if (rapid && !rapidTrigger_) {
        rapidTrigger_ =
            new RapidTriggerRows(rapid->trigger, rapid->range, [this](const RapidTrigger& trigger) {
                if (travel_) travel_->rapidTrigger = trigger;  // as the actuation's
                const auto device = environment_.selected();
                environment_.perform(KeysPageModel(*model_, device, environment_.localizer)
                                         .commitRapidTrigger(trigger));
            });
        // Goes after the actuation row if there is one, else first; either way it stands above the
        // snap-tap row, which is added at the end.
        rows->insertWidget(actuation_ ? 1 : 0, rapidTrigger_);
    } else if (rapid) {
        rapidTrigger_->update(rapid->trigger, rapid->range);
    }

    const auto snap = keys.snapTapRow();
    if (!snap && snapTap_) {
        snapTap_->deleteLater();
        snapTap_ = nullptr;
    }
    if (snap && !snapTap_) {
        snapTap_ =
            new ToggleRow(QString::fromStdString(snap->label), snap->isOn, [this](bool isOn) {
                const auto device = environment_.selected();
                const auto action =
                    KeysPageModel(*model_, device, environment_.localizer).commitSnapTap(isOn);
                // The model may give no action for the switch; then nothing is performed.
                if (action) environment_.perform(*action);
            });
        rows->addWidget(snapTap_);
    } else if (snap) {
        snapTap_->setOn(snap->isOn);
        snapTap_->setLabel(QString::fromStdString(snap->label));
    }
}

}  // namespace cobaltine
