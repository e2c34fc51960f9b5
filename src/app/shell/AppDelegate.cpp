#include "app/shell/AppDelegate.h"

#include "app/editor/InputMapView.h"

#include "app/cards/CardEnvironment.h"
#include "app/panel/PanelCards.h"
#include "app/panel/PanelSource.h"
#include "app/panel/PanelView.h"
#include "app/report/ReportOffer.h"
#include "app/report/SystemReport.h"
#include "app/shell/SvgPluginCheck.h"
#include "app/shell/SystemUpdates.h"
#include "app/window/AboutView.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/inputs/ButtonIdentifyListener.h"
#include "app/inputs/DeviceInputsStore.h"
#include "app/inputs/InputsModel.h"
#include "app/localization/AppLocalizer.h"
#include "app/localization/Tr.h"
#include "app/window/PermissionsView.h"
#include "drivers/Drivers.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& shellLog() {
    static const Log log("shell");
    return log;
}

QRect screenArea(const QPoint& near) {
    QScreen* screen = QGuiApplication::screenAt(near);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The panel a surface holds, null before it is made.
PanelView* panelIn(QWidget& surface) {
    QLayout* layout = surface.layout();
    if (layout == nullptr || layout->count() == 0) return nullptr;
    return dynamic_cast<PanelView*>(layout->itemAt(0)->widget());
}

void centre(QWidget& widget) {
    const QRect area = screenArea(QCursor::pos());
    widget.move(area.center() - QPoint(widget.width() / 2, widget.height() / 2));
}

}  // namespace

// Escape while a list of one of the popup's dropdowns is open closes that list only: the popup
// stays. Left to Qt, the popup closed along with the list.
class PopupDropdownEscape final : public QObject {
  public:
    explicit PopupDropdownEscape(QWidget& popup) : QObject(&popup), popup_(popup) {}

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) return false;
        QWidget* list = QApplication::activePopupWidget();
        if (list == nullptr || list == &popup_) return false;
        auto* dropdown = qobject_cast<QComboBox*>(list->parentWidget());
        if (dropdown == nullptr || dropdown->window() != &popup_) return false;
        event->accept();
        if (type == QEvent::KeyPress) dropdown->hidePopup();
        return true;
    }

  private:
    QWidget& popup_;
};

// Hands every event of the watched surfaces to the delegate.
class AppDelegate::SurfaceEvents final : public QObject {
  public:
    explicit SurfaceEvents(AppDelegate& delegate) : delegate_(delegate) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        return delegate_.surfaceEvent(object, event);
    }

  private:
    AppDelegate& delegate_;
};

AppDelegate::AppDelegate(Services services)
    : services_(std::move(services)),
      events_(std::make_unique<SurfaceEvents>(*this)),
      state_(services_.defaults),
      updates_(systemUpdates(services_.executor, services_.defaults)),
      reportStore_(services_.store),
      report_(systemReport(services_.executor, services_.defaults, services_.grabbed,
                           services_.isEmulated)),
      remapper_(services_.store.keyboards, {.executor = services_.executor,
                                            .defaults = services_.defaults,
                                            .tap = services_.tap,
                                            .desktop = services_.desktop}),
      quitSteps_(services_.lifecycle, services_.store.keyboards, quitWait),
      menu_(std::make_unique<QMenu>()),
      popup_(std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint)),
      statusIcon_(
          {.image = [this](const QIcon& image) { services_.tray.setImage(image); },
           .toolTip = [this](const TrayToolTip& toolTip) { services_.tray.setToolTip(toolTip); }}) {
    settingsAction_ = menu_->addAction(QString(), [this] { openSettings(); });
    settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    updatesAction_ = menu_->addAction(QString(), [this] { checkForUpdates(); });
    // A program built outside a package has no feed to check: its updates come with the
    // packages, as its general page says.
    updatesAction_->setVisible(updates_.isPackaged());
    quitAction_ = menu_->addAction(QString(), [this] { requestQuit(); });
    // The menu's shortcut, which the main window and the pinned panel take too.
    quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

AppDelegate::~AppDelegate() {
    isEnding_ = true;
    tasks_.request_stop();
    *self_ = nullptr;
    render_.reset();
    delete window_.data();
    delete pinnedPanel_.data();
    popup_.reset();
}

void AppDelegate::renderAfresh() {
    // A fresh pass, so that a new view's reads are tracked from now on.
    if (render_) render_ = std::make_unique<RenderPass>(services_.executor, [this] { render(); });
}

void AppDelegate::later(std::function<void()> step) {
    std::weak_ptr<AppDelegate*> weak = self_;
    services_.executor.post([weak, step = std::move(step)] {
        if (auto self = weak.lock(); self && *self) step();
    });
}

void AppDelegate::launch() {
    auto* layout = new QVBoxLayout(popup_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Exactly as tall as the panel: the popup shrinks with it as well as grows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    watch(*popup_);
    // Goes with the popup.
    qApp->installEventFilter(new PopupDropdownEscape(*popup_));

    services_.tray.setMenu(menu_.get());
    services_.tray.onClick([this](TrayItem::Click click) { clicked(click); });

    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, events_.get(),
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) becameActive();
                     });

    render_ = std::make_unique<RenderPass>(services_.executor, [this] { render(); });
    services_.tray.show();
    batteryNotifier().start();
    services_.store.onTick = [this] { return updates_.tick(); };
    services_.lifecycle.start();
    // With no tray to click, the application would have no way in: it opens its window.
    if (!services_.tray.isAvailable()) {
        shellLog().notice("no tray host; opening the main window");
        reopen();
    }
}

void AppDelegate::render() {
    pin(state_.isPinned());
    // The preferences apply the appearance themselves; reading it here renders the surfaces
    // again in the new scheme. The tray icon follows the desktop's scheme instead, as the panel
    // it sits on does.
    (void)services_.preferences.appearance();
    settingsAction_->setText(tr("settings.title"));
    updatesAction_->setText(tr("updates.check"));
    quitAction_->setText(tr("menu.quit"));

    std::vector<std::optional<BatteryStatus>> batteries;
    std::vector<QString> names;  // of the devices with a reading, for the tooltip's lines
    for (const auto& device : services_.store.devices()) {
        batteries.push_back(device.battery);
        if (device.battery) names.push_back(QString::fromStdString(device.name));
    }
    // Each panel (the popup's and the pinned one) reads the store inside this pass.
    std::erase_if(panels_, [](const QPointer<PanelView>& panel) { return panel.isNull(); });
    for (const QPointer<PanelView>& panel : panels_)
        panel->render();
    if (mainView_) mainView_->render();

    const Icon icon = Icon::of(batteries, services_.preferences.showsPercent(),
                               services_.tray.panelScheme() == ColorScheme::dark,
                               [](int percent) { return tr("unit.percent", percent); });
    statusIcon_.update(icon,
                       TrayToolTip::of(icon, names, [](const QString& name, const QString& text) {
                           return tr("tray.battery", name, text);
                       }));
}

BatteryNotifier& AppDelegate::batteryNotifier() {
    if (!batteryNotifier_)
        batteryNotifier_ = std::make_unique<BatteryNotifier>(
            services_.store, services_.preferences, services_.notifications, services_.executor);
    return *batteryNotifier_;
}

void AppDelegate::clicked(TrayItem::Click click) {
    if (isQuitting_) return;
    // The tray host opens the menu of a right click itself, whatever is on screen.
    if (click == TrayItem::Click::right) return;
    if (pinnedPanel_) {
        pinnedPanel_->show();
        pinnedPanel_->raise();
        return;
    }
    if (popup_->isVisible()) {
        closePopup();
        return;
    }
    // The press that closed the popup a moment ago was this click's own press.
    if (popupDismissedAt_ && services_.executor.clock().now() - *popupDismissedAt_ < closeGrace) {
        popupDismissedAt_.reset();
        return;
    }
    showPopup();
    look();
}

QPoint AppDelegate::popupPosition(QSize size, QRect tray, QPoint cursor, QRect screen) {
    QPoint at;
    if (tray.isValid()) {
        at = QPoint(tray.center().x() - size.width() / 2, tray.bottom() + 1);
        if (at.y() + size.height() > screen.bottom() + 1) at.setY(tray.top() - size.height());
    } else {
        at = QPoint(cursor.x() - size.width() / 2, cursor.y());
        if (at.y() + size.height() > screen.bottom() + 1) at.setY(cursor.y() - size.height());
    }
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void AppDelegate::showPopup() {
    // The panel is made on the first show: an application that only sits in the tray builds,
    // renders and keeps none of it.
    if (popup_->layout()->count() == 0) {
        popup_->layout()->addWidget(panelView());
        renderAfresh();
    }
    popupCursor_ = QCursor::pos();
    fitToScreen(*popup_);
    popup_->adjustSize();
    placePopup();
    popupWasPlaced_ = true;
    popupDismissedAt_.reset();
    popup_->show();
    popup_->activateWindow();
}

void AppDelegate::placePopup() {
    const QRect tray = services_.tray.geometry();
    const QRect screen = screenArea(tray.isValid() ? tray.center() : popupCursor_);
    popup_->move(popupPosition(popup_->size(), tray, popupCursor_, screen));
}

void AppDelegate::fitToScreen(QWidget& surface) {
    PanelView* panel = panelIn(surface);
    if (&surface == popup_.get()) {
        const QRect tray = services_.tray.geometry();
        const QRect screen = screenArea(tray.isValid() ? tray.center() : popupCursor_);
        if (panel) panel->setHeightLimit(screen.height());
        return;
    }
    const QRect screen = screenArea(surface.geometry().center());
    if (panel) panel->setHeightLimit(std::max(0, screen.height() - pinnedFrameAllowance));
    // A pinned panel that grew past the screen's bottom moves up.
    const QRect frame = surface.frameGeometry();
    if (surface.isVisible() && frame.bottom() > screen.bottom())
        surface.move(surface.x(),
                     std::max(screen.top(), surface.y() - (frame.bottom() - screen.bottom())));
}

void AppDelegate::closePopup() {
    if (popup_->isVisible()) popup_->hide();
}

void AppDelegate::openSettings() {
    open(MainSection::general);
}

void AppDelegate::checkForUpdates() {
    open(MainSection::general);
    // A program built outside a package checks nothing; its page says where updates come from.
    if (updates_.isPackaged()) updates_.setConfirming(true);
}

void AppDelegate::open(MainSection section) {
    if (isQuitting_) return;
    state_.setSection(section);
    closePopup();
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Cobaltine"));
        window->setMinimumSize(minimumWindowSize);
        window->resize(minimumWindowSize);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mainView());
        window->addAction(quitAction_);
        centre(*window);
        watch(*window);
        window_ = window;
        window->show();
        renderAfresh();
    }
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
    look();
}

void AppDelegate::reopen() {
    open(state_.section().value_or(MainSection::device(DeviceSection::inputs)));
}

void AppDelegate::pin(bool isPinned) {
    if (pinnedPanel_) {
        if (!isPinned) pinnedPanel_->close();
        return;
    }
    if (!isPinned || isQuitting_) return;
    std::optional<QPoint> topLeft;
    if (popupWasPlaced_) topLeft = popup_->pos();
    closePopup();
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel->setWindowTitle(QStringLiteral("Cobaltine"));
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(panelView());
    panel->addAction(quitAction_);
    if (topLeft) panel->move(*topLeft);
    fitToScreen(*panel);
    panel->adjustSize();
    if (!topLeft) centre(*panel);
    watch(*panel);
    pinnedPanel_ = panel;
    panel->show();
    panel->raise();
    look();
}

CardEnvironment AppDelegate::cardEnvironment() {
    DeviceStore& store = services_.store;
    return CardEnvironment{
        .translate = {},
        .kitText = [](std::string_view key) { return tr(key); },
        // Access is granted by the shipped device rule; the help says how, and access is checked
        // again at once, so a rule installed meanwhile lifts the locks.
        .requestPermission =
            [this](SystemPermission permission) { permissions().request(permission); },
        .perform = [&store](const StoreAction& action) { perform(store, action); },
    };
}

SystemPermissions AppDelegate::permissions() {
    DeviceStore& store = services_.store;
    StoreLifecycle& lifecycle = services_.lifecycle;
    const auto monitoring = services_.inputMonitoring;
    SystemPermissions permissions{
        .isInputMonitoringGranted = {},
        .isAccessibilityGranted = [this] { return remapper_.hasAccess(); },
        .bluetoothAccess = [&store] { return store.bluetoothAccess(); },
        .requestInputMonitoring = {},
        .requestBluetoothAccess = [&store] { store.requestBluetooth(); },
        .recheckAccess = [&lifecycle] { lifecycle.recheckPermissions(); },
        .showHelp = services_.showHelp,
    };
    if (monitoring) {
        permissions.isInputMonitoringGranted = [monitoring] { return monitoring->isGranted(); };
        permissions.requestInputMonitoring = [monitoring] { monitoring->request(); };
    }
    return permissions;
}

std::function<std::map<int, LightEffect>(const std::string&)> AppDelegate::lightingEffects() {
    DeviceStore& store = services_.store;
    return [&store](const std::string& id) {
        const auto selected = store.selected();
        return selected && selected->id == id ? store.lighting() : std::map<int, LightEffect>{};
    };
}

PanelView::CardBuilder AppDelegate::cards() {
    return panelCards(cardEnvironment(), lightingEffects());
}

PanelSource AppDelegate::source() {
    return panelSource(
        services_.store, [this] { return remapper_.isEnabled(); },
        // The panel names the version while a newer release is available.
        [this]() -> std::optional<std::string> {
            const auto& status = updates_.status();
            if (status.state != Updates::Status::State::available) return std::nullopt;
            return status.version;
        },
        [this](const MainSection& section) { open(section); });
}

QWidget* AppDelegate::panelView() {
    SvgPluginCheck::run();
    auto* view = new PanelView(source(), state_, cards());
    view->setOffer(new ReportOffer(reportStore_, report_, [this] { open(MainSection::about); }));
    panels_.emplace_back(view);
    view->render();
    return view;
}

MakeInputsModel AppDelegate::inputsModels() {
    DeviceStore& store = services_.store;
    Executor& executor = services_.executor;
    StartIdentifyListener startListener =
        ButtonIdentifyListener::starter(executor, [grabbed = services_.grabbed] {
            return ButtonListener::Environment{.tree = SysfsTree("/sys"), .grabbed = grabbed};
        });
    return [&store, &executor, startListener = std::move(startListener),
            isEmulated = services_.isEmulated](std::uint64_t id, const InputLayout& layout) {
        return InputsModel::make(id, layout,
                                 {.store = std::make_shared<DeviceInputsStore>(store, executor),
                                  .localizer = appLocalizer(),
                                  .startListener = startListener,
                                  .isEmulated = isEmulated});
    };
}

QWidget* AppDelegate::aboutView() {
    DeviceStore& store = services_.store;
    return new AboutView({.store = reportStore_,
                          .report = report_,
                          .discovery = {.canRediscover = [&store] { return store.canRediscover(); },
                                        .isBusy = [&store] { return store.isBusy(); },
                                        .rediscover = [&store] { store.rediscover(); }}});
}

QWidget* AppDelegate::mainView() {
    SvgPluginCheck::run();
    MainPages pages{
        .environment = cardEnvironment(),
        .effects = lightingEffects(),
        .application = {.permissions = permissions(),
                        .remapper = &remapper_,
                        .preferences = &services_.preferences,
                        .updates = &updates_,
                        .executor = &services_.executor,
                        .token = tasks_.get_token(),
                        .protocols = DriverCatalog::protocolsOf(drivers()),
                        .about = [this] { return aboutView(); }},
        .makeInputs = inputsModels(),
        // The input map page; without a model the inputs section shows its card page.
        .inputsEditor =
            [environment =
                 InputMapEnvironment::ofStore(services_.store, services_.executor, remapper_)](
                const std::shared_ptr<InputsModel>& model, const InputLayout& layout) -> QWidget* {
            return new InputMapView(environment, model, layout);
        },
    };
    auto* view = new MainView(source(), state_, std::move(pages));
    mainView_ = view;
    return view;
}

void AppDelegate::look() {
    if (isEnding_) return;
    bool isWatched = false;
    for (QWidget* surface : {window_.data(), pinnedPanel_.data(), popup_.get()}) {
        if (!surface || !surface->isVisible()) continue;
        const QWindow* handle = surface->windowHandle();
        if (handle && handle->isExposed() && !(surface->windowState() & Qt::WindowMinimized))
            isWatched = true;
    }
    // Through the store's setter, whose reaction starts and stops its 5 s watcher.
    services_.store.setWatched(isWatched);
}

void AppDelegate::watch(QWidget& surface) {
    surface.installEventFilter(events_.get());
    surface.winId();  // makes the window handle, which hears of exposure
    if (QWindow* handle = surface.windowHandle()) handle->installEventFilter(events_.get());
}

bool AppDelegate::surfaceEvent(QObject* object, QEvent* event) {
    if (isEnding_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A popup gets every press while it is open, and closes on one outside it.
            if (object == popup_.get()) {
                const auto* press = static_cast<QMouseEvent*>(event);
                if (!popup_->rect().contains(press->position().toPoint()))
                    popupPressedOutside_ = true;
            }
            break;
        case QEvent::Hide:
            if (object == popup_.get()) {
                if (popupPressedOutside_) popupDismissedAt_ = services_.executor.clock().now();
                popupPressedOutside_ = false;
            }
            later([this] { look(); });
            break;
        case QEvent::Show:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            later([this] { look(); });
            break;
        case QEvent::Resize:
            // A panel that grew or shrank stays at the tray item and inside the screen.
            if (object == popup_.get() && popup_->isVisible()) placePopup();
            if (object == pinnedPanel_.data()) fitToScreen(*pinnedPanel_);
            break;
        case QEvent::Close:
            if (auto* widget = qobject_cast<QWidget*>(object)) willClose(widget);
            break;
        default:
            break;
    }
    return false;
}

void AppDelegate::willClose(QWidget* surface) {
    later([this] { look(); });
    if (surface == pinnedPanel_.data()) {
        pinnedPanel_ = nullptr;
        surface->deleteLater();
        state_.setPinned(false);
    }
    if (surface == window_.data()) {
        // Closing the window ends the search for a pressed button.
        if (const auto& inputs = state_.inputs()) inputs->setIdentifying(false);
        window_ = nullptr;
        surface->deleteLater();
        // Without a tray host nothing would show that the application still runs, nor lead back
        // into it; without a session bus a second start would even be refused. So it quits.
        if (!services_.tray.isAvailable()) later([this] { requestQuit(); });
    }
}

void AppDelegate::requestQuit() {
    if (services_.quit && !isQuitting_) services_.quit();
}

void AppDelegate::becameActive() {
    if (isQuitting_) return;
    services_.lifecycle.recheckPermissions();
    if (auto* page = mainView_ ? dynamic_cast<PermissionsView*>(mainView_->page()) : nullptr)
        page->recheck();
    // Access granted meanwhile takes effect on return to the software page.
    if (mainView_ && mainView_->isVisible() && mainView_->pageSection() == MainSection::software)
        remapper_.recheck();
}

void AppDelegate::woke() {
    if (isQuitting_) return;
    services_.lifecycle.hurry();
}

void AppDelegate::terminate() {
    // The wait below runs the event loop: a second quit (the menu, another signal) or any other
    // request arriving meanwhile finds the delegate quitting and does nothing.
    if (isQuitting_) return;
    isQuitting_ = true;
    quitSteps_.run(QuitSteps::Wait::eventLoop);
}

void AppDelegate::quitWithoutDisplay() {
    isQuitting_ = true;
    quitSteps_.run(QuitSteps::Wait::blocking);
}

}  // namespace cobaltine
