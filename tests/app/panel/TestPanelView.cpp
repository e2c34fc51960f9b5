// The panel widget: its fixed width and content height, dragging a card with the mouse, a move in
// one panel seen in the other, the cards' accessible moves, and the shown-but-unselected device's
// disabled cards.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/cards/SymbolButton.h"
#include "app/localization/Tr.h"
#include "app/panel/MouseDrag.h"
#include "app/panel/PanelView.h"
#include "app/panel/SectionNotes.h"

namespace cobaltine {
namespace {

using enum PanelCard;

// Each card: 60 tall with a button in its top corner.
QWidget* plainCard(PanelCard card, const DeviceStore::Device&, const SettingLocks&) {
    auto* widget = new QWidget;
    widget->setFixedHeight(60);
    widget->setObjectName(QString::fromUtf8(toText(card).data()));
    auto* button = new QPushButton(QStringLiteral("x"), widget);
    button->setGeometry(0, 0, 20, 20);
    return widget;
}

class PanelViewTest : public testing::Test {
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

    std::unique_ptr<PanelView> panel() {
        PanelSource source;
        source.inputs = [this] { return inputs; };
        source.open = [this](const MainSection& section) { opened.push_back(section); };
        source.perform = [this](const StoreAction& action) { performed.push_back(action); };
        auto view = std::make_unique<PanelView>(source, state, plainCard);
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

}  // namespace
}  // namespace cobaltine
