// The application's entry point: one instance per session, the tray item and its surfaces, the
// device store on the GUI thread's executor, and SIGTERM, SIGINT and SIGHUP through the ordinary
// quit path.
//
//   cobaltine                the devices of this computer
//   cobaltine --demo[=SET]   simulated devices instead (see DemoSources); SET is default or all
//   cobaltine --help | --version   the usage or the version line, with no display needed
#include <QApplication>
#include <QDBusConnection>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AutostartEntry.h"
#include "app/Preferences.h"
#include "app/inputs/RunKeymap.h"
#include "app/localization/Language.h"
#include "app/localization/QtTranslations.h"
#include "app/platform/HeapPolicy.h"
#include "app/platform/QtExecutor.h"
#include "app/platform/SystemDesktopActions.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppearanceSwitch.h"
#include "app/shell/CommandLine.h"
#include "app/shell/DemoSources.h"
#include "app/shell/DesktopNotifications.h"
#include "app/shell/DeviceStoreLifecycle.h"
#include "app/shell/DisplayCheck.h"
#include "app/shell/DisplayLoss.h"
#include "app/shell/IdleReport.h"
#include "app/shell/RunningVersion.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/SleepWatch.h"
#include "app/shell/SystemTrayItem.h"
#include "app/shell/TerminationSignal.h"
#include "app/view/RenderPass.h"
#include "device_hid/DeviceSources.h"
#include "device_hid/InputMonitoring.h"
#include "device_hid/linux/BluezCentral.h"
#include "device_hid/linux/BluezConnection.h"
#include "device_hid/linux/EvdevKeyMapping.h"
#include "device_hid/linux/EvdevPointerTap.h"
#include "device_hid/linux/LinuxClassicPlatform.h"
#include "device_hid/linux/LinuxHidBackend.h"
#include "drivers/Drivers.h"
#include "peripherals/files/ConfirmationFiles.h"
#include "peripherals/files/FindingFiles.h"
#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/UserFiles.h"
#include "store/DeviceStore.h"

namespace {

// The demo's keyboards are emulated: no keymap of a real keyboard, which may share their ids, is
// touched.
class NoKeyMapping final : public cobaltine::SystemKeyMapping {
  public:
    Answer apply(const std::vector<cobaltine::KeyRemap>&,
                 const cobaltine::DeviceCandidate&) override {
        return Answer::refused;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace cobaltine;
    HeapPolicy::apply();
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto commandLine = CommandLine::parse(arguments);
    if (!commandLine) {
        std::fputs(commandLine.error().c_str(), stderr);
        return 2;
    }
    switch (commandLine->request) {
        case CommandLine::Request::help:
            std::fputs(CommandLine::usage().c_str(), stdout);
            return 0;
        case CommandLine::Request::version:
            std::fputs(CommandLine::versionLine(RunningVersion::current()).c_str(), stdout);
            return 0;
        case CommandLine::Request::run:
            break;
    }
    const std::optional<DemoSet> demoSet = commandLine->demo;
    const bool isDemo = demoSet.has_value();
    // The interface language, which the message below is written in as well.
    Defaults defaults(Defaults::directory());
    Language language(defaults);
    Language::setShared(&language);
    // Qt aborts when it cannot reach its platform; say instead how to run without a display.
    if (!DisplayCheck::canOpen(DisplayCheck::processEnvironment(), arguments)) {
        // The program as it was started, and the demo argument as it was given.
        std::vector<std::string> command{argc > 0 ? argv[0] : "cobaltine"};
        const auto demo = std::find_if(arguments.rbegin(), arguments.rend(), [](const auto& a) {
            return a == "--demo" || a.starts_with("--demo=");
        });
        if (isDemo && demo != arguments.rend()) command.push_back(*demo);
        std::fputs(DisplayCheck::message(command).c_str(), stderr);
        return 1;
    }
    // A write to a socket whose far end went (the X server or the compositor ended, a bus gone)
    // fails with EPIPE instead of killing the process: the display's connection then reports
    // itself broken and the program ends through DisplayLoss, with its quit steps and the demo
    // folder removed, not by SIGPIPE in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Cobaltine");
    QApplication::setOrganizationDomain("cobaltine.org");
    QApplication::setDesktopFileName("org.cobaltine.Cobaltine");
    // The application lives in the tray: closing its last window does not end it. Without a tray
    // host the delegate quits as the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Key caps are named after the user's keyboard layout, read once on first need: the X
    // server's keyboard on X11, else the system's keyboard settings.
    xcb_connection_t* x11 = nullptr;
    if (auto* native = application.nativeInterface<QNativeInterface::QX11Application>())
        x11 = native->connection();
    RunKeymap::setSharedSource(RunKeymap::systemSource(x11));

    AppDelegate* running = nullptr;
    SingleInstance instance(QDBusConnection::sessionBus(), SingleInstance::defaultLockFolder(),
                            [&running] {
                                qInfo("Cobaltine: reopened by a second start");
                                if (running) running->reopen();
                            });
    switch (instance.outcome()) {
        case SingleInstance::Outcome::first:
            break;
        case SingleInstance::Outcome::reopened:
            return 0;
        case SingleInstance::Outcome::locked:
        case SingleInstance::Outcome::failed:
            std::fprintf(stderr, "%s\n", instance.message().c_str());
            return 1;
    }
    // Before the demo makes its folder, so a SIGTERM, SIGINT or SIGHUP from here on takes the quit
    // path that removes it; the handlers stay to the end, so a second signal cannot cut the
    // removal short.
    TerminationSignal termination([] { QCoreApplication::quit(); });
    std::unique_ptr<DemoSources> demo;
    if (isDemo) {
        auto made = DemoSources::make(DemoSources::temporaryRoot(), *demoSet);
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().c_str());
            return 1;
        }
        demo = std::move(*made);
        // Should anything call exit() from inside the event loop, which skips the end of main
        // below, the folder goes then as well.
        static DemoSources* leftBehind = nullptr;
        leftBehind = demo.get();
        std::atexit([] {
            if (leftBehind) leftBehind->removeFolder();
        });
    }
    // A lost display connection ends the program as the end of main does, before Qt's exit()
    // would run the static destructors beneath the device workers (or its _exit() would leave the
    // folder behind); the quit steps run first once the delegate is there.
    DisplayLoss displayLoss([&demo] {
        if (demo) demo->removeFolder();
    });
    QtExecutor executor;
    // Qt's own dialogs (the file dialog, the standard buttons) follow the interface language.
    QtTranslations qtTexts;
    RenderPass qtLanguage(executor, [&language, &qtTexts] { qtTexts.use(language.shownCode()); });
    AppearanceSwitch appearance;
    Preferences preferences(defaults,
                            AutostartEntry(QCoreApplication::applicationFilePath().toStdString()),
                            [&appearance](Preferences::Appearance a) { appearance.apply(a); });

    EvdevKeyMapping systemKeyMapping(SysfsTree("/sys"));
    NoKeyMapping demoKeyMapping;
    SystemKeyMapping& keyMapping =
        isDemo ? static_cast<SystemKeyMapping&>(demoKeyMapping) : systemKeyMapping;
    const std::vector<DriverCatalog>& catalogs = drivers();
    // The user's running BlueZ on the system bus, one connection for the Bluetooth LE central
    // and classic Bluetooth; the bus is opened when a source first needs it. The demo's devices
    // bring their own simulated central and classic platform.
    const auto bluez =
        isDemo ? nullptr : BluezConnection::make(BluezConnection::systemBusAddress());
    const auto central = isDemo ? nullptr : BluezCentral::make(bluez);
    const auto classic = isDemo ? nullptr : LinuxClassicPlatform::make(bluez);
    // The HID backend the sources use, which input monitoring asks too: the demo's simulated one
    // (the demo lives as long as the run), else the system's.
    const std::shared_ptr<HidBackend> backend =
        demo ? std::shared_ptr<HidBackend>(std::shared_ptr<void>(), &demo->backend())
             : std::make_shared<LinuxHidBackend>();
    DeviceStore store(DeviceStore::Services{
        executor, defaults, std::make_shared<FindingFiles>(UserFiles::directory()),
        [&demo, &catalogs, central, classic,
         backend]() -> std::vector<std::shared_ptr<DeviceSource>> {
            if (demo) return demo->sources(catalogs);
            return deviceSources(catalogs, std::make_shared<OriginalFiles>(UserFiles::directory()),
                                 std::make_shared<ConfirmationFiles>(UserFiles::directory()),
                                 backend, central, classic);
        },
        keyMapping});
    DeviceStoreLifecycle lifecycle(executor, store);
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    SystemTrayItem tray(QDBusConnection::sessionBus(), appearance.desktopPalette());

    // The software remapper's tap; the demo's simulated devices have no input event nodes, so
    // with --demo it holds none of the computer's own.
    const auto grabbedPresses = std::make_shared<GrabbedPresses>();
    EvdevPointerTap::Environment tapEnvironment{.grabbed = grabbedPresses};
    if (isDemo) tapEnvironment.admits = [](const std::string&) { return false; };
    AppDelegate::Services services{
        executor, defaults, store, lifecycle, tray, preferences, notifications,
        [] { QCoreApplication::quit(); },
        std::make_shared<EvdevPointerTap>(executor, std::move(tapEnvironment)),
        std::make_shared<SystemDesktopActions>(x11), grabbedPresses,
        std::make_shared<const InputMonitoring>(InputMonitoring::ofCatalogs(catalogs, backend))};
    // Every device of the demo is emulated: no press of theirs reaches an input node.
    services.isEmulated = isDemo;
    AppDelegate delegate(std::move(services));
    running = &delegate;
    SleepWatch wake(QDBusConnection::systemBus(), [&delegate] { delegate.woke(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate.terminate(); });
    // A lost display takes the quit path's steps, without the display or the event loop.
    displayLoss.setSteps(
        executor, [&delegate] { delegate.quitWithoutDisplay(); }, AppDelegate::quitWait);
    delegate.launch();
    // Only for the idle benchmark (COBALTINE_IDLE_REPORT set): the panel pinned and the window
    // open, unless it measures with nothing shown.
    const auto idleReport = IdleReport::start([&delegate] {
        delegate.state().setPinned(true);
        delegate.reopen();
        return delegate.window();
    });
    qInfo("Cobaltine: started%s", isDemo ? " with simulated devices" : "");
    const int status = QApplication::exec();
    running = nullptr;
    // The quit path has taken the steps; the event loop that a lost display would hand them to
    // runs no more.
    displayLoss.clearSteps();
    // Every way of quitting (the menu, a signal, the session's end) comes back here; the demo's
    // folder goes now, since the destructors that would remove it do not run.
    if (demo) demo->removeFolder();
    // The quit path has run and every setting is saved as it changes. A device worker still in a
    // device call is never joined, and running the static destructors beneath it would pull its
    // tables away mid-call, so the process ends here without them; the kernel and the bus
    // release the instance lock and name.
    std::fflush(nullptr);
    std::quick_exit(status);
}
