// The program itself, started as a user would: each run has private configuration, data and
// runtime folders and a private session bus, so it never touches the user's files, bus or lock.
#include <signal.h>
#include <string.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/localization/StringTable.h"
#include "app/localization/TranslationTables.h"
#include "app/shell/CommandLine.h"
#include "app/shell/DisplayCheck.h"
#include "app/shell/RunningVersion.h"
#include "app/shell/ShellQuoting.h"
#include "app/shell/TerminationSignal.h"
#include "store/Defaults.h"
#include "tests/app/shell/PrivateBus.h"
#include "tests/app/shell/VirtualDisplay.h"
#include "tests/app/shell/X11Window.h"

namespace cobaltine {
namespace {

QString programPath() {
    return QCoreApplication::applicationDirPath() + "/../../src/app/cobaltine";
}

// The stand-in tray host: it owns the tray watcher's name on the bus it is given and prints a line
// for each tray item that registers.
QString trayHostPath() {
    return QCoreApplication::applicationDirPath() + "/../../bench/bench_tray_watcher";
}

struct ProgramSession {
    QTemporaryDir home;
    std::unique_ptr<testing::PrivateBus> bus;

    explicit ProgramSession(bool hasBus) {
        for (const char* folder : {"config", "data", "runtime", "cache", "tmp"})
            QDir(home.path()).mkpath(folder);
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        if (hasBus) bus = std::make_unique<testing::PrivateBus>();
    }

    std::unique_ptr<QProcess> start(QStringList arguments, bool hasRuntimeFolder = true) {
        return start(std::move(arguments), environment(hasRuntimeFolder));
    }

    std::unique_ptr<QProcess> start(QStringList arguments, const QProcessEnvironment& environment) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // As from a terminal: the signals that end the program act, whatever this process
        // ignores or blocks.
        process->setChildProcessModifier([] {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            sigset_t ending;
            sigemptyset(&ending);
            for (const int number : TerminationSignal::endingSignals) {
                ::sigaction(number, &byDefault, nullptr);
                sigaddset(&ending, number);
            }
            ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        });
        process->start(programPath(), arguments);
        return process;
    }

    [[nodiscard]] QProcessEnvironment environment(bool hasRuntimeFolder = true) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        // Caches (fonts, say) and anything else a library keeps under the home folder.
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("HOME", home.path());
        // The demo's folder, and any other temporary file.
        environment.insert("TMPDIR", home.filePath("tmp"));
        if (hasRuntimeFolder)
            environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        else
            environment.remove("XDG_RUNTIME_DIR");
        const QString address = bus ? bus->address() : "unix:path=" + home.filePath("no-bus");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        return environment;
    }

    // What the temporary folder holds.
    [[nodiscard]] QStringList temporaryFiles() const {
        return QDir(home.filePath("tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
};

// The stand-in tray host on the session's bus, and what it printed so far.
struct TrayHost {
    QProcess process;
    QByteArray says;

    explicit TrayHost(const ProgramSession& session) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", session.bus->address());
        process.setProcessEnvironment(environment);
        process.start(trayHostPath());
    }
    ~TrayHost() {
        process.terminate();
        process.waitForFinished(5000);
    }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool waitFor(const QByteArray& text) {
        return testing::processEventsUntil(
            [&] {
                process.waitForReadyRead(20);
                says += process.readAllStandardOutput();
                return says.contains(text);
            },
            15000);
    }
};

// Waits until the process wrote the text to its error output, keeping what it read. The bound
// is generous: a sanitizer build starting beside a whole parallel test run can take over 8 s to
// say it started, and the wait ends as soon as the text comes.
bool waitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text,
                   int milliseconds = 30000) {
    return testing::processEventsUntil(
               [&] {
                   process.waitForReadyRead(20);
                   seen += process.readAllStandardError();
                   return seen.contains(text) || process.state() == QProcess::NotRunning;
               },
               milliseconds) &&
           seen.contains(text);
}

// The process has ended, or ends within `milliseconds`. QProcess::waitForFinished answers false
// for a process whose end an earlier wait already saw, which a quick quit makes likely.
bool waitForEnd(QProcess& process, int milliseconds) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(milliseconds);
}

// The program ended through its quit path: status 0, the quit path's line, no demo folder left.
void expectEndedThroughTheQuitPath(QProcess& program, QByteArray& seen,
                                   const ProgramSession& session) {
    ASSERT_TRUE(waitForEnd(program, 10000));
    seen += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(seen.contains("Cobaltine quit: temporary modes left, key mappings removed"))
        << seen.data();
    EXPECT_EQ(session.temporaryFiles(), QStringList{});
}

#define REQUIRE_PROGRAM()                  \
    if (!QFileInfo::exists(programPath())) \
    GTEST_SKIP() << "program not built: " << programPath().toStdString()

TEST(Program, SigtermQuitsThroughTheQuitPathExitsZeroAndLeavesNoDemoFolder) {
    REQUIRE_PROGRAM();
    ProgramSession session(true);
    ASSERT_TRUE(session.bus->isRunning());
    auto program = session.start({"--demo"});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine: started with simulated devices"))
        << seen.data();
    // The demo keeps its devices' originals in a folder of the run.
    const QStringList files = session.temporaryFiles();
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files.front().startsWith("cobaltine-demo-")) << files.front().toStdString();

    program->terminate();  // SIGTERM
    // A second one, which may arrive while the quit path waits for the devices, changes nothing.
    program->terminate();
    expectEndedThroughTheQuitPath(*program, seen, session);
}

// The demo under Xvfb beside the stand-in tray host, as a desktop with a status area runs it:
// started, and its tray item registered with the host.
class ProgramInTheTray : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_PROGRAM();
        if (!QFileInfo::exists(trayHostPath()))
            GTEST_SKIP() << "tray host not built: " << trayHostPath().toStdString();
        if (!display.isRunning()) GTEST_SKIP() << "no Xvfb to run the program on";
        ASSERT_TRUE(session.bus->isRunning());
        host.emplace(session);
        ASSERT_TRUE(host->waitFor("watching\n")) << host->says.data();
        environment = session.environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.name());
        program = session.start({"--demo"}, environment);
        ASSERT_TRUE(
            waitForOutput(*program, seen, "Cobaltine: started with simulated devices", 15000))
            << seen.data();
        ASSERT_TRUE(host->waitFor("registered")) << host->says.data();
    }

    testing::VirtualDisplay display;
    ProgramSession session{true};
    std::optional<TrayHost> host;
    QProcessEnvironment environment;
    std::unique_ptr<QProcess> program;
    QByteArray seen;
};

// The tray menu's last item, Quit, clicked through the menu the tray item offers on the bus, as a
// desktop's tray host does.
TEST_F(ProgramInTheTray, TheTrayMenusQuitEndsTheDemoAndLeavesNoFolder) {
    ASSERT_EQ(session.temporaryFiles().size(), 1);
    // "registered <pid> <the item's bus name>"
    const QByteArray registration =
        host->says.mid(host->says.indexOf("registered")).split('\n').front();
    const QString item = QString::fromUtf8(registration.split(' ').value(2));
    ASSERT_TRUE(item.startsWith(':')) << registration.data();

    QDBusConnection bus = session.bus->connect("tray-menu");
    const QDBusMessage layout = bus.call(
        QDBusMessage::createMethodCall(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout")
        << 0 << -1 << QStringList{});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    // (revision, (id, properties, [children])): each child a variant of the same structure.
    struct MenuItem {
        int id = 0;
        QVariantMap properties;
        QVariantList children;
    };
    const auto read = [](const QDBusArgument& argument) {
        MenuItem entry;
        argument.beginStructure();
        argument >> entry.id >> entry.properties >> entry.children;
        argument.endStructure();
        return entry;
    };
    const MenuItem menu = read(layout.arguments().value(1).value<QDBusArgument>());
    ASSERT_FALSE(menu.children.isEmpty());
    const int lastItem = read(menu.children.back().value<QDBusArgument>()).id;
    ASSERT_GT(lastItem, 0);
    const QDBusMessage clicked =
        bus.call(QDBusMessage::createMethodCall(item, "/MenuBar", "com.canonical.dbusmenu", "Event")
                 << lastItem << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0U);
    // The click starts the quit, so on a busy machine the program can end before its reply
    // leaves: the bus then answers for it that it went without replying. Any other answer fails.
    EXPECT_TRUE(clicked.type() == QDBusMessage::ReplyMessage ||
                clicked.errorName() == "org.freedesktop.DBus.Error.NoReply")
        << clicked.errorMessage().toStdString();

    expectEndedThroughTheQuitPath(*program, seen, session);
}

// The plugins of Qt Svg (image format and icon engine) that the process has loaded, by file name.
// Qt Svg itself is no measure: a build that keeps every library it links maps it from the start.
QString svgPluginsLoaded(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return QStringLiteral("(no maps of %1)").arg(pid);
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString name = QFileInfo(QString::fromUtf8(line.split(' ').back())).fileName();
        if (name.startsWith("libqsvg")) names.append(name);
    }
    names.removeDuplicates();
    names.sort();
    return names.join(' ');
}

// Sitting in the tray the program draws no symbol, so it loads neither plugin of Qt Svg: once
// loaded, the plugins, Qt Svg with them and what drawing through them keeps would stay in the idle
// program for good. The first surface draws its symbols through them, and checks them then.
TEST_F(ProgramInTheTray, NothingOfQtSvgIsLoadedUntilASurfaceOpens) {
    EXPECT_EQ(svgPluginsLoaded(program->processId()).toStdString(), "");

    // A second start opens the main window.
    auto second = session.start({"--demo"}, environment);
    ASSERT_TRUE(second->waitForFinished(8000));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitForOutput(*program, seen, "reopened by a second start")) << seen.data();
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return svgPluginsLoaded(program->processId()) == "libqsvg.so libqsvgicon.so"; },
        15000))
        << svgPluginsLoaded(program->processId()).toStdString();

    program->terminate();
    expectEndedThroughTheQuitPath(*program, seen, session);
}

// Without a tray host (a desktop without a status area, here a bare Xvfb without a session bus)
// the program opens its main window. Closing it, as a window manager's close button does, quits
// through the quit path, since with no icon nothing would show that the program still runs; so
// does Ctrl+Q typed into it. Either left the program running, with no window and no icon.
TEST(Program, WithoutATrayHostClosingTheMainWindowOrCtrlQQuitsThroughTheQuitPath) {
    REQUIRE_PROGRAM();
    constexpr std::uint8_t keyQ = 24;  // the X key code of Q (evdev 16, plus 8)
    const std::function<void(const testing::X11Window&)> ways[] = {
        [](const testing::X11Window& window) { window.close(); },
        [](const testing::X11Window& window) { window.type(keyQ, XCB_MOD_MASK_CONTROL); },
    };
    for (const auto& quit : ways) {
        testing::VirtualDisplay display;
        if (!display.isRunning()) GTEST_SKIP() << "no Xvfb to run the program on";
        ProgramSession session(false);
        QProcessEnvironment environment = session.environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.name());
        auto program = session.start({"--demo"}, environment);
        QByteArray seen;
        ASSERT_TRUE(
            waitForOutput(*program, seen, "Cobaltine: started with simulated devices", 15000))
            << seen.data();
        std::optional<testing::X11Window> window;
        ASSERT_TRUE(testing::processEventsUntil(
            [&] {
                window = testing::X11Window::titled(display.name(), "Cobaltine");
                return window.has_value();
            },
            15000));
        quit(*window);
        expectEndedThroughTheQuitPath(*program, seen, session);
    }
}

// Whether the process with `pid` ignores SIGPIPE, from the mask of ignored signals the kernel
// shows in its status file.
bool ignoresBrokenPipes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:")) {
            bool parsed = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&parsed, 16);
            return parsed && (mask & (1ULL << (SIGPIPE - 1))) != 0;
        }
    return false;
}

// A logout: SIGTERM arrives as the X server ends, and the quit path meets a broken display
// connection. However the program ends then, its demo folder goes with it.
TEST(Program, TheDemoFolderGoesWhenTheDisplayEndsUnderTheQuitPath) {
    REQUIRE_PROGRAM();
    auto display = std::make_unique<testing::VirtualDisplay>();
    if (!display->isRunning()) GTEST_SKIP() << "no Xvfb to run the program on";
    ProgramSession session(true);
    ASSERT_TRUE(session.bus->isRunning());
    QProcessEnvironment environment = session.environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display->name());
    auto program = session.start({"--demo"}, environment);
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine: started with simulated devices", 15000))
        << seen.data();
    ASSERT_EQ(session.temporaryFiles().size(), 1);
    // A write to the ended server's socket must fail with EPIPE, which the display's connection
    // reports as broken, rather than end the program by SIGPIPE before its quit steps.
    EXPECT_TRUE(ignoresBrokenPipes(program->processId()));
    program->terminate();  // SIGTERM
    display.reset();       // the X server ends
    ASSERT_TRUE(program->waitForFinished(15000));
    seen += program->readAllStandardError();
    EXPECT_EQ(session.temporaryFiles(), QStringList{}) << seen.data();
}

// The lines of the quit steps a lost display takes, in their order.
void expectTheQuitStepsWithoutTheDisplay(const QByteArray& seen, const std::string& when) {
    const qsizetype lost =
        seen.indexOf("Cobaltine quit without the display: leaving temporary modes");
    const qsizetype left =
        seen.indexOf("Cobaltine quit: temporary modes left, key mappings removed");
    EXPECT_GE(lost, 0) << when << "\n" << seen.data();
    EXPECT_GT(left, lost) << when << "\n" << seen.data();
}

// Starts every demo device in the session, ends the display `after` ms past the start line, and
// expects the program to report `broke`, take the quit steps, end with status 1 and leave no
// folder and no sanitizer report.
void expectALostDisplayEndsTheProgram(ProgramSession& session,
                                      const QProcessEnvironment& environment, int after,
                                      const std::function<void()>& endDisplay, const char* broke) {
    auto program = session.start({"--demo=all"}, environment);
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine: started with simulated devices", 15000))
        << seen.data();
    ASSERT_EQ(session.temporaryFiles().size(), 1) << seen.data();
    (void)waitForOutput(*program, seen, "never printed", after);
    endDisplay();
    ASSERT_TRUE(waitForEnd(*program, 15000)) << after << " ms";
    seen += program->readAllStandardError();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << after << " ms";
    EXPECT_EQ(program->exitCode(), 1) << after << " ms\n" << seen.data();
    EXPECT_TRUE(seen.contains(broke)) << seen.data();
    expectTheQuitStepsWithoutTheDisplay(seen, std::to_string(after) + " ms");
    EXPECT_FALSE(seen.contains("Sanitizer")) << seen.data();
    EXPECT_EQ(session.temporaryFiles(), QStringList{}) << after << " ms\n" << seen.data();
}

// The X server ends on its own while the devices of every set are still being opened and probed:
// the program takes the quit steps (the devices leave their temporary modes, the key mappings go)
// without the display, ends with status 1 and its demo folder goes, and nothing runs beneath the
// device workers on the way out (no static destructor, no sanitizer report).
TEST(Program, ALostDisplayEndsTheProgramAndLeavesNoDemoFolder) {
    REQUIRE_PROGRAM();
    for (const int after : {0, 400, 1500}) {
        auto display = std::make_unique<testing::VirtualDisplay>();
        if (!display->isRunning()) GTEST_SKIP() << "no Xvfb to run the program on";
        ProgramSession session(false);
        QProcessEnvironment environment = session.environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display->name());
        expectALostDisplayEndsTheProgram(
            session, environment, after, [&display] { display.reset(); },
            "The X11 connection broke");
    }
}

// A headless Wayland compositor for one test, on a socket of its own in the given runtime folder
// (which must be the user's only, 0700), ended with the test.
class HeadlessCompositor {
  public:
    HeadlessCompositor(const QString& runtimeFolder, const QString& socket) {
        if (QStandardPaths::findExecutable("weston").isEmpty()) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("weston",
                      {"--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"});
        if (!server_.waitForStarted(5000)) return;
        const QString path = runtimeFolder + "/" + socket;
        if (testing::processEventsUntil([&] { return QFileInfo::exists(path); }, 10000))
            socket_ = socket;
    }
    ~HeadlessCompositor() { end(); }
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    [[nodiscard]] bool isRunning() const { return !socket_.isEmpty(); }
    // What WAYLAND_DISPLAY names it by.
    [[nodiscard]] const QString& socket() const { return socket_; }
    void end() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }

  private:
    QProcess server_;
    QString socket_;
};

// Qt's Wayland platform plugin, which the program needs to run on Wayland.
bool hasWaylandPlatform() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             "/platforms/libqwayland-generic.so");
}

// The Wayland compositor ends under the program while the devices of every set are still being
// opened and probed. Qt's Wayland event thread logs that the connection broke and would end the
// process at once with _exit(), leaving the demo folder and the devices' temporary modes behind:
// instead the program takes the quit steps, its folder goes and it ends with status 1.
TEST(Program, ALostWaylandCompositorEndsTheProgramThroughTheQuitSteps) {
    REQUIRE_PROGRAM();
    if (!hasWaylandPlatform()) GTEST_SKIP() << "no Qt Wayland platform (qt6-wayland)";
    for (const int after : {0, 1500}) {
        ProgramSession session(false);
        HeadlessCompositor compositor(session.home.filePath("runtime"), "cobaltine-test");
        if (!compositor.isRunning()) GTEST_SKIP() << "no headless weston to run the program on";
        QProcessEnvironment environment = session.environment();
        environment.insert("QT_QPA_PLATFORM", "wayland");
        environment.insert("WAYLAND_DISPLAY", compositor.socket());
        environment.remove("DISPLAY");
        expectALostDisplayEndsTheProgram(
            session, environment, after, [&compositor] { compositor.end(); },
            "The Wayland connection broke");
    }
}

// A signal that ends the program (SIGTERM, Ctrl-C's SIGINT, a closed terminal's SIGHUP) while the
// devices of every set are still being opened, identified and probed, and so still keeping their
// originals: the quit path runs and the folder goes all the same, at whatever moment the signal
// comes, and another of them arriving during the clean-up cuts nothing short. No session bus, as
// under a bare xvfb-run.
TEST(Program, AnEndingSignalWhileTheDemoDevicesAreStillWritingLeavesNoFolder) {
    REQUIRE_PROGRAM();
    constexpr auto& endings = TerminationSignal::endingSignals;
    // Moments after the start, spread over the first seconds in which the devices are opened; the
    // signals take turns, so each meets early and late moments.
    const int moments[] = {0, 300, 700, 1200, 1800, 2500, 3500, 5000, 7000, 10000};
    for (std::size_t turn = 0; turn < std::size(moments); ++turn) {
        const int milliseconds = moments[turn];
        const int first = endings[turn % endings.size()];
        const int second = endings[(turn + 1) % endings.size()];
        const std::string when = std::string(sigabbrev_np(first)) + " then " +
                                 sigabbrev_np(second) + " " + std::to_string(milliseconds) +
                                 " ms after the start";
        ProgramSession session(false);
        auto program = session.start({"--demo=all"});
        QByteArray seen;
        ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine: started with simulated devices"))
            << seen.data();
        testing::processEventsUntil(
            [&] {
                program->waitForReadyRead(20);
                seen += program->readAllStandardError();
                return false;
            },
            milliseconds);
        ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), first), 0) << when;
        ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine quit: temporary modes left", 15000))
            << when << ": " << seen.data();
        // The folder's removal follows that line. A process already gone has no id (never 0,
        // which would signal this test's own process group).
        if (const auto id = static_cast<pid_t>(program->processId()); id > 0) ::kill(id, second);
        ASSERT_TRUE(waitForEnd(*program, 15000)) << when;
        seen += program->readAllStandardError();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << when;
        EXPECT_EQ(program->exitCode(), 0) << when;
        EXPECT_EQ(session.temporaryFiles(), QStringList{}) << when << ": " << seen.data();
    }
}

TEST(Program, TheDemoStopsWithAMessageWhenTmpdirNamesNoFolder) {
    REQUIRE_PROGRAM();
    ProgramSession session(true);
    QProcessEnvironment environment = session.environment();
    const QString nowhere = session.home.filePath("nowhere");
    environment.insert("TMPDIR", nowhere);
    auto program = session.start({"--demo"}, environment);
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1);
    const QByteArray said = program->readAllStandardError();
    EXPECT_TRUE(said.contains("Cobaltine cannot start the demo: the temporary folder " +
                              nowhere.toUtf8() +
                              " is not an existing folder. Set TMPDIR to an existing folder.\n"))
        << said.data();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST(Program, AnUnknownDemoSetStopsBeforeAnythingStartsAndExitsTwo) {
    REQUIRE_PROGRAM();
    ProgramSession session(false);
    auto program = session.start({"--demo=x"});
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 2);
    EXPECT_EQ(program->readAllStandardError().toStdString(),
              "Cobaltine has no demo set \"x\". The demo sets are: default, all.\n");
    EXPECT_EQ(session.temporaryFiles(), QStringList{});
}

TEST(Program, WithoutADisplayItStopsWithTheMessageAndExitsOne) {
    REQUIRE_PROGRAM();
    ProgramSession session(false);
    QProcessEnvironment environment = session.environment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(variable);
    // In the language of these tests.
    environment.insert("LANGUAGE", "en");
    auto program = session.start({"--demo"}, environment);
    ASSERT_TRUE(program->waitForFinished(10000));
    // Not Qt's abort: the message alone, and status 1.
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1);
    EXPECT_EQ(program->readAllStandardError().toStdString(),
              DisplayCheck::message({programPath().toStdString(), "--demo"}));
    EXPECT_EQ(session.temporaryFiles(), QStringList{});
}

// The command of a no-display hint: its last line, without the indentation.
QString hintCommand(const QByteArray& said) {
    return QString::fromUtf8(said.trimmed().split('\n').back()).trimmed();
}

// Runs the line as a user pasting it into `sh -c` in the folder, with a stand-in xvfb-run first
// on the PATH that prints the session bus address it was given and then each argument, one a line.
QStringList pastedIntoSh(const QString& line, const QString& folder) {
    QTemporaryDir bin;
    QFile standIn(bin.filePath("xvfb-run"));
    EXPECT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.write("#!/bin/sh\nprintf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" \"$@\"\n");
    standIn.close();
    standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", bin.path() + ":" + environment.value("PATH"));
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder);
    shell.start("sh", {"-c", line});
    EXPECT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// What the stand-in xvfb-run prints for the hint's command: no session bus, the virtual screen,
// then the command's words.
QStringList underTheVirtualDisplay(const QStringList& command) {
    return QStringList{"disabled:", "-a", "-s", "-screen 0 1280x800x24"} + command;
}

// Started from a folder whose name has a space and a quote, without a display: the hint's line,
// pasted into a shell in the same folder, starts the same program with its demo argument under a
// virtual display. The hint is in the interface language.
TEST(Program, WithoutADisplayTheHintStartsTheProgramFromAFolderWithASpaceAndAQuote) {
    REQUIRE_PROGRAM();
    ProgramSession session(false);
    QTemporaryDir top;
    const QString folder = "my bin's";
    ASSERT_TRUE(QDir(top.path()).mkpath(folder));
    ASSERT_TRUE(QFile::link(QFileInfo(programPath()).absoluteFilePath(),
                            top.filePath(folder + "/cobaltine")));
    QProcessEnvironment environment = session.environment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(variable);
    environment.insert("LANGUAGE", "de");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(top.path());
    program.start(folder + "/cobaltine", {"--demo=all"});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray said = program.readAllStandardError();
    const auto german = StringTable::load(TranslationTables::builtInFolder, "de");
    ASSERT_TRUE(german.has_value());
    ASSERT_NE(german->find("display.missing"), nullptr);
    EXPECT_TRUE(said.startsWith(QByteArray::fromStdString(*german->find("display.missing"))))
        << said.data();
    EXPECT_EQ(pastedIntoSh(hintCommand(said), top.path()),
              underTheVirtualDisplay({folder + "/cobaltine", "--demo=all"}))
        << said.data();
}

// A script of the fake checkout that stands in for one of the real checkout's and writes the
// arguments it was given, one a line, to `said`.
void standInScript(const QString& path, const QString& said) {
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray::fromStdString("#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                           shellQuoted(said.toStdString()) + "\n"));
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ExeOwner);
}

// scripts/run without a display, started from another folder out of a checkout whose folder
// name has a space and a quote: after setting up (with the virtual display) and building, it has
// the program say so, in the interface language the program chooses (the one kept in its
// settings, else the desktop's), and the hint's line, pasted into a shell there, starts the same
// script with its argument. It printed an English hint of its own under every language.
TEST(RunScript, WithoutADisplayTheProgramGivesTheHintInTheInterfaceLanguage) {
    REQUIRE_PROGRAM();
    const QString root = qEnvironmentVariable("COBALTINE_SOURCE_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "COBALTINE_SOURCE_ROOT names no checkout";
    struct Row {
        const char* desktop;                // LANGUAGE
        std::optional<std::string> chosen;  // kept in the settings
        const char* shown;
    };
    const Row rows[] = {{"de", std::nullopt, "de"}, {"de", "fr", "fr"}, {"en", std::nullopt, "en"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.desktop) + " " + row.chosen.value_or("-"));
        ProgramSession session(false);
        if (row.chosen) {
            Defaults(std::filesystem::path(
                         session.home.filePath("config/org.cobaltine.Cobaltine").toStdString()))
                .setString("language", *row.chosen);
        }
        QTemporaryDir top;
        const QString checkout = top.filePath("my checkout's");
        ASSERT_TRUE(QDir(top.path()).mkpath("my checkout's/scripts"));
        ASSERT_TRUE(QDir(top.path()).mkpath("my checkout's/build/release/src/app"));
        ASSERT_TRUE(QDir(top.path()).mkpath("elsewhere"));
        ASSERT_TRUE(QFile::copy(root + "/scripts/run", checkout + "/scripts/run"));
        standInScript(checkout + "/scripts/setup", top.filePath("setup said"));
        standInScript(checkout + "/scripts/release-build", top.filePath("build said"));
        ASSERT_TRUE(QFile::link(QFileInfo(programPath()).absoluteFilePath(),
                                checkout + "/build/release/src/app/cobaltine"));
        QProcessEnvironment environment = session.environment();
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(variable);
        environment.insert("LANGUAGE", row.desktop);
        QProcess script;
        script.setProcessEnvironment(environment);
        script.setWorkingDirectory(top.filePath("elsewhere"));
        script.start("bash", {"../my checkout's/scripts/run", "--demo=all"});
        ASSERT_TRUE(script.waitForFinished(10000));
        EXPECT_EQ(script.exitCode(), 1);
        const QByteArray said = script.readAllStandardError();
        const auto table = StringTable::load(TranslationTables::builtInFolder, row.shown);
        ASSERT_TRUE(table.has_value());
        for (const char* key : {"display.missing", "display.virtual"}) {
            ASSERT_NE(table->find(key), nullptr) << key;
            EXPECT_TRUE(said.contains(QByteArray::fromStdString(*table->find(key) + "\n")))
                << key << "\n" << said.data();
        }
        EXPECT_EQ(pastedIntoSh(hintCommand(said), top.filePath("elsewhere")),
                  underTheVirtualDisplay({checkout + "/scripts/run", "--demo=all"}))
            << said.data();
        QFile setup(top.filePath("setup said"));
        ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
        EXPECT_EQ(setup.readAll(), "--display\n");
        QFile build(top.filePath("build said"));
        ASSERT_TRUE(build.open(QIODevice::ReadOnly));
        EXPECT_EQ(build.readAll(), "cobaltine\n");
        EXPECT_EQ(session.temporaryFiles(), QStringList{});
    }
}

// --help, --version and a refused argument answer at once, on a computer with no display.
TEST(Program, HelpVersionAndARefusedArgumentNeedNoDisplay) {
    REQUIRE_PROGRAM();
    struct Row {
        QStringList arguments;
        int status;
        std::string output;
        std::string error;
    };
    const std::string version = CommandLine::versionLine(RunningVersion::current());
    const Row rows[] = {
        {{"--help"}, 0, CommandLine::usage(), ""},
        {{"-h"}, 0, CommandLine::usage(), ""},
        {{"--version"}, 0, version, ""},
        {{"--demo", "--version"}, 0, version, ""},
        {{"--bogus"}, 2, "", "cobaltine: unknown option \"--bogus\"\n" + CommandLine::usage()},
        {{"stray"}, 2, "", "cobaltine: unexpected argument \"stray\"\n" + CommandLine::usage()},
    };
    // The build number of a test build: the commit count, or 0 outside a checkout.
    EXPECT_TRUE(QRegularExpression("^Cobaltine [0-9.]+ \\([0-9]+\\)\n$")
                    .match(QString::fromStdString(version))
                    .hasMatch())
        << version;
    ProgramSession session(false);
    QProcessEnvironment environment = session.environment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(variable);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        auto program = session.start(row.arguments, environment);
        ASSERT_TRUE(program->waitForFinished(10000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), row.status);
        EXPECT_EQ(program->readAllStandardOutput().toStdString(), row.output);
        EXPECT_EQ(program->readAllStandardError().toStdString(), row.error);
    }
    EXPECT_EQ(session.temporaryFiles(), QStringList{});
}

TEST(Program, ASecondStartReopensTheFirstAndExitsZero) {
    REQUIRE_PROGRAM();
    ProgramSession session(true);
    ASSERT_TRUE(session.bus->isRunning());
    auto first = session.start({});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*first, seen, "Cobaltine: started")) << seen.data();
    auto second = session.start({});
    ASSERT_TRUE(second->waitForFinished(8000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(*first, seen, "reopened by a second start")) << seen.data();
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitCode(), 0);
}

TEST(Program, WithoutASessionBusALockFileKeepsASecondInstanceOut) {
    REQUIRE_PROGRAM();
    ProgramSession session(false);
    // No runtime folder either (a root shell, CI): the lock lives in the data folder.
    auto first = session.start({}, false);
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*first, seen, "Cobaltine: started")) << seen.data();
    EXPECT_TRUE(QFileInfo::exists(
        session.home.filePath("data/org.cobaltine.Cobaltine/org.cobaltine.Cobaltine.lock")));
    auto second = session.start({}, false);
    ASSERT_TRUE(second->waitForFinished(8000));
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"));
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitCode(), 0);
}

// Each of the ending signals reaches the event loop (two at once call the handler at most
// twice), and the previous dispositions come back.
TEST(TerminationSignal, EachEndingSignalReachesTheEventLoopAndThePreviousHandlerComesBack) {
    for (const int number : TerminationSignal::endingSignals) {
        // The default action, not whatever the test's runner left (an ignored SIGINT, say).
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        struct sigaction runners {};
        ASSERT_EQ(::sigaction(number, &byDefault, &runners), 0);
        {
            int calls = 0;
            TerminationSignal termination([&] { ++calls; });
            ASSERT_TRUE(termination.isInstalled());
            ASSERT_EQ(::raise(number), 0) << sigabbrev_np(number);
            ASSERT_EQ(::raise(number), 0) << sigabbrev_np(number);
            EXPECT_TRUE(testing::processEventsUntil([&] { return calls >= 1; }))
                << sigabbrev_np(number);
            QCoreApplication::processEvents();
            EXPECT_LE(calls, 2) << sigabbrev_np(number);
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << sigabbrev_np(number);
        ::sigaction(number, &runners, nullptr);
    }
}

// Started under nohup, or as a background job of a script, the program keeps ignoring SIGHUP or
// SIGINT as it was asked to; SIGTERM ends it all the same.
TEST(TerminationSignal, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const int number : {SIGINT, SIGHUP}) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        ASSERT_EQ(::sigaction(number, &ignore, &before), 0);
        {
            TerminationSignal termination([] {});
            EXPECT_TRUE(termination.isInstalled());
            struct sigaction during {};
            ::sigaction(number, nullptr, &during);
            EXPECT_EQ(during.sa_handler, SIG_IGN) << sigabbrev_np(number);
            ::sigaction(SIGTERM, nullptr, &during);
            EXPECT_NE(during.sa_handler, SIG_IGN);
            EXPECT_NE(during.sa_handler, SIG_DFL);
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_IGN) << sigabbrev_np(number);
        ::sigaction(number, &before, nullptr);
    }
}

}  // namespace
}  // namespace cobaltine
