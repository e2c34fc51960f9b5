#pragma once
// AppDelegate: the application's long-lived objects and the routing between its surfaces: the
// tray item with its menu, the popup under it, the pinned panel, the main window, the shared
// application state, the update checker, the stand-ins of the neighbours not built yet and the
// low-battery notifier.
//
// - A left click on the tray item brings a pinned panel front; else closes a shown popup; else
//   shows the popup below the item. A popup closes on any press outside it, and the tray's own
//   click arrives just after that press: a click within `closeGrace` of such a close counts as a
//   click on the shown popup and only closes it.
// - A right click is the tray host's: it opens the menu (settings, check for updates where the
//   program came in a package and so has an update feed, quit).
//   The menu's quit shortcut, Ctrl+Q, quits from the main window and the pinned panel as well.
// - Without a tray host, closing the main window quits: nothing else would show the application
//   or lead back into it.
// - The popup's panel is made when the popup first shows, and kept from then on.
// - The store is watched while any surface is visible, exposed and not minimized; that is
//   recomputed on every show, hide, expose, state change and close of a surface.
// - The pinned panel follows `AppState::isPinned` through the render pass; closing it unpins.
// - Quit (`terminate`, on the application's aboutToQuit) lets devices leave their temporary modes
//   and the queued writes reach the devices within 2 s, then removes the keyboards' software key
//   mappings (QuitSteps). The event loop runs during that wait; the delegate acts on nothing else
//   then (no click, window, wake or second quit). A lost display takes the same steps without the
//   event loop (`quitWithoutDisplay`), each step once across both.
// Everything runs on the GUI thread.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/Preferences.h"
#include "app/cards/CardEnvironment.h"
#include "app/kit/StatusIcon.h"
#include "app/panel/PanelSource.h"
#include "app/panel/PanelView.h"
#include "app/report/DeviceReport.h"
#include "app/report/DeviceReportStore.h"
#include "app/shell/BatteryNotifier.h"
#include "app/shell/NotificationCenter.h"
#include "app/shell/QuitSteps.h"
#include "app/shell/SoftwareRemapper.h"
#include "app/shell/StoreLifecycle.h"
#include "app/shell/SystemPermissions.h"
#include "app/shell/TrayItem.h"
#include "app/shell/Updates.h"
#include "app/state/AppState.h"
#include "app/view/RenderPass.h"
#include "app/window/MainView.h"
#include "device_hid/InputMonitoring.h"
#include "device_hid/linux/GrabbedPresses.h"
#include "runtime/Executor.h"
#include "store/DeviceStore.h"

class QMenu;
class QAction;

namespace cobaltine {

class PanelView;

class AppDelegate {
  public:
    struct Services {
        Executor& executor;
        Defaults& defaults;
        DeviceStore& store;
        StoreLifecycle& lifecycle;
        TrayItem& tray;
        Preferences& preferences;
        NotificationCenter& notifications;
        std::function<void()> quit;  // asks the application to quit
        // What the software remapper holds pointers with and asks the desktop of; without a
        // tap, remapping switched on stays blocked.
        std::shared_ptr<PointerTap> tap = nullptr;
        std::shared_ptr<DesktopActions> desktop = nullptr;
        // The presses of the pointer nodes the remapper holds, which identify mode hears too.
        std::shared_ptr<GrabbedPresses> grabbed = nullptr;
        // Whether this user may open the supported devices' HID nodes, over the backend the
        // sources use; none counts as granted.
        std::shared_ptr<const InputMonitoring> inputMonitoring = nullptr;
        // Shows how to grant a permission; empty: the application's help window.
        SystemSettings::ShowHelp showHelp = {};
        // The devices are emulated (the demo): identify mode and the report's recording can hear
        // no press of theirs.
        bool isEmulated = false;
    };

    static constexpr auto closeGrace = std::chrono::milliseconds(500);
    static constexpr double quitWait = 2.0;  // seconds
    static constexpr QSize minimumWindowSize{880, 540};

    explicit AppDelegate(Services services);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Sets up the popup, the tray item, the observers and the render pass, starts the notifier
    // and the store. Without a tray host the main window opens as on a reopen.
    void launch();

    void clicked(TrayItem::Click click);
    void openSettings();
    void checkForUpdates();
    // Shows the main window on the section, creating it when absent.
    void open(MainSection section);
    // A second start of the application: the main window on the section last set.
    void reopen();
    void pin(bool isPinned);
    void look();
    // The application became active: permissions are checked again, by the store and by a
    // permissions page on screen.
    void becameActive();
    // The computer woke.
    void woke();
    // The quit path; once only.
    void terminate();
    // The quit path's steps for a display that is gone (DisplayLoss): without the event loop,
    // only those the quit path has not begun. The delegate acts on nothing else from then on.
    void quitWithoutDisplay();

    [[nodiscard]] AppState& state() { return state_; }
    [[nodiscard]] Updates& updates() { return updates_; }
    [[nodiscard]] SoftwareRemapper& remapper() { return remapper_; }
    [[nodiscard]] QMenu& menu() { return *menu_; }
    [[nodiscard]] QWidget& popup() { return *popup_; }
    [[nodiscard]] bool isPopupShown() const { return popup_->isVisible(); }
    [[nodiscard]] QWidget* window() const { return window_.data(); }
    [[nodiscard]] QWidget* pinnedPanel() const { return pinnedPanel_.data(); }
    [[nodiscard]] BatteryNotifier& batteryNotifier();

    // Where a popup of `size` goes: centred below the tray item, above it when the item sits at
    // the bottom of the screen, at the cursor when the item's place is unknown; always inside
    // the screen.
    [[nodiscard]] static QPoint popupPosition(QSize size, QRect tray, QPoint cursor, QRect screen);
    // The most a pinned panel's content may be tall on a screen of `screen`: the window
    // manager's frame around it takes the rest.
    static constexpr int pinnedFrameAllowance = 40;

  private:
    class SurfaceEvents;

    void render();
    // Starts the render pass again, which renders at once and tracks a view made since.
    void renderAfresh();
    void showPopup();
    void closePopup();
    // Places the open popup at the tray item again for its present size.
    void placePopup();
    // Keeps the surface's panel inside the screen's available height, and the surface inside
    // the screen.
    void fitToScreen(QWidget& surface);
    void watch(QWidget& surface);
    // A surface event arrived; true when it is to be stopped.
    bool surfaceEvent(QObject* object, QEvent* event);
    void willClose(QWidget* surface);
    // The views of the surfaces, where the symbols are drawn: the first one made checks Qt Svg's
    // plugins (SvgPluginCheck), which an application that only sits in the tray never loads.
    [[nodiscard]] QWidget* panelView();
    [[nodiscard]] QWidget* mainView();
    [[nodiscard]] QWidget* aboutView();
    // Makes the input editing model of the selected device, over the store.
    [[nodiscard]] MakeInputsModel inputsModels();
    // What the panel and the main window read and where their actions go.
    [[nodiscard]] PanelSource source();
    [[nodiscard]] CardEnvironment cardEnvironment();
    // How the permissions are checked and asked for: by the permissions page and the locks.
    [[nodiscard]] SystemPermissions permissions();
    [[nodiscard]] PanelView::CardBuilder cards();
    // The lighting effect shown per zone id: the selected device's, none for another.
    [[nodiscard]] std::function<std::map<int, LightEffect>(const std::string&)> lightingEffects();
    // Runs on the next turn while the delegate exists.
    void later(std::function<void()> step);
    // Asks the application to quit, which then takes the quit path; nothing once it has begun.
    void requestQuit();

    Services services_;
    std::unique_ptr<SurfaceEvents> events_;
    AppState state_;
    Updates updates_;
    DeviceReportStore reportStore_;
    DeviceReport report_;
    SoftwareRemapper remapper_;
    QuitSteps quitSteps_;
    std::unique_ptr<BatteryNotifier> batteryNotifier_;
    std::unique_ptr<QMenu> menu_;
    QAction* settingsAction_ = nullptr;
    QAction* updatesAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    std::unique_ptr<QWidget> popup_;
    QPointer<QWidget> window_;
    QPointer<QWidget> pinnedPanel_;
    // The panel views of the popup and of the pinned panel, rendered in every pass.
    std::vector<QPointer<PanelView>> panels_;
    // The main window's view while the window exists, rendered in every pass.
    QPointer<MainView> mainView_;
    StatusIcon statusIcon_;
    std::unique_ptr<RenderPass> render_;
    // The popup was shown at least once, so it has a place the pinned panel can take.
    bool popupWasPlaced_ = false;
    // Where the cursor was when the popup opened: its place when the tray item's is unknown.
    QPoint popupCursor_;
    // The press the popup got last was outside it, so that press closes it.
    bool popupPressedOutside_ = false;
    std::optional<MonotonicClock::TimePoint> popupDismissedAt_;
    bool isEnding_ = false;
    // The quit path has begun.
    bool isQuitting_ = false;
    std::shared_ptr<AppDelegate*> self_ = std::make_shared<AppDelegate*>(this);
    // Ends the update checks and downloads the general page started.
    std::stop_source tasks_;
};

}  // namespace cobaltine
