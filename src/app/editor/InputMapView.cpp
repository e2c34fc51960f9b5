/*
 * Builds the page's fixed widgets once and then brings them up to date in render, which makes a
 * fresh InputMapPageModel from the model, the device and the layout each time. The views hold
 * little state of their own: what the user does goes to the shared InputsModel, and the next
 * render shows the result. Pickers are replaced when their options change, while the slot views
 * are created on first need and then only shown or hidden. The adopt and watch tasks follow
 * visibility through keepTasks and stopTasks, and other work is spawned by run.
 */
#include "app/editor/InputMapView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/ButtonsView.h"
#include "app/editor/KeysView.h"
#include "app/kit/AccentToggle.h"
#include "app/kit/Card.h"
#include "app/kit/Choice.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MenuButton.h"
#include "app/kit/Segmented.h"
#include "app/kit/SystemSymbol.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

QString pageText(const std::string& value) {
    return QString::fromStdString(value);
}

std::vector<ChoiceOption<int>> pickerOptions(const InputMapPageModel::Picker& picker) {
    std::vector<ChoiceOption<int>> options;
    for (const auto& option : picker.options)
        options.push_back({option.set, pageText(option.label)});
    return options;
}

// Whether a new picker needs a new control: other options or another kind.
bool picksDiffer(const std::optional<InputMapPageModel::Picker>& a,
                 const std::optional<InputMapPageModel::Picker>& b) {
    // The selection and the enabled state are left out on purpose of the comparison: moving from
    // set 1 to set 2 with equal options keeps the control, and renderHeader updates it in place.
    // Two absent pickers do not differ.
    if (a.has_value() != b.has_value()) return true;
    return a && (a->kind != b->kind || a->options != b->options);
}

// Removes a control later: it may be the one whose click led here.
void dropLater(QWidget*& control) {
    // Clearing the parent takes the control out of the header's layout at once, while deleteLater
    // waits for the event loop, after the click handler has returned. The reference sets the
    // caller's member to null, so nothing reaches the old control through it.
    if (!control) return;
    control->hide();
    control->setParent(nullptr);
    control->deleteLater();
    control = nullptr;
}

}  // namespace

// The environment's executor must not be null, since the render pass and the spawned tasks
// dereference it. The other callbacks read during rendering may be empty.
InputMapView::InputMapView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
                           InputLayout layout, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      model_(std::move(model)),
      initialLayout_(std::move(layout)) {
    // The page must be able to take focus itself, or keyPressEvent would get only keys passed up
    // from its children.
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(padding, padding, padding, padding);
    page->setSpacing(spacing);

    header_ = new QHBoxLayout;
    name_ = new QLabel;
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(kitFont(14, QFont::DemiBold));
    header_->addWidget(name_);
    header_->addStretch(1);
    // Wide enough for the circle and its arrow beside it.
    profileMenu_ = new MenuButton;
    profileMenu_->setIcon(symbolIcon("ellipsis.circle"));
    profileMenu_->setAutoRaise(true);
    // The items stay while the page lives: one may be running its confirmation.
    auto* items = new QMenu(profileMenu_);
    using Command = InputMapPageModel::ProfileCommand;
    // The items read shownMenu_ when triggered, not when created, so they act on the profile of
    // the latest render. With no menu shown they do nothing.
    activate_ = items->addAction(QString(), this, [this] {
        if (shownMenu_) manage({Command::Kind::activate, shownMenu_->profile});
    });
    create_ = items->addAction(QString(), this, [this] {
        if (shownMenu_ && shownMenu_->creatable)
            manage({Command::Kind::create, *shownMenu_->creatable});
    });
    remove_ = items->addAction(QString(), this, [this] {
        if (shownMenu_) confirmDeletion(shownMenu_->profile);
    });
    profileMenu_->setMenu(items);
    header_->addWidget(profileMenu_);
    page->addLayout(header_);

    slots_ = new QVBoxLayout;
    slots_->setContentsMargins(0, 0, 0, 0);
    slots_->setSpacing(spacing);
    page->addLayout(slots_, 1);

    message_ = new KitLabel({}, kitFont(12), KitLabel::Fit::wrap);
    page->addWidget(message_);
    permission_ = new QPushButton;
    connect(permission_, &QPushButton::clicked, this, [this] {
        SystemSettings::open(SystemSettings::Pane::inputMonitoring, environment_.showHelp);
    });
    page->addWidget(permission_, 0, Qt::AlignLeft);
    footer_ = makeFooter();
    page->addWidget(footer_);

    // The pass comes last because its callback is render, which uses the widgets created above
    // without checking them for null.
    pass_ = std::make_unique<RenderPass>(*environment_.executor, [this] { render(); });
}

InputMapView::~InputMapView() {
    // The pass goes before the tasks are stopped: a render after stopTasks would find adopted_
    // empty and could start them again.
    pass_.reset();
    stopTasks();
}

// Creates the footer's controls and stores them in members; their labels stay empty until
// renderFooter sets them. The stretch keeps the file and identify controls on the left, discard
// and apply on the right.
QWidget* InputMapView::makeFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    open_ = new QPushButton;
    connect(open_, &QPushButton::clicked, this, [this] { open(); });
    save_ = new QPushButton;
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    // Wide enough for its label and its arrow in every language.
    restore_ = new MenuButton;
    auto* restoreItems = new QMenu(restore_);
    restoreItems->addAction(QString(), this, [this] {
        // Restoring only stages entries in the model; nothing here applies them. With no original
        // known, an empty list is staged. This item must stay the first in the menu, since
        // renderFooter finds it by position.
        model_->stage(model_->original().value_or(std::vector<InputEntry>{}));
    });
    restoreFactory_ =
        restoreItems->addAction(QString(), this, [this] { model_->stage(model_->factory()); });
    restore_->setMenu(restoreItems);
    identify_ = new AccentToggle({}, false, [this](bool isOn) { model_->setIdentifying(isOn); });
    discard_ = new QPushButton;
    connect(discard_, &QPushButton::clicked, this, [this] {
        model_->setPending({});
        model_->setMessage(std::nullopt);
    });
    apply_ = new QPushButton;
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, [this] { run(model_->apply()); });
    for (QWidget* control : std::initializer_list<QWidget*>{open_, save_, restore_, identify_})
        row->addWidget(control);
    row->addStretch(1);
    row->addWidget(discard_);
    row->addWidget(apply_);
    return footer;
}

// The device's published layout wins, then the one last handed to the model, then the one given at
// construction. Since stopTasks clears adopted_, a hidden page without a published layout falls
// back to the initial one.
InputLayout InputMapView::currentLayout() const {
    const auto device = environment_.selected ? environment_.selected() : std::nullopt;
    if (device && device->state.inputs) return *device->state.inputs;
    return adopted_.value_or(initialLayout_);
}

// The task gets no stop token, so hiding the page does not cancel it: an apply or a save under way
// is not among the tasks stopTasks ends.
void InputMapView::run(Task<void> task) {
    spawn(*environment_.executor, std::move(task));
}

void InputMapView::load(int set) {
    run(model_->load(set));
}

void InputMapView::manage(const InputMapPageModel::ProfileCommand& command) {
    run(model_->manageProfile(command.operation(), command.thenLoad()));
}

void InputMapView::render() {
    const auto device = environment_.selected ? environment_.selected() : std::nullopt;
    const InputLayout layout = currentLayout();
    const InputMapPageModel page(
        {.model = *model_,
         .layout = layout,
         .device = device,
         .isRemapperEnabled = environment_.isRemapperEnabled && environment_.isRemapperEnabled(),
         .hasArchiveDevice = environment_.hasArchiveDevice && environment_.hasArchiveDevice(),
         .localizer = environment_.localizer});
    // Each render compares the current layout with the adopted one here, which is how a change
    // reaches the model while the page stays visible.
    keepTasks();
    renderHeader(page);
    renderSlots(page);
    const auto& message = model_->message();
    message_->setVisible(message.has_value());
    if (message) message_->setPlain(pageText(*message));
    permission_->setText(cobaltine::tr("permission.open"));
    permission_->setVisible(page.showsPermission());
    renderFooter(page);
}

void InputMapView::setHeaderAccessory(QWidget* accessory) {
    // The layer picker is also inserted directly before the menu, so whichever of the two is added
    // later stands next to it.
    header_->insertWidget(header_->indexOf(profileMenu_), accessory, 0, Qt::AlignVCenter);
}

void InputMapView::renderHeader(const InputMapPageModel& page) {
    name_->setText(pageText(page.deviceName()));

    const auto setPicker = page.setPicker();
    // A control is rebuilt only for different options or another kind. Otherwise it survives the
    // render, and a click handled by it does not destroy it.
    if (picksDiffer(setPicker, setPickerShown_)) {
        dropLater(setPicker_);
        if (setPicker) {
            const auto select = [this](const int& set) { load(set); };
            if (setPicker->kind == InputMapPageModel::Picker::Kind::layerChoice)
                setPicker_ =
                    new Choice<int>(cobaltine::tr("input.layer.picker"), pickerOptions(*setPicker),
                                    setPicker->selection, select);
            else
                setPicker_ = new Segmented<int>(pickerOptions(*setPicker), setPicker->selection,
                                                std::nullopt, select);
            // Index 2 follows the name at 0 and the stretch at 1, which puts the picker at the
            // start of the right-hand group.
            header_->insertWidget(2, setPicker_);
        }
    }
    if (setPicker) {
        // The set picker has two possible control types, so the cast finds out which one exists.
        // This also runs for a picker just built.
        if (auto* choice = dynamic_cast<Choice<int>*>(setPicker_))
            choice->setSelection(setPicker->selection);
        else if (auto* segmented = dynamic_cast<Segmented<int>*>(setPicker_))
            segmented->setSelection(setPicker->selection);
        setPicker_->setEnabled(setPicker->isEnabled);
    }
    setPickerShown_ = setPicker;

    const auto layerPicker = page.layerPicker();
    if (picksDiffer(layerPicker, layerPickerShown_)) {
        dropLater(layerPicker_);
        if (layerPicker) {
            layerPicker_ = new Segmented<int>(pickerOptions(*layerPicker), layerPicker->selection,
                                              std::nullopt, [this](const int& set) { load(set); });
            header_->insertWidget(header_->indexOf(profileMenu_), layerPicker_);
        }
    }
    if (layerPicker) {
        // The static cast holds because the layer picker is created as a Segmented<int> and
        // nothing else; another control type here would need a check as above.
        static_cast<Segmented<int>*>(layerPicker_)->setSelection(layerPicker->selection);
        layerPicker_->setEnabled(layerPicker->isEnabled);
    }
    layerPickerShown_ = layerPicker;

    const auto menu = page.profileMenu();
    profileMenu_->setVisible(menu.has_value());
    profileMenu_->setAccessibleName(cobaltine::tr("profile.manage"));
    // Stored before the early return, so that a menu that has gone also disarms the items'
    // handlers.
    shownMenu_ = menu;
    if (!menu) return;
    profileMenu_->setEnabled(menu->isEnabled);
    activate_->setText(pageText(menu->activate.label));
    activate_->setEnabled(menu->activate.isEnabled);
    create_->setVisible(menu->create.has_value());
    if (menu->create) create_->setText(pageText(menu->create->label));
    remove_->setText(pageText(menu->remove.label));
    remove_->setEnabled(menu->remove.isEnabled);
}

void InputMapView::confirmDeletion(int profile) {
    // Kept in a member while the question is open, so deleting() can report it. The callback
    // returns only after the answer, and the copy in chosen is taken before the member is cleared.
    deleting_ = profile;
    const auto device = environment_.selected ? environment_.selected() : std::nullopt;
    const InputLayout layout = currentLayout();
    const InputMapPageModel page({.model = *model_,
                                  .layout = layout,
                                  .device = device,
                                  .localizer = environment_.localizer});
    const bool confirmed = environment_.confirmDeletion(this, pageText(page.deleteTitle(deleting_)),
                                                        pageText(page.deleteButton(deleting_)));
    const auto chosen = deleting_;
    deleting_.reset();
    if (confirmed && chosen) manage({InputMapPageModel::ProfileCommand::Kind::delete_, *chosen});
}

// Each area's widget is created the first time it is needed and then hidden rather than destroyed,
// so going back to it finds the same widget. The null checks let areas never visited cost nothing.
void InputMapView::renderSlots(const InputMapPageModel& page) {
    const auto area = page.slotArea();
    if (area == InputMapPageModel::SlotArea::loading && !loading_) {
        loading_ = new QWidget;
        auto* column = new QVBoxLayout(loading_);
        column->addStretch(1);
        auto* bar = new QProgressBar;
        // An empty range from 0 to 0 makes Qt show a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setMaximumWidth(200);
        column->addWidget(bar, 0, Qt::AlignHCenter);
        auto* label = new QLabel(cobaltine::tr("buttons.loading"));
        column->addWidget(label, 0, Qt::AlignHCenter);
        column->addStretch(1);
        slots_->addWidget(loading_, 1);
    }
    if (loading_) loading_->setVisible(area == InputMapPageModel::SlotArea::loading);

    const bool isKeyboard = area == InputMapPageModel::SlotArea::keyboard;
    const bool waits = isKeyboard && page.waitsForRemapper();
    if (waits && !enablingCard_) {
        enablingCard_ = new Card;
        auto* off =
            new KitLabel(cobaltine::tr("keys.software.off"), kitFont(13), KitLabel::Fit::wrap);
        enablingCard_->addContent(off);
        enableButton_ = new QPushButton(cobaltine::tr("keys.software.enable"));
        enableButton_->setFont(kitFont(11));
        connect(enableButton_, &QPushButton::clicked, this, [this] {
            if (environment_.enableRemapper) environment_.enableRemapper();
        });
        enablingCard_->addContent(enableButton_);
        // Inserted at the top because the keyboard view may already be in the layout from an
        // earlier render.
        slots_->insertWidget(0, enablingCard_);
    }
    if (enablingCard_) enablingCard_->setVisible(waits);

    if (isKeyboard && !keysView_) {
        keysView_ = new KeysView(environment_, model_);
        slots_->addWidget(keysView_, 1);
    }
    if (keysView_) {
        keysView_->setVisible(isKeyboard);
        keysView_->setEnabled(!waits);
        // The effect is made once on entering the waiting state, not on each render. The view owns
        // it, and setting a null effect deletes it again.
        if (waits && !keysView_->graphicsEffect()) {
            auto* fade = new QGraphicsOpacityEffect(keysView_);
            fade->setOpacity(waitingOpacity);
            keysView_->setGraphicsEffect(fade);
        } else if (!waits && keysView_->graphicsEffect()) {
            keysView_->setGraphicsEffect(nullptr);
        }
    }

    const bool isButtons = area == InputMapPageModel::SlotArea::buttons;
    if (isButtons && !buttonsView_) {
        buttonsView_ = new ButtonsView(environment_, model_);
        slots_->addWidget(buttonsView_, 1);
    }
    if (buttonsView_) buttonsView_->setVisible(isButtons);
}

void InputMapView::renderFooter(const InputMapPageModel& page) {
    footer_->setEnabled(page.isFooterEnabled());
    open_->setText(cobaltine::tr("buttons.open"));
    open_->setVisible(page.showsFiles());
    open_->setEnabled(page.isOpenEnabled());
    save_->setText(cobaltine::tr("buttons.save"));
    save_->setVisible(page.showsFiles());
    restore_->setText(cobaltine::tr("buttons.restore"));
    restore_->setVisible(page.showsFiles());
    restore_->setEnabled(page.isRestoreEnabled());
    // Position 0 is the restore-original item, the first one makeFooter adds; the second has its
    // own member because it can also be hidden.
    const auto actions = restore_->menu()->actions();
    actions[0]->setText(cobaltine::tr("buttons.restoreOriginal"));
    restoreFactory_->setText(cobaltine::tr("buttons.restoreFactory"));
    restoreFactory_->setVisible(page.showsRestoreFactory());
    identify_->setText(cobaltine::tr("buttons.identify"));
    // The toggle follows the model, since identify mode can also end without a click, as when
    // hideEvent switches it off.
    identify_->setOn(model_->isIdentifying());
    identify_->setEnabled(page.isIdentifyEnabled());
    discard_->setText(cobaltine::tr("buttons.discard"));
    discard_->setEnabled(page.isDiscardEnabled());
    apply_->setText(pageText(page.applyLabel()));
    apply_->setEnabled(page.isApplyEnabled());
}

// Called from both render and showEvent, so it must be harmless to repeat: it starts a task only
// when something differs from what was last recorded. While the page is hidden it does nothing.
void InputMapView::keepTasks() {
    if (!isShown_) return;
    InputLayout layout = currentLayout();
    // Beside a new layout, a change of the device's profiles or a restore written to it (seen
    // by the model, which outlives the page) reads the edited set again.
    const auto device = environment_.selected ? environment_.selected() : std::nullopt;
    InputsModel::Underneath underneath{
        .profiles = device ? device->state.profiles : std::nullopt,
        .restores = environment_.restores ? environment_.restores() : 0};
    // An empty adopted_ is unequal to any layout, so the first call after showing the page hands
    // the layout over even if it has not changed since.
    if (adopted_ != layout || model_->isChangedUnder(underneath)) {
        // The older run is asked to stop before its source is replaced; its token keeps its own
        // stop state, so the new source does not revive it. The layout is copied into adopted_
        // before it is moved into the task.
        if (adoptStop_) adoptStop_->request_stop();
        adoptStop_.emplace();
        adopted_ = layout;
        spawn(*environment_.executor,
              model_->adopt(std::move(layout), adoptStop_->get_token(), std::move(underneath)),
              adoptStop_->get_token());
    }
    const bool watches = environment_.watchesActiveSet && environment_.watchesActiveSet();
    // An empty watched_ differs from both true and false, so the first call after showing always
    // decides. Going from true to false stops the polling and leaves no source, which isWatching
    // reports as false.
    if (watched_ != watches) {
        watched_ = watches;
        if (watchStop_) watchStop_->request_stop();
        watchStop_.reset();
        if (watches) {
            watchStop_.emplace();
            spawn(*environment_.executor, model_->watchActiveSet(watchStop_->get_token()),
                  watchStop_->get_token());
        }
    }
}

// Forgetting adopted_ and watched_ as well as the sources is what makes the next keepTasks start
// afresh when the page is shown again.
void InputMapView::stopTasks() {
    if (adoptStop_) adoptStop_->request_stop();
    if (watchStop_) watchStop_->request_stop();
    adoptStop_.reset();
    watchStop_.reset();
    adopted_.reset();
    watched_.reset();
}

void InputMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Guards against a repeated show event without a hide between them. The flag is set before
    // keepTasks, which would otherwise return at once.
    if (isShown_) return;
    isShown_ = true;
    keepTasks();
}

void InputMapView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!isShown_) return;
    isShown_ = false;
    stopTasks();
    model_->setIdentifying(false);
}

void InputMapView::keyPressEvent(QKeyEvent* event) {
    // Qt gives a default button its Return key only inside a QDialog, so the page clicks apply
    // itself. Key_Enter is the one on the keypad. While apply is disabled, the event goes to the
    // base class and on to the parent.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && apply_->isEnabled() && footer_->isEnabled()) {
        apply_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A missing callback or a cancelled dialog ends here without touching the model.
void InputMapView::open() {
    if (!environment_.files.open) return;
    const auto path = environment_.files.open(this);
    if (path) run(model_->open(*path));
}

void InputMapView::save() {
    if (!environment_.files.save) return;
    const auto device = environment_.selected ? environment_.selected() : std::nullopt;
    // Without a device the name passed is empty, and proposedFileName settles the proposal. The
    // extension is left to the dialog, which adds it.
    const auto proposal = InputMapPageModel::proposedFileName(device ? device->name : "");
    const auto path = environment_.files.save(this, pageText(proposal));
    if (path) run(model_->save(*path));
}

}  // namespace cobaltine
