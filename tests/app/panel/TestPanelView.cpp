// The panel widget: its fixed width and content height, dragging a card with the mouse, a move in
// one panel seen in the other, the cards' accessible moves, and the shown-but-unselected device's
// disabled cards.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/cards/DPISlider.h"
#include "app/cards/LightingEditor.h"
#include "app/cards/SymbolButton.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/panel/MouseDrag.h"
#include "app/panel/PanelCards.h"
#include "app/panel/PanelFooter.h"
#include "app/panel/PanelPointerCard.h"
#include "app/panel/PanelSummary.h"
#include "app/panel/PanelView.h"
#include "app/panel/SectionNotes.h"

namespace cobaltine {
namespace {

using enum PanelCard;

// Each card: 60 tall with a button in its top corner.
PanelView::BuiltCard plainCard(PanelCard card, const DeviceStore::Device&, const SettingLocks&) {
    auto* widget = new QWidget;
    widget->setFixedHeight(60);
    widget->setObjectName(QString::fromUtf8(toText(card).data()));
    auto* button = new QPushButton(QStringLiteral("x"), widget);
    button->setGeometry(0, 0, 20, 20);
    return {widget, {}};
}

class PanelViewTest : public ::testing::Test {
  protected:
    PanelViewTest() : defaults(folder.path().toStdString()), state(defaults) {
        device.id = "hid.1";
        device.name = "Mouse";
        device.kind = PeripheralKind::mouse;
        device.state.pointer = PointerSettings();
        device.state.lighting = LightingState();
        device.state.power = PowerState();
        inputs.selected = device;
    }

    std::unique_ptr<PanelView> panel(PanelView::CardBuilder cards = plainCard) {
        PanelSource source;
        source.inputs = [this] { return inputs; };
        source.open = [this](const MainSection& section) { opened.push_back(section); };
        source.perform = [this](const StoreAction& action) { performed.push_back(action); };
        auto view = std::make_unique<PanelView>(source, state, std::move(cards));
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    std::optional<nlohmann::json> storedCards() const { return defaults.data("panel.cards"); }

    QTemporaryDir folder;
    Defaults defaults;
    AppState state;
    DeviceStore::Device device;
    PanelInputs inputs;
    std::vector<MainSection> opened;
    std::vector<StoreAction> performed;
};

TEST_F(PanelViewTest, FixedWidthAndHeightFollowingItsContent) {
    auto view = panel();
    EXPECT_EQ(view->width(), PanelView::panelWidth);
    const int withThree = view->height();
    EXPECT_EQ(view->column()->cards(), (std::vector<PanelCard>{pointer, lighting, power}));

    device.state.wheel = WheelState();
    inputs.selected = device;
    view->render();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->width(), PanelView::panelWidth);
    EXPECT_EQ(view->height(), withThree + 60 + CardColumn::spacing);

    device.state.wheel.reset();
    inputs.selected = device;
    view->render();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->height(), withThree);
}

// On a screen too small for it the panel is as tall as the screen allows and its column of cards
// scrolls, keeping at least its least height; without the limit it is whole again.
TEST_F(PanelViewTest, ASmallerScreenBoundsTheHeightAndTheColumnScrolls) {
    device.state.wheel = WheelState();
    inputs.selected = device;
    auto view = panel();
    const int natural = view->height();
    const int column = view->column()->sizeHint().height();
    ASSERT_GT(column - 100, PanelView::leastColumn);

    view->setHeightLimit(natural - 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->height(), natural - 100);
    EXPECT_EQ(view->columnFrame()->height(), column - 100);
    EXPECT_GT(view->columnFrame()->verticalScrollBar()->maximum(), 0);

    // Far too small: the column keeps its least height and the panel gives up the rest only.
    view->setHeightLimit(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->columnFrame()->height(), PanelView::leastColumn);
    EXPECT_EQ(view->height(), natural - column + PanelView::leastColumn);

    view->setHeightLimit(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->height(), natural);
    EXPECT_EQ(view->columnFrame()->height(), column);
}

// Measuring its content must not start the measuring again: a panel that re-lays itself out on
// every turn keeps the GUI thread busy while nothing changes.
TEST_F(PanelViewTest, SettlesWithoutLayingItselfOutAgain) {
    auto view = panel();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    struct Counter final : QObject {
        int requests = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::LayoutRequest) ++requests;
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    view->removeEventFilter(&counter);
    EXPECT_EQ(counter.requests, 0);
}

TEST_F(PanelViewTest, DragWithTheMouseReordersAndStores) {
    auto view = panel();
    CardColumn* column = view->column();
    QWidget* first = column->widget(pointer);
    ASSERT_NE(first, nullptr);
    // The frames are recorded from the layout: 60 tall, 8 apart.
    EXPECT_EQ(column->frames().byCard.at(lighting).top(), 68);

    // A press on the card's button is the button's: no drag.
    mousePress(first->findChild<QPushButton*>(), QPoint(5, 5));
    mouseMove(first, QPoint(100, 80));
    mouseRelease(first, QPoint(100, 80));
    EXPECT_EQ(column->drag(), std::nullopt);
    EXPECT_FALSE(storedCards());

    // Less than 6 points: nothing starts, nothing is stored.
    mousePress(first, QPoint(100, 30));
    mouseMove(first, QPoint(100, 35));
    EXPECT_EQ(column->drag(), std::nullopt);
    mouseRelease(first, QPoint(100, 35));
    EXPECT_FALSE(storedCards());

    // Down past the centre of the second card: the marker 4 above the third; lands second.
    mousePress(first, QPoint(100, 30));
    mouseMove(first, QPoint(100, 50));
    mouseMove(first, QPoint(100, 100));
    ASSERT_TRUE(column->drag());
    EXPECT_EQ(column->drag()->card, pointer);
    EXPECT_EQ(column->drag()->translation, 70);
    EXPECT_EQ(column->marker(), 136 - 4);
    mouseRelease(first, QPoint(100, 100));
    EXPECT_EQ(column->drag(), std::nullopt);
    EXPECT_EQ(state.cards(), (std::vector<PanelCard>{lighting, pointer, power, keyboard, analog,
                                                     audio, wheel, sensor, receiver}));
    ASSERT_TRUE(storedCards());
    EXPECT_EQ((*storedCards())[0], "lighting");
    EXPECT_EQ((*storedCards())[1], "pointer");
}

TEST_F(PanelViewTest, AMoveInOnePanelShowsInTheOther) {
    auto popup = panel();
    auto pinned = panel();
    popup->column()->move(power, CardMove::up);
    EXPECT_EQ(state.cards()[1], power);
    // Each panel renders again when the order changes (the application's render pass).
    popup->render();
    pinned->render();
    const std::vector<PanelCard> expected{pointer, power, lighting};
    EXPECT_EQ(popup->column()->cards(), expected);
    EXPECT_EQ(pinned->column()->cards(), expected);
    // Moving the first card up stores nothing.
    const auto before = storedCards();
    pinned->column()->move(pointer, CardMove::up);
    EXPECT_EQ(storedCards(), before);
}

TEST_F(PanelViewTest, CardsOfferTheirMovesAsNamedAccessibilityActions) {
    auto view = panel();
    QAccessibleInterface* card =
        QAccessible::queryAccessibleInterface(view->column()->widget(power));
    ASSERT_NE(card, nullptr);
    QAccessibleActionInterface* actions = card->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(cobaltine::tr("card.moveUp")));
    EXPECT_TRUE(actions->actionNames().contains(cobaltine::tr("card.moveDown")));
    actions->doAction(cobaltine::tr("card.moveUp"));
    EXPECT_EQ(state.cards()[1], power);
    ASSERT_TRUE(storedCards());
    EXPECT_EQ((*storedCards())[1], "power");
}

TEST_F(PanelViewTest, AShownDeviceThatIsNotSelectedHasDisabledCards) {
    inputs.selected.reset();
    inputs.idle = DeviceStore::Status::connected(device);
    auto view = panel();
    EXPECT_NE(view->summary(), nullptr);
    EXPECT_EQ(view->messageCard(), nullptr);
    EXPECT_FALSE(view->column()->isEnabled());
    // A press on a disabled card starts nothing.
    QWidget* first = view->column()->widget(pointer);
    mousePress(first, QPoint(100, 30));
    mouseMove(first, QPoint(100, 100));
    mouseRelease(first, QPoint(100, 100));
    EXPECT_EQ(view->column()->drag(), std::nullopt);
    EXPECT_FALSE(storedCards());

    inputs.selected = device;
    inputs.idle = DeviceStore::Status::noDevice();
    view->render();
    EXPECT_TRUE(view->column()->isEnabled());
}

TEST_F(PanelViewTest, MessagesUpdateRestoreAndPin) {
    inputs.selected.reset();
    inputs.availableUpdate = "2.1";
    auto view = panel();
    EXPECT_NE(view->messageCard(), nullptr);
    EXPECT_EQ(view->summary(), nullptr);
    EXPECT_TRUE(view->column()->cards().empty());
    ASSERT_FALSE(view->updateButton()->isHidden());
    view->updateButton()->click();
    EXPECT_EQ(opened, std::vector<MainSection>{MainSection::general});

    inputs.selected = device;
    inputs.notice = "change.damaged";
    inputs.canRestore = true;
    view->render();
    ASSERT_FALSE(view->restoreButton()->isHidden());
    view->restoreButton()->click();
    EXPECT_EQ(opened.back(), MainSection::device(device.state.sections().empty()
                                                     ? DeviceSection::inputs
                                                     : device.state.sections().front()));

    EXPECT_FALSE(state.isPinned());
    view->pinButton()->click();
    EXPECT_TRUE(state.isPinned());
}

// The panel with the application's own cards, for a mouse with a DPI slider, two lighting zones
// and a battery.
class PanelRedrawTest : public PanelViewTest {
  protected:
    static inline const LightZone logo{1, LightZone::Place::logo};
    static inline const LightZone wheel{2, LightZone::Place::wheel};

    PanelRedrawTest() {
        PointerSettings pointer(800, std::nullopt, std::nullopt);
        pointer.range = DPIRange::make(100, {{16000, 50}});
        pointer.editable = {PointerSetting::dpi};
        device.state.pointer = pointer;
        device.state.lighting = twoZones();
        device.battery = BatteryStatus{80, false};
        inputs.selected = device;
    }

    static LightingState twoZones() {
        const std::vector<EffectOption> fixed{{LightEffect::Kind::fixed,
                                               {EffectPalette::colors(1)},
                                               {},
                                               std::nullopt,
                                               EffectPace::speed,
                                               false,
                                               false}};
        return LightingState({LightingState::Zone(logo, std::nullopt, std::nullopt, fixed),
                              LightingState::Zone(wheel, std::nullopt, std::nullopt, fixed)},
                             Adjustable(100, ClosedRange{0, 255}, 10, Adjustable::Unit::level));
    }

    std::unique_ptr<PanelView> realPanel() {
        CardEnvironment environment;
        environment.kitText = [](std::string_view key) { return cobaltine::tr(key); };
        environment.perform = [this](const StoreAction& action) { performed.push_back(action); };
        return panel(panelCards(environment, {}));
    }

    void show(const DeviceStore::Device& shown, PanelView& view) {
        inputs.selected = shown;
        view.render();
        QCoreApplication::processEvents();
    }

    static DPISlider* sliderOf(const PanelView& view) {
        auto* card = dynamic_cast<PanelPointerCard*>(view.column()->widget(pointer));
        return card != nullptr ? card->slider() : nullptr;
    }
    static LightingEditor* editorOf(const PanelView& view) {
        return dynamic_cast<LightingEditor*>(view.column()->widget(lighting));
    }
};

// A battery reading or a write's read-back redraws the panel while the user works in a card: the
// held slider stays under the pointer and commits where it is let go, the chosen zone stays, and
// the summary shows the new reading in place.
TEST_F(PanelRedrawTest, ARedrawKeepsAHeldSliderAndTheChosenZone) {
    auto view = realPanel();
    DPISlider* slider = sliderOf(*view);
    LightingEditor* editor = editorOf(*view);
    PanelSummary* summary = view->summary();
    ASSERT_TRUE(slider && editor && summary);
    editor->select(wheel);
    slider->slider()->setSliderDown(true);
    slider->slider()->setSliderPosition(slider->slider()->maximum());

    device.battery = BatteryStatus{79, false};
    show(device, *view);
    device.state.lighting->brightness->value = 120;  // another zone's write read back
    show(device, *view);

    EXPECT_EQ(sliderOf(*view), slider);
    EXPECT_TRUE(slider->slider()->isSliderDown());
    EXPECT_EQ(slider->slider()->sliderPosition(), slider->slider()->maximum());
    EXPECT_EQ(editorOf(*view), editor);
    EXPECT_EQ(editor->selection(), wheel);
    EXPECT_EQ(view->summary(), summary);
    ASSERT_NE(summary->percent(), nullptr);
    EXPECT_EQ(summary->percent()->text(), "79");

    slider->slider()->setSliderDown(false);
    EXPECT_EQ(performed, (std::vector<StoreAction>{StoreAction::SetDPI{16000, std::nullopt}}));
}

// A card that goes takes only its own widget with it; another device gets its cards anew, with
// no zone chosen.
TEST_F(PanelRedrawTest, AHiddenCardRebuildsOnlyTheColumn) {
    auto view = realPanel();
    PanelSummary* summary = view->summary();
    PanelFooter* footer = view->footer();
    QWidget* pointerCard = view->column()->widget(pointer);
    QWidget* powerCard = view->column()->widget(power);
    const QPointer<LightingEditor> editor = editorOf(*view);
    ASSERT_TRUE(editor);
    editor->select(wheel);

    device.state.lighting.reset();
    show(device, *view);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->column()->cards(), (std::vector<PanelCard>{pointer, power}));
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(view->column()->widget(pointer), pointerCard);
    EXPECT_EQ(view->column()->widget(power), powerCard);
    EXPECT_EQ(view->summary(), summary);
    EXPECT_EQ(view->footer(), footer);

    DeviceStore::Device other = device;
    other.id = "hid.2";
    other.state.lighting = twoZones();
    show(other, *view);
    EXPECT_NE(view->column()->widget(pointer), pointerCard);
    ASSERT_NE(editorOf(*view), nullptr);
    EXPECT_EQ(editorOf(*view)->selection(), std::nullopt);
    EXPECT_EQ(view->summary(), summary);
}

}  // namespace
}  // namespace cobaltine
