// The program itself, started as a user would: each run has private configuration, data and
// runtime folders and a private session bus, so it never touches the user's files, bus or lock.
#include <signal.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include "app/shell/TerminationSignal.h"
#include "tests/app/shell/PrivateBus.h"

namespace cobaltine {
namespace {

QString programPath() {
    return QCoreApplication::applicationDirPath() + "/../../src/app/cobaltine";
}

struct Session {
    QTemporaryDir home;
    std::unique_ptr<testing::PrivateBus> bus;

    explicit Session(bool hasBus) {
        for (const char* folder : {"config", "data", "runtime", "cache"})
            QDir(home.path()).mkpath(folder);
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        if (hasBus) bus = std::make_unique<testing::PrivateBus>();
    }

    std::unique_ptr<QProcess> start(QStringList arguments, bool hasRuntimeFolder = true) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        // Caches (fonts, say) and anything else a library keeps under the home folder.
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("HOME", home.path());
        if (hasRuntimeFolder)
            environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        else
            environment.remove("XDG_RUNTIME_DIR");
        const QString address = bus ? bus->address() : "unix:path=" + home.filePath("no-bus");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(programPath(), arguments);
        return process;
    }
};

// Waits until the process wrote the text to its error output, keeping what it read.
bool waitForOutput(QProcess& process, QByteArray& seen, const QByteArray& text,
                   int milliseconds = 8000) {
    return testing::processEventsUntil(
               [&] {
                   process.waitForReadyRead(20);
                   seen += process.readAllStandardError();
                   return seen.contains(text) || process.state() == QProcess::NotRunning;
               },
               milliseconds) &&
           seen.contains(text);
}

#define REQUIRE_PROGRAM()                  \
    if (!QFileInfo::exists(programPath())) \
    GTEST_SKIP() << "program not built: " << programPath().toStdString()

TEST(Program, SigtermQuitsThroughTheQuitPathAndExitsZero) {
    REQUIRE_PROGRAM();
    Session session(true);
    ASSERT_TRUE(session.bus->isRunning());
    auto program = session.start({"--demo"});
    QByteArray seen;
    ASSERT_TRUE(waitForOutput(*program, seen, "Cobaltine: started with simulated devices"))
        << seen.data();
    program->terminate();  // SIGTERM
    ASSERT_TRUE(program->waitForFinished(10000));
    seen += program->readAllStandardError();
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(seen.contains("Cobaltine quit: temporary modes left, key mappings removed"))
        << seen.data();
}

TEST(Program, ASecondStartReopensTheFirstAndExitsZero) {
    REQUIRE_PROGRAM();
    Session session(true);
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
    Session session(false);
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

TEST(TerminationSignal, ASigtermReachesTheEventLoopAndThePreviousHandlerComesBack) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        int calls = 0;
        TerminationSignal termination([&] { ++calls; });
        ASSERT_TRUE(termination.isInstalled());
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(testing::processEventsUntil([&] { return calls >= 1; }));
        QCoreApplication::processEvents();
        EXPECT_LE(calls, 2);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace cobaltine
