// The input map page and its views as widgets: clicks select rows and keys, Return applies, the
// save dialog's proposal, the page's tasks, the travel read and the seams of the remapper, the
// permission help, the deletion's confirmation and the profile menu's arrow.
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/cards/DraftSlider.h"
#include "app/cards/TravelSlider.h"
#include "app/editor/ButtonsView.h"
#include "app/editor/InputMapView.h"
#include "app/editor/KeyCapButton.h"
#include "app/editor/KeysView.h"
#include "app/kit/Card.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"
#include "app/panel/Notice.h"
#include "app/window/MainView.h"
#include "tests/app/editor/KeyPress.h"
#include "tests/app/inputs/InputsModelFixture.h"
#include "tests/app/kit/MenuArrow.h"
#include "tests/app/kit/MouseClick.h"

namespace cobaltine {
namespace {

void clickWith(QWidget* widget, Qt::KeyboardModifiers modifiers) {
    const QPointF at(widget->rect().center());
    const QPointF global(widget->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(widget, &release);
}

// A keyboard of three analog keys in a row, the middle one wide.
InputLayout viewKeyboardLayout(bool isSoftware = false) {
    InputLayout::Fields fields = editedLayout().fields();
    fields.slots = {1, 2, 3};
    fields.isSoftware = isSoftware;
    fields.arrangement = KeyboardArrangement{
        .keys = {{.slot = 1}, {.slot = 2, .x = 1, .width = 2}, {.slot = 3, .x = 3}}};
    return InputLayout(std::move(fields));
}

InputTable viewKeyboardTable() {
    return {1,
            {{1, InputAction::key(0, 0x04)},
             {2, InputAction::key(0, 0x05)},
             {3, InputAction::key(0, 0x06)}}};
}

class InputMapViewTest : public InputsModelFixture {
  protected:
    InputMapEnvironment environment() {
        return {
            .executor = &executor,
            .selected = [this] { return store->device; },
            .hasArchiveDevice = [this] { return store->isArchive; },
            .watchesActiveSet = [this] { return watches; },
            .generation = [this] { return generation; },
            .restores = [this] { return restores; },
            .keyTravel = [this](int key) { return readTravel(key); },
            .perform = [this](const StoreAction& action) { performed.push_back(action); },
            .isRemapperEnabled = [this] { return isRemapperEnabled; },
            .enableRemapper = [this] { ++remapperEnabled; },
            .showHelp = [this](SystemSettings::Pane pane) { panes.push_back(pane); },
            .files = {.open = [this](QWidget*) { return openedPath; },
                      .save =
                          [this](QWidget*, const QString& proposal) {
                              proposals.push_back(proposal.toStdString());
                              return std::optional<std::filesystem::path>{};
                          }},
            .confirmDeletion =
                [this](QWidget*, const QString& title, const QString&) {
                    confirmations.push_back(title.toStdString());
                    return confirms;
                },
            .localizer = keyTextLocalizer(),
        };
    }
    Task<std::optional<Travel>> readTravel(int key) {
        travelReads.push_back(key);
        co_return Travel(15, RapidTrigger(true, 4));
    }

    // The page over a model whose table is read when the page shows.
    std::unique_ptr<InputMapView> shownPage(InputLayout layout, InputTable table) {
        store->device = editedDevice(layout);
        model = makeModel(layout);
        store->table = std::move(table);
        auto page = std::make_unique<InputMapView>(environment(), model, layout);
        page->resize(800, 500);
        page->show();
        executor.runUntilIdle();
        return page;
    }

    std::shared_ptr<InputsModel> model;
    bool watches = false;
    int generation = 1;
    int restores = 0;
    bool isRemapperEnabled = true;
    int remapperEnabled = 0;
    bool confirms = false;
    std::optional<std::filesystem::path> openedPath;
    std::vector<int> travelReads;
    std::vector<StoreAction> performed;
    std::vector<SystemSettings::Pane> panes;
    std::vector<std::string> proposals;
    std::vector<std::string> confirmations;
};

TEST_F(InputMapViewTest, AClickOnARowSelectsItAndReturnApplies) {
    auto page = shownPage(editedLayout(), editedTable());
    ASSERT_EQ(store->tableReads, std::vector<int>{1});  // the adopt task's first load
    ASSERT_NE(page->buttonsView(), nullptr);
    EXPECT_EQ(page->keysView(), nullptr);
    ButtonRow* row = page->buttonsView()->row(4);
    ASSERT_NE(row, nullptr);
    mouseClick(row);
    executor.runUntilIdle();
    EXPECT_EQ(model->selected(), std::vector<int>{4});
    EXPECT_TRUE(page->buttonsView()->row(4)->row().isSelected);

    // Return does nothing while apply is disabled, and applies once there are edits.
    page->setFocus();
    pressKey(page.get(), Qt::Key_Return, 28);
    executor.runUntilIdle();
    EXPECT_TRUE(store->writes.empty());
    model->set(4, InputAction::disabled());
    executor.runUntilIdle();
    EXPECT_EQ(page->applyButton()->text(), "buttons.apply.count[1]");
    store->results = {InputResult{.applied = {{4, InputAction::disabled()}}}};
    pressKey(page.get(), Qt::Key_Return, 28);
    executor.runUntilIdle();
    ASSERT_EQ(store->writes.size(), 1U);
    EXPECT_EQ(store->writes[0].first, (std::vector<InputEntry>{{4, InputAction::disabled()}}));
}

TEST_F(InputMapViewTest, TheSaveDialogProposesTheDeviceNameAndACancelDoesNothing) {
    store->isArchive = true;
    auto page = shownPage(editedLayout(), editedTable());
    store->device->name = "Mouse Pro (Wireless) 2.0";
    ASSERT_TRUE(page->saveButton()->isVisible());
    mouseClick(page->saveButton());
    executor.runUntilIdle();
    EXPECT_EQ(proposals, std::vector<std::string>{"Mouse Pro Wireless 20"});
    EXPECT_TRUE(store->encoded.empty());
    mouseClick(page->openButton());  // cancelled too
    executor.runUntilIdle();
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(InputMapViewTest, ShowingRunsTheTasksAndHidingStopsThemAndIdentifyMode) {
    watches = true;
    auto page = shownPage(editedLayout(), editedTable());
    EXPECT_TRUE(page->isAdopting());
    EXPECT_TRUE(page->isWatching());
    store->profiles = ProfileState();
    store->profiles->active = 1;
    executor.advance(InputsModel::watchInterval);
    EXPECT_EQ(store->profileReads, 1);  // the device is polled
    watches = false;
    model->setMessage("now");  // a change the page hears
    executor.runUntilIdle();
    EXPECT_FALSE(page->isWatching());
    executor.advance(InputsModel::watchInterval);
    EXPECT_EQ(store->profileReads, 1);

    model->setSelected({2});
    model->setIdentifying(true);
    ASSERT_TRUE(model->isIdentifying());
    page->hide();
    EXPECT_FALSE(model->isIdentifying());
    EXPECT_FALSE(page->isAdopting());
    EXPECT_FALSE(page->isWatching());
}

// What the device holds changed under the editor, its layout alike: a restore the store
// published while the page was hidden or shown, or new profiles, read the edited set again and
// drop what the last apply reported.
TEST_F(InputMapViewTest, TheMapIsReadAgainAfterARestoreOrAProfileChange) {
    auto page = shownPage(editedLayout(), editedTable());
    model->set(4, InputAction::disabled());
    executor.runUntilIdle();
    store->results = {InputResult{.applied = {{4, InputAction::disabled()}}}};
    mouseClick(page->applyButton());
    executor.runUntilIdle();
    ASSERT_EQ(model->table()->entries[3].action, InputAction::disabled());
    ASSERT_TRUE(model->message().has_value());
    const auto reads = store->tableReads.size();

    // Another section is shown while the device is restored.
    page->hide();
    store->table = editedTable();
    restores = 1;
    page->show();
    executor.runUntilIdle();
    EXPECT_EQ(store->tableReads.size(), reads + 1);
    EXPECT_EQ(model->table(), editedTable());
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_EQ(page->message()->isVisible(), false);

    // While shown: a second restore, then the profiles, each read once.
    restores = 2;
    model->setMessage("now");  // a change the page hears
    executor.runUntilIdle();
    EXPECT_EQ(store->tableReads.size(), reads + 2);
    store->device->state.profiles = ProfileState();
    model->setMessage("again");
    executor.runUntilIdle();
    EXPECT_EQ(store->tableReads.size(), reads + 3);
    model->setMessage("once more");  // nothing changed underneath: no read
    executor.runUntilIdle();
    EXPECT_EQ(store->tableReads.size(), reads + 3);
}

TEST_F(InputMapViewTest, PermissionHelpAndTheDeletionsConfirmation) {
    auto page = shownPage(editedLayout(), editedTable());
    EXPECT_FALSE(page->permission()->isVisible());
    listenerStarts = false;
    model->setSelected({2});
    model->setIdentifying(true);
    executor.runUntilIdle();
    ASSERT_TRUE(page->permission()->isVisible());
    mouseClick(page->permission());
    EXPECT_EQ(panes, std::vector<SystemSettings::Pane>{SystemSettings::Pane::inputMonitoring});

    page->confirmDeletion(2);  // cancelled
    executor.runUntilIdle();
    EXPECT_EQ(confirmations, std::vector<std::string>{"profile.delete.confirm[2]"});
    EXPECT_EQ(page->deleting(), std::nullopt);
    EXPECT_EQ(store->profileOperations, 0);
    confirms = true;
    const auto reads = store->tableReads.size();
    page->confirmDeletion(2);
    executor.runUntilIdle();
    EXPECT_EQ(page->deleting(), std::nullopt);
    EXPECT_EQ(store->profileOperations, 1);
    EXPECT_EQ(store->tableReads.size(), reads + 1);
    EXPECT_EQ(store->tableReads.back(), 1);  // the default set
}

// The profile menu's "⋯" circle, as the page lays it out, keeps its menu arrow clear of the
// circle. A plain tool button, as wide as the circle, drew the arrow over its outline.
TEST_F(InputMapViewTest, TheProfileMenusArrowKeepsClearOfItsCircle) {
    auto page = shownPage(editedLayout(), editedTable());
    ProfileState profiles;
    profiles.active = 1;
    profiles.stored = {1, 2};
    profiles.slots = {1, 2};
    store->device->state.profiles = profiles;
    model->setMessage("profiles");  // a change the page hears
    executor.runUntilIdle();
    QCoreApplication::processEvents();
    QToolButton* menu = page->profileMenu();
    ASSERT_TRUE(menu->isVisible());
    testing::expectArrowClearOfFace({.icon = menu->icon(), .autoRaise = menu->autoRaise()},
                                    menu->size(), *menu->style());
}

// The hint and the explanation under the keyboard follow the device's analog keys and the
// layout as they are published, not as they were when the page was made.
TEST_F(InputMapViewTest, TheKeysHintAndExplanationFollowTheDevice) {
    auto page = shownPage(viewKeyboardLayout(), viewKeyboardTable());
    ASSERT_NE(page->keysView(), nullptr);
    SelectionCard* card = page->keysView()->selectionCard();
    EXPECT_EQ(card->hintText()->text(), tr("keys.selectOne"));
    EXPECT_EQ(card->footnote()->text(), tr("keys.explanation"));
    AnalogKeysState analog;
    analog.keys = {1, 2};
    analog.actuation = {1, 40};
    analog.sensitivity = {1, 20};
    // The store's device is observed in the application; here a selection made and dropped
    // makes the card render again.
    const auto rerender = [&] {
        model->setSelected({1, 2});
        executor.runUntilIdle();
        model->setSelected({});
        executor.runUntilIdle();
    };
    store->device->state.keys = analog;
    rerender();
    EXPECT_EQ(card->hintText()->text(), tr("keys.selectTravel"));
    analog.snapTap = SnapTap::make(false, std::nullopt);
    store->device->state.keys = analog;
    rerender();
    EXPECT_EQ(card->hintText()->text(), tr("keys.select"));
}

// A legend too wide for its cap shrinks from the legend's own size, so it is drawn smaller than
// one that fits, never larger.
TEST(KeyCapLegend, AShrunkLegendIsSmallerThanOneThatFits) {
    const QFont fits = KeyCapButton::legendFont("A", 200);
    const QString wide = "Print Screen";
    const qreal natural = QFontMetricsF(fits).horizontalAdvance(wide);
    const QFont shrunk = KeyCapButton::legendFont(wide, natural * 0.8);
    EXPECT_LT(shrunk.pointSizeF(), fits.pointSizeF());
    EXPECT_NEAR(shrunk.pointSizeF(), fits.pointSizeF() * 0.8, 0.05);
    EXPECT_LT(QFontMetricsF(shrunk).height(), QFontMetricsF(fits).height());
    // Never below 0.6 of the legend's size.
    EXPECT_NEAR(KeyCapButton::legendFont(wide, 1).pointSizeF(), fits.pointSizeF() * 0.6, 0.05);
}

TEST_F(InputMapViewTest, KeysAreClickedAndTheirTravelIsReadPerReading) {
    AnalogKeysState analog;
    analog.keys = {1, 2};
    analog.actuation = {1, 40};
    analog.sensitivity = {1, 20};
    analog.snapTap = SnapTap::make(false, std::nullopt);
    auto layout = viewKeyboardLayout();
    auto page = shownPage(layout, viewKeyboardTable());
    store->device->state.keys = analog;
    ASSERT_NE(page->keysView(), nullptr);
    KeysView* keys = page->keysView();
    keys->resize(760, 300);
    executor.runUntilIdle();
    KeyCapButton* a = keys->drawing()->key(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->accessibleName(), "A");
    EXPECT_EQ(a->toolTip(), "action.key[A]");
    EXPECT_NEAR(keys->drawing()->key(2)->width(), keys->drawing()->key(1)->width() * 2, 1);
    mouseClick(a);
    executor.runUntilIdle();
    EXPECT_EQ(model->selected(), std::vector<int>{1});
    EXPECT_EQ(travelReads, std::vector<int>{1});
    ASSERT_NE(keys->actuation(), nullptr);
    EXPECT_EQ(keys->actuation()->model().tenths, 15);
    // A committed value shows until the keys are read again after the write: a redraw meanwhile
    // keeps it rather than the reading before it.
    DraftSlider* handle = keys->actuation()->slider();
    handle->setSliderDown(true);
    handle->setSliderPosition(handle->positionOf(22));
    handle->setSliderDown(false);
    ASSERT_EQ(performed.size(), 1U);
    EXPECT_EQ(performed[0],
              StoreAction(StoreAction::SetActuation{22, std::vector<int>{1}}));
    model->set(3, InputAction::disabled());  // a change the view hears
    executor.runUntilIdle();
    EXPECT_EQ(keys->actuation()->model().tenths, 22);
    EXPECT_EQ(travelReads, std::vector<int>{1});
    model->setPending({});
    executor.runUntilIdle();
    performed.clear();
    clickWith(keys->drawing()->key(2), Qt::ControlModifier);
    executor.runUntilIdle();
    EXPECT_EQ(model->selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(travelReads, std::vector<int>{1});  // the first key stays
    ASSERT_NE(keys->snapTap(), nullptr);
    keys->snapTap()->box()->click();
    ASSERT_EQ(performed.size(), 1U);
    EXPECT_EQ(performed[0],
              StoreAction(StoreAction::SetSnapTap{*SnapTap::make(true, std::vector<int>{1, 2})}));

    // A new generation or profile reads again with the same selection.
    generation = 2;
    model->set(3, InputAction::disabled());  // a change the view hears
    executor.runUntilIdle();
    EXPECT_EQ(travelReads, (std::vector<int>{1, 1}));
    store->device->state.profiles = ProfileState();
    store->device->state.profiles->active = 2;
    model->setPending({});
    executor.runUntilIdle();
    EXPECT_EQ(travelReads, (std::vector<int>{1, 1, 1}));

    // Key 3 is not analog: nothing is read, no rows.
    mouseClick(keys->drawing()->key(3));
    executor.runUntilIdle();
    EXPECT_EQ(travelReads.size(), 3U);
    EXPECT_EQ(keys->actuation(), nullptr);
}

TEST_F(InputMapViewTest, AComputerRemappedKeyboardWaitsForTheRemapper) {
    isRemapperEnabled = false;
    auto page = shownPage(viewKeyboardLayout(true), viewKeyboardTable());
    ASSERT_NE(page->enablingCard(), nullptr);
    EXPECT_TRUE(page->enablingCard()->isVisible());
    EXPECT_FALSE(page->keysView()->isEnabled());
    EXPECT_FALSE(page->footer()->isEnabled());
    mouseClick(page->enableButton());
    EXPECT_EQ(remapperEnabled, 1);
    isRemapperEnabled = true;
    model->setMessage("on");
    executor.runUntilIdle();
    EXPECT_FALSE(page->enablingCard()->isVisible());
    EXPECT_TRUE(page->keysView()->isEnabled());
    EXPECT_TRUE(page->footer()->isEnabled());
}

// The restore offer sits in the editor's header beside the device's name, not in a band of its
// own above it; its place is held there while the device keeps originals.
TEST_F(InputMapViewTest, TheMainWindowOffersTheRestoreInTheHeaderBesideTheDevicesName) {
    const InputLayout layout = editedLayout();
    model = makeModel(layout);
    store->table = editedTable();
    QTemporaryDir folder;
    Defaults defaults(folder.path().toStdString());
    AppState state(defaults);
    state.setSection(MainSection::device(DeviceSection::inputs));
    PanelInputs inputs{.selected = editedDevice(layout), .inputsIdentity = 7};
    inputs.selected->keepsOriginals = true;
    PanelSource source;
    source.inputs = [&] { return inputs; };
    source.notes = [] { return NotesContext{}; };
    source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
    source.perform = [](const StoreAction&) {};
    MainPages pages{.environment = {},
                    .effects = {},
                    .application = {},
                    .makeInputs = [this](std::uint64_t, const InputLayout&) { return model; },
                    .inputsEditor = [this](const std::shared_ptr<InputsModel>& shown,
                                           const InputLayout& shownLayout) -> QWidget* {
                        return new InputMapView(environment(), shown, shownLayout);
                    }};
    MainView main(source, state, std::move(pages));
    main.resize(880, 540);
    main.show();
    executor.runUntilIdle();
    auto* editor = dynamic_cast<InputMapView*>(main.inputsEditor());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(main.editorRestore(), nullptr);
    EXPECT_FALSE(main.editorHeader()->isVisibleTo(&main)) << "no band above the device's name";
    const auto top = [&](QWidget* widget) {
        QApplication::processEvents();
        return widget->mapTo(&main, QPoint(0, 0)).y();
    };
    const int nameTop = top(editor->deviceName());

    inputs.canRestore = true;
    main.render();
    QPushButton* restore = main.editorRestore()->restoreButton();
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(top(editor->deviceName()), nameTop);
    EXPECT_TRUE(restore->isVisibleTo(&main));
    // On the name's line, after it.
    const QRect name(editor->deviceName()->mapTo(&main, QPoint(0, 0)),
                     editor->deviceName()->size());
    const QRect button(restore->mapTo(&main, QPoint(0, 0)), restore->size());
    EXPECT_GT(button.left(), name.right());
    EXPECT_LT(button.top(), name.bottom());
    EXPECT_GT(button.bottom(), name.top());
    EXPECT_FALSE(main.editorHeader()->isVisibleTo(&main));
    EXPECT_EQ(main.editorNotice()->restoreButton(), nullptr) << "offered once";
}

}  // namespace
}  // namespace cobaltine
