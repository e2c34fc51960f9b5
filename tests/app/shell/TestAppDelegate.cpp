#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/Lockable.h"
#include "app/kit/MenuBarIcon.h"
#include "app/localization/Language.h"
#include "app/shell/AppDelegate.h"
#include "app/window/MainView.h"
#include "app/window/PermissionsView.h"
#include "runtime/LogCapture.h"
#include "tests/app/kit/ChildrenOfType.h"
#include "tests/app/shell/FakeLifecycle.h"
#include "tests/app/shell/PrivateBus.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine {
namespace {

using testing::FakeLifecycle;

struct FakeTray final : TrayItem {
    bool isAvailable() const override { return available; }
    void show() override { isShown = true; }
    void setImage(const QIcon& image) override {
        ++images;
        lastImage = image;
    }
    void setToolTip(const TrayToolTip& tip) override { toolTip = tip; }
    void setMenu(QMenu* m) override { menu = m; }
    QRect geometry() const override { return place; }
    void onClick(std::function<void(Click)> h) override { handler = std::move(h); }
    ColorScheme panelScheme() const override { return scheme.get(); }
    void click(Click c) { handler(c); }

    bool available = true;
    bool isShown = false;
    int images = 0;
    QIcon lastImage;
    TrayToolTip toolTip;
    QMenu* menu = nullptr;
    QRect place;
    std::function<void(Click)> handler;
    ObservationRegistrar registrar;
    Observed<ColorScheme> scheme{registrar, ColorScheme::light};
};

struct SilentCenter final : NotificationCenter {
    void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
    void add(const std::string&, const QString&, const QString&) override {}
};

struct ShellFixture {
    testing::StoreFixture store;
    AutostartEntry loginItem{store.folder.root() / "autostart", "/bin/true"};
    Preferences preferences{*store.defaults, loginItem, nullptr};
    FakeTray tray;
    FakeLifecycle lifecycle;
    SilentCenter notifications;
    int quits = 0;
    // The HID backend input monitoring asks, and the panes whose help was shown.
    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    std::vector<SystemSettings::Pane> help;
    std::unique_ptr<AppDelegate> delegate;

    explicit ShellFixture(bool hasTray = true) {
        tray.available = hasTray;
        tray.place = QRect(600, 0, 24, 24);
        delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
            store.executor, *store.defaults, *store.store, lifecycle, tray, preferences,
            notifications, [this] { ++quits; }, nullptr, nullptr, nullptr,
            std::make_shared<const InputMonitoring>(backend, std::set<int>{0x1532}),
            [this](SystemSettings::Pane pane) { help.push_back(pane); }});
        delegate->launch();
        settle();
    }
    ~ShellFixture() {
        delegate.reset();
        QCoreApplication::processEvents();
    }

    // Lets Qt deliver its events and the executor run what they posted.
    void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            store.executor.runUntilIdle();
        }
    }
    bool isWatched() { return store.store->isWatched.get(); }
    void leftClick() {
        tray.click(TrayItem::Click::left);
        settle();
    }
};

TEST(AppDelegate, LaunchPutsTheIconAndATranslatedMenuOnTheTrayAndStartsTheStore) {
    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale(QLocale::English)});
    Language* previous = Language::setShared(&language);
    {
        ShellFixture f;
        EXPECT_TRUE(f.tray.isShown);
        EXPECT_EQ(f.tray.images, 1);
        EXPECT_EQ(f.lifecycle.calls, std::vector<std::string>{"start"});
        ASSERT_EQ(f.tray.menu, &f.delegate->menu());
        // The menu as shown: the test build, built outside a package, checks for no updates.
        auto titles = [&] {
            std::vector<QString> texts;
            for (QAction* action : f.tray.menu->actions())
                if (action->isVisible()) texts.push_back(action->text());
            return texts;
        };
        ASSERT_FALSE(f.delegate->updates().isPackaged());
        EXPECT_EQ(titles(), (std::vector<QString>{"Settings…", "Quit Cobaltine"}));
        language.setCode("de");
        f.settle();
        EXPECT_EQ(titles().back(), "Cobaltine beenden");

        // A battery appears: the icon is drawn again, and its percent goes into the tooltip,
        // after the device's name, in the language shown.
        EXPECT_EQ(f.tray.toolTip, (TrayToolTip{"Cobaltine", {}}));
        auto link = testing::linkOf({});
        link.device.name = "Viper";
        link.device.battery = BatteryStatus{55, false};
        f.store.store->links.set({link});
        f.settle();
        EXPECT_EQ(f.tray.images, 2);
        EXPECT_EQ(f.tray.toolTip, (TrayToolTip{"Cobaltine", {"Viper: 55 %"}}));
        language.setCode("fr");
        f.settle();
        EXPECT_EQ(f.tray.toolTip, (TrayToolTip{"Cobaltine", {"Viper : 55 %"}}));
        language.setCode("de");
        f.settle();

        f.tray.menu->actions()[2]->trigger();
        EXPECT_EQ(f.quits, 1);
        f.tray.menu->actions()[0]->trigger();
        f.settle();
        ASSERT_NE(f.delegate->window(), nullptr);
        EXPECT_EQ(f.delegate->state().section(), MainSection::general);
    }
    Language::setShared(previous);
}

TEST(AppDelegate, TheIconFollowsTheDesktopsSchemeNotTheApplications) {
    ShellFixture f;
    const auto body = [&] { return f.tray.lastImage.pixmap(22).toImage().pixelColor(11, 18); };
    ASSERT_EQ(f.tray.images, 1);
    EXPECT_EQ(body(), menuBarLabelColor(false));
    f.preferences.setAppearance(Preferences::Appearance::dark);
    f.settle();
    EXPECT_EQ(f.tray.images, 1);
    // The desktop turns dark: the glyph is drawn light for its panel.
    f.tray.scheme.set(ColorScheme::dark);
    f.settle();
    EXPECT_EQ(f.tray.images, 2);
    EXPECT_EQ(body(), menuBarLabelColor(true));
}

TEST(AppDelegate, LeftClicksOpenAndCloseThePopupAndTheStoreFollows) {
    ShellFixture f;
    EXPECT_FALSE(f.isWatched());
    // Nothing of the popup's panel is built before it first shows.
    EXPECT_EQ(f.delegate->popup().layout()->count(), 0);
    f.leftClick();
    EXPECT_TRUE(f.delegate->isPopupShown());
    EXPECT_EQ(f.delegate->popup().layout()->count(), 1);
    EXPECT_TRUE(f.isWatched());
    // Below the tray item.
    EXPECT_EQ(f.delegate->popup().y(), 24);
    f.leftClick();
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_FALSE(f.isWatched());
    f.leftClick();
    EXPECT_TRUE(f.delegate->isPopupShown());
}

TEST(AppDelegate, TheStoresWatcherRunsOnlyWhileASurfaceIsShown) {
    ShellFixture f;
    f.store.store->links.set({testing::linkOf({})});
    f.settle();
    EXPECT_FALSE(f.store.store->watcher);
    f.leftClick();
    EXPECT_TRUE(f.store.store->watcher);
    f.leftClick();
    EXPECT_FALSE(f.store.store->watcher);
    f.delegate->open(MainSection::general);
    f.settle();
    EXPECT_TRUE(f.store.store->watcher);
    f.delegate->window()->close();
    f.settle();
    EXPECT_FALSE(f.store.store->watcher);
}

// The popup and the pinned panel are exactly as tall as the panel: they shrink with it when a
// card goes, as they grow when one comes.
TEST(AppDelegate, ThePopupAndThePinnedPanelFollowThePanelsHeight) {
    ShellFixture f;
    auto script = std::make_shared<testing::FakeScript>();
    auto link = testing::linkOf({});
    link.peripheral = std::make_shared<testing::FakeDevice<>>(script);
    // A refresh that a surface's showing hurries waits at its first read until the end, so it
    // never reads the device's state back over the one set here.
    script->hang("battery");
    link.device.state.power = PowerState();
    link.device.state.wheel = WheelState();
    f.store.store->links.set({link});
    f.store.store->setSelection(link.device.id);
    f.leftClick();
    const auto follows = [&](QWidget& surface) {
        QWidget* panel = surface.layout()->itemAt(0)->widget();
        EXPECT_EQ(surface.height(), panel->height());
        return surface.height();
    };
    const int tall = follows(f.delegate->popup());

    link.device.state.wheel.reset();
    f.store.store->links.set({link});
    f.settle();
    EXPECT_LT(follows(f.delegate->popup()), tall);

    f.delegate->state().setPinned(true);
    f.settle();
    ASSERT_NE(f.delegate->pinnedPanel(), nullptr);
    const int pinned = follows(*f.delegate->pinnedPanel());
    link.device.state.wheel = WheelState();
    f.store.store->links.set({link});
    f.settle();
    EXPECT_GT(follows(*f.delegate->pinnedPanel()), pinned);
    f.delegate->state().setPinned(false);
    script->release("battery");
    for (int turn = 0; turn < 50; ++turn) {
        f.settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Escape on the panel's open device dropdown closes the dropdown's list, not the panel.
TEST(AppDelegate, EscapeOnTheDeviceDropdownClosesOnlyItsList) {
    ShellFixture f;
    // Names too long for segments side by side: the selector is a dropdown.
    f.store.store->links.set(
        testing::linksOf({{.location = 1, .name = "A mouse with a rather long name, the first"},
                          {.location = 2, .name = "A mouse with a rather long name, the second"}}));
    f.settle();
    f.leftClick();
    ASSERT_TRUE(f.delegate->isPopupShown());
    QComboBox* dropdown = nullptr;
    for (QComboBox* combo : f.delegate->popup().findChildren<QComboBox*>())
        if (combo->isVisible()) dropdown = combo;
    ASSERT_NE(dropdown, nullptr);
    dropdown->showPopup();
    f.settle();
    ASSERT_TRUE(dropdown->view()->isVisible());
    // Delivered as the window system does: to the panel's window, which hands it to the open
    // list.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f.delegate->popup().windowHandle(), &escape);
    f.settle();
    EXPECT_FALSE(dropdown->view()->isVisible());
    EXPECT_TRUE(f.delegate->isPopupShown());
}

// A press outside the open popup, as the tray item's own press is.
void pressOutside(QWidget& popup) {
    const QPointF at(-20, -20);
    QMouseEvent press(QEvent::MouseButtonPress, at, popup.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&popup, &press);
}

TEST(AppDelegate, AClickRightAfterAPressClosedThePopupOnlyClosesIt) {
    ShellFixture f;
    f.leftClick();
    // The press on the tray item closes the popup; the tray's click comes just after.
    pressOutside(f.delegate->popup());
    EXPECT_FALSE(f.delegate->isPopupShown());
    f.store.executor.fakeClock().advance(Seconds{0.2});
    f.leftClick();
    EXPECT_FALSE(f.delegate->isPopupShown());
    f.leftClick();
    EXPECT_TRUE(f.delegate->isPopupShown());

    // Long after such a close, a click opens it again.
    pressOutside(f.delegate->popup());
    f.store.executor.fakeClock().advance(Seconds{0.6});
    f.leftClick();
    EXPECT_TRUE(f.delegate->isPopupShown());

    // Closed some other way (a key, say): the next click opens it at once.
    f.delegate->popup().hide();
    f.leftClick();
    EXPECT_TRUE(f.delegate->isPopupShown());
}

TEST(AppDelegate, ARightClickLeavesEverySurfaceAsItIs) {
    ShellFixture f;
    f.leftClick();
    f.tray.click(TrayItem::Click::right);
    f.settle();
    EXPECT_TRUE(f.delegate->isPopupShown());
    f.leftClick();
    EXPECT_FALSE(f.delegate->isPopupShown());
}

TEST(AppDelegate, ThePinnedPanelFollowsThePinAndTakesTheLeftClick) {
    ShellFixture f;
    f.delegate->state().setPinned(true);
    f.settle();
    QWidget* panel = f.delegate->pinnedPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Cobaltine");
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.isWatched());
    // Never placed by a popup: centred.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(panel->geometry().center().x() - screen.center().x()), 1);

    f.leftClick();
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_EQ(f.delegate->pinnedPanel(), panel);

    // The user closes it: unpinned, gone, and the store no longer watched.
    panel->close();
    f.settle();
    EXPECT_EQ(f.delegate->pinnedPanel(), nullptr);
    EXPECT_FALSE(f.delegate->state().isPinned());
    EXPECT_FALSE(f.isWatched());

    // Pinned from the popup: the panel takes the popup's place.
    f.leftClick();
    const QPoint popupAt = f.delegate->popup().pos();
    f.delegate->state().setPinned(true);
    f.settle();
    ASSERT_NE(f.delegate->pinnedPanel(), nullptr);
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_EQ(f.delegate->pinnedPanel()->pos(), popupAt);
    f.delegate->state().setPinned(false);
    f.settle();
    EXPECT_EQ(f.delegate->pinnedPanel(), nullptr);
}

TEST(AppDelegate, TheMainWindowOpensOnASectionAndIsDroppedOnClose) {
    ShellFixture f;
    f.leftClick();
    f.delegate->open(MainSection::summary);
    f.settle();
    QWidget* window = f.delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_EQ(window->windowTitle(), "Cobaltine");
    EXPECT_EQ(window->minimumSize(), QSize(880, 540));
    EXPECT_TRUE(f.isWatched());

    // Checking for updates raises the same window on the general page. The test build is built
    // outside a package and checks nothing, so no confirmation is raised: its page says where
    // updates come from.
    f.delegate->checkForUpdates();
    f.settle();
    EXPECT_EQ(f.delegate->window(), window);
    EXPECT_EQ(f.delegate->state().section(), MainSection::general);
    EXPECT_FALSE(f.delegate->updates().isPackaged());
    EXPECT_FALSE(f.delegate->updates().isConfirming());
    // The window's content is the main view, rendered in the pass: it shows the new section.
    const auto* view = testing::childOfType<MainView>(*window);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pageSection(), MainSection::general);

    window->showMinimized();
    f.settle();
    EXPECT_FALSE(f.isWatched());
    window->showNormal();
    f.settle();
    EXPECT_TRUE(f.isWatched());

    window->close();
    f.settle();
    EXPECT_EQ(f.delegate->window(), nullptr);
    EXPECT_FALSE(f.isWatched());
    f.delegate->reopen();
    f.settle();
    ASSERT_NE(f.delegate->window(), nullptr);
    EXPECT_EQ(f.delegate->state().section(), MainSection::general);
}

TEST(AppDelegate, ReopenShowsTheLastSectionOrTheInputsPage) {
    ShellFixture f;
    f.delegate->reopen();
    EXPECT_EQ(f.delegate->state().section(), MainSection::device(DeviceSection::inputs));
    f.delegate->state().setSection(std::nullopt);
    f.delegate->reopen();
    EXPECT_EQ(f.delegate->state().section(), MainSection::device(DeviceSection::inputs));
    f.delegate->state().setSection(MainSection::about);
    f.delegate->reopen();
    EXPECT_EQ(f.delegate->state().section(), MainSection::about);
}

// Without a tray host the main window opens by itself, and closing it quits: nothing else would
// show the application or lead back into it. With a tray host closing it quits nothing. It kept
// running with no window and no icon.
TEST(AppDelegate, WithoutATrayHostTheMainWindowOpensAndClosingItQuits) {
    for (const bool hasTray : {false, true}) {
        SCOPED_TRACE(hasTray ? "tray host" : "no tray host");
        ShellFixture f(hasTray);
        if (hasTray) {
            EXPECT_EQ(f.delegate->window(), nullptr);
            f.delegate->reopen();
            f.settle();
        }
        QWidget* window = f.delegate->window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(f.delegate->state().section(), MainSection::device(DeviceSection::inputs));
        window->close();
        f.settle();
        EXPECT_EQ(f.delegate->window(), nullptr);
        EXPECT_EQ(f.quits, hasTray ? 0 : 1);
    }
}

// Ctrl+Q pressed in the main window and in the pinned panel quits as the tray menu's Quit does.
// Only the menu had the shortcut, which reached nothing while the menu was closed.
TEST(AppDelegate, CtrlQQuitsFromTheMainWindowAndThePinnedPanel) {
    const std::function<QWidget*(ShellFixture&)> surfaces[] = {
        [](ShellFixture& f) {
            f.delegate->open(MainSection::general);
            f.settle();
            return f.delegate->window();
        },
        [](ShellFixture& f) {
            f.delegate->state().setPinned(true);
            f.settle();
            return f.delegate->pinnedPanel();
        },
    };
    for (const auto& show : surfaces) {
        ShellFixture f;
        QWidget* surface = show(f);
        ASSERT_NE(surface, nullptr);
        surface->activateWindow();
        ASSERT_TRUE(testing::processEventsUntil([&] { return surface->isActiveWindow(); }));
        QWidget* focus = surface->focusWidget() ? surface->focusWidget() : surface;
        // Sent, not from the platform: Qt offers it to the shortcuts first, as a typed key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
        QApplication::sendEvent(focus, &press);
        f.settle();
        EXPECT_EQ(f.quits, 1) << surface->windowTitle().toStdString();
    }
}

TEST(AppDelegate, ActivationWakeAndQuitReachTheStore) {
    ShellFixture f;
    f.delegate->becameActive();
    f.delegate->woke();
    f.delegate->terminate();
    EXPECT_EQ(f.lifecycle.calls,
              (std::vector<std::string>{"start", "recheck", "hurry", "quit 2.0"}));
}

// The quit path's wait runs the event loop, so the tray, a second start, the menu, a wake or a
// second quit may call in meanwhile: none of them acts.
TEST(AppDelegate, NothingActsWhileTheQuitPathWaits) {
    ShellFixture f;
    f.lifecycle.whileQuitting = [&] {
        f.leftClick();
        f.delegate->reopen();
        f.delegate->openSettings();
        f.delegate->state().setPinned(true);
        f.delegate->becameActive();
        f.delegate->woke();
        f.delegate->menu().actions().back()->trigger();
        f.delegate->terminate();
        f.settle();
    };
    f.delegate->terminate();
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_EQ(f.delegate->window(), nullptr);
    EXPECT_EQ(f.delegate->pinnedPanel(), nullptr);
    EXPECT_EQ(f.quits, 0);
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "quit 2.0"}));
}

// One keyboard carrying a software key mapping written by the store, as remapping switched on with
// an assigned key leaves it.
void mapOneKeyboard(ShellFixture& f) {
    SoftwareKeyboards& keyboards = *f.store.store->keyboards;
    keyboards.setEnabled(true);
    KeyboardArrangement arrangement;
    arrangement.keys.push_back({.slot = 1, .x = 1});
    arrangement.caps = {{1, InputAction::key(0, 0x04)}};
    keyboards.attach({DeviceCandidate{.id = 1, .source = "hid", .location = 20, .name = "board"},
                      "usb-1", arrangement, "Board"},
                     "hid.20");
    keyboards.assign(InputAction::key(0, 0x05), 1, "usb-1");
    f.settle();
}

// How often the keyboard's mapping was undone (an empty mapping written).
long mappingUndos(const ShellFixture& f) {
    return std::count_if(f.store.keyMapping.calls.begin(), f.store.keyMapping.calls.end(),
                         [](const testing::FakeKeyMapping::Call& call) {
                             return call.candidate == "board" && call.remaps.empty();
                         });
}

// A lost display takes the quit path's steps without the event loop: the devices' leaving is
// waited for on the spot, then the key mappings go. Each step once, whatever comes later, and
// the delegate acts on nothing else.
TEST(AppDelegate, ALostDisplayTakesTheQuitStepsWithoutTheEventLoopOnce) {
    ShellFixture f;
    mapOneKeyboard(f);
    ASSERT_TRUE(f.store.keyMapping.held.contains("board"));
    LogCapture capture;
    f.delegate->quitWithoutDisplay();
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "leave 2.0"}));
    EXPECT_EQ(mappingUndos(f), 1);
    EXPECT_FALSE(f.store.keyMapping.held.contains("board"));
    EXPECT_EQ(capture.messages("shell"),
              (std::vector<std::string>{"quitting without the display: leaving temporary modes",
                                        "quit: temporary modes left, key mappings removed"}));
    f.delegate->quitWithoutDisplay();
    f.delegate->terminate();
    f.leftClick();
    EXPECT_FALSE(f.delegate->isPopupShown());
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "leave 2.0"}));
    EXPECT_EQ(mappingUndos(f), 1);
}

// The quit path ran its steps: a display lost afterwards runs none again.
TEST(AppDelegate, AfterTheQuitPathALostDisplayRunsNoStepAgain) {
    ShellFixture f;
    mapOneKeyboard(f);
    f.delegate->terminate();
    EXPECT_EQ(mappingUndos(f), 1);
    f.delegate->quitWithoutDisplay();
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "quit 2.0"}));
    EXPECT_EQ(mappingUndos(f), 1);
}

// The display goes while the quit path waits for the devices: the devices are not asked again,
// the key mappings are undone at once (the process ends then), and once only.
TEST(AppDelegate, ADisplayLostWhileTheQuitPathWaitsUndoesTheMappingsOnce) {
    ShellFixture f;
    mapOneKeyboard(f);
    long undosWithinTheWait = -1;
    f.lifecycle.whileQuitting = [&] {
        f.delegate->quitWithoutDisplay();
        undosWithinTheWait = mappingUndos(f);
    };
    f.delegate->terminate();
    EXPECT_EQ(undosWithinTheWait, 1);
    EXPECT_EQ(mappingUndos(f), 1);
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "quit 2.0"}));
}

// The grant button of a setting locked for a missing permission asks for input monitoring (which
// logs the remedy), shows how to grant it and has the store check access again, so a device rule
// installed meanwhile lifts the lock.
TEST(AppDelegate, GrantingAccessAsksShowsTheHelpAndChecksAccessAgain) {
    ShellFixture f;
    const auto [node, device] = testing::plugged(
        *f.backend, testing::usbNode(0x1532, 0x100, 0, {0}, Bytes{0x05, 0x01, 0x09, 0x02}));
    f.backend->setFaults(node.name, {.openRefused = EACCES});
    auto link = testing::linkOf({});
    link.device.state.rate = RateState{*PollingRate::make({125, 500, 1000}, 1000), true};
    link.device.state.means = {{Stored::rate, Means::needs(SystemPermission::inputMonitoring)}};
    // Shown first, as above.
    f.leftClick();
    f.store.store->links.set({link});
    f.store.store->setSelection(link.device.id);
    f.settle();
    QPushButton* grant = nullptr;
    for (QWidget* child : f.delegate->popup().findChildren<QWidget*>())
        if (auto* lockable = dynamic_cast<Lockable*>(child); lockable && lockable->isVisible())
            if (lockable->grant()->isVisible()) grant = lockable->grant();
    ASSERT_NE(grant, nullptr);
    LogCapture capture;
    grant->click();
    grant->click();
    f.settle();
    EXPECT_EQ(f.lifecycle.calls, (std::vector<std::string>{"start", "recheck", "recheck"}));
    EXPECT_EQ(f.help, (std::vector<SystemSettings::Pane>{SystemSettings::Pane::inputMonitoring,
                                                         SystemSettings::Pane::inputMonitoring}));
    ASSERT_EQ(capture.lines().size(), 1u);  // the remedy, once
    EXPECT_NE(capture.lines()[0].message.find("udev rule"), std::string::npos);
    EXPECT_EQ(f.delegate->window(), nullptr);
}

// The permissions page checks again each time the application becomes active: access granted
// meanwhile turns its row into the granted label.
TEST(AppDelegate, ActivationChecksThePermissionsPageAgain) {
    ShellFixture f;
    const auto [node, device] = testing::plugged(
        *f.backend, testing::usbNode(0x1532, 0x100, 0, {0}, Bytes{0x05, 0x01, 0x09, 0x02}));
    f.backend->setFaults(node.name, {.openRefused = EACCES});
    f.delegate->open(MainSection::permissions);
    f.settle();
    auto* view = testing::childOfType<MainView>(*f.delegate->window());
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<PermissionsView*>(view->page());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->rowControls()[0].request, nullptr);
    f.backend->setFaults(node.name, {});
    f.settle();
    EXPECT_NE(page->rowControls()[0].request, nullptr);  // kept until the next activation
    f.delegate->becameActive();
    EXPECT_EQ(page->rowControls()[0].request, nullptr);
    EXPECT_NE(page->rowControls()[0].granted, nullptr);
}

TEST(AppDelegate, PopupPlaces) {
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        QRect tray;
        QPoint cursor;
        QPoint expected;
    };
    const std::vector<Case> cases{
        {QRect(600, 0, 24, 24), {}, {461, 24}},     // below, centred on the item
        {QRect(1260, 0, 20, 24), {}, {980, 24}},    // kept inside on the right
        {QRect(600, 776, 24, 24), {}, {461, 376}},  // bottom panel: above the item
        {QRect(), QPoint(100, 300), {0, 300}},      // no place known: at the cursor
        {QRect(), QPoint(700, 700), {550, 300}},    // ... above it near the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::popupPosition(QSize(300, 400), c.tray, c.cursor, screen), c.expected)
            << c.tray.x() << "," << c.tray.y();
}

}  // namespace
}  // namespace cobaltine
