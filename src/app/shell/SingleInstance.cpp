/*
 * Decides in the constructor whether this start is the session's one instance. With a session bus
 * it claims the service name and registers the object that answers Reopen; if the name is not
 * granted, it calls Reopen on the owner and waits for the reply. Without a bus, an exclusive file
 * lock decides. The outcome stays failed until one of these steps settles it. The destructor gives
 * up the name or the lock, so the object must live as long as the claim is to hold.
 */
#include "app/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <cstdlib>

#include "peripherals/BundleIdentifier.h"
#include "peripherals/files/Folder.h"
#include "peripherals/files/UserFiles.h"

namespace cobaltine {

namespace {

const QString serviceName = QString::fromLatin1(bundleIdentifier.data(), bundleIdentifier.size());

}  // namespace

// Answers Reopen calls of later starts.
class SingleInstance::ReopenObject final : public QDBusVirtualObject {
  public:
    explicit ReopenObject(std::function<void()> onReopen) : onReopen_(std::move(onReopen)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"Reopen\"/></interface>")
            .arg(serviceName);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != serviceName || message.member() != "Reopen") return false;
        connection.send(message.createReply());
        // After the reply, on the next turn: the window may take a while to show.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onReopen_) onReopen_();
            },
            Qt::QueuedConnection);
        return true;
    }

  private:
    std::function<void()> onReopen_;
};

SingleInstance::SingleInstance(QDBusConnection session, std::filesystem::path lockFolder,
                               std::function<void()> onReopen)
    : session_(std::move(session)) {
    if (!session_.isConnected() || !session_.interface()) {
        claimLock(lockFolder);
        return;
    }
    // Without queueing, a name that is taken is answered at once instead of passing to this
    // process later, and no later start can take it over.
    const auto registered = session_.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        // Set before the registration is tried: the destructor takes a set object_ as the sign
        // that the name is to be released, also when the object could not be registered.
        object_ = std::make_unique<ReopenObject>(std::move(onReopen));
        if (session_.registerVirtualObject(objectPath, object_.get())) {
            outcome_ = Outcome::first;
        } else {
            message_ = "Cobaltine could not offer its reopen call on the session bus.";
        }
        return;
    }
    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Reopen");
    // Blocks for at most five seconds without running an event loop. An error or a timeout comes
    // back as another message type and leaves the outcome at failed.
    const QDBusMessage reply = session_.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        outcome_ = Outcome::reopened;
    } else {
        message_ = "Cobaltine is already running, but did not answer: " +
                   reply.errorMessage().toStdString();
    }
}

SingleInstance::~SingleInstance() {
    if (object_) {
        session_.unregisterObject(objectPath);
        session_.unregisterService(serviceName);
    }
    if (lock_ >= 0) ::close(lock_);
}

std::filesystem::path SingleInstance::defaultLockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return runtime;
    return UserFiles::directory();
}

void SingleInstance::claimLock(const std::filesystem::path& folder) {
    auto open = Folder::open(folder, Folder::Links::follow);
    if (!open) open = Folder::make(folder);
    const auto path = folder / lockName;
    if (!open) {
        message_ = "Cobaltine cannot keep its lock file in " + folder.string() + ".";
        return;
    }
    // A symbolic link in the file's place makes the open fail. Close-on-exec keeps programs
    // started from here from inheriting the descriptor, which would hold the lock after this
    // process ended.
    lock_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) {
        message_ = "Cobaltine cannot open its lock file " + path.string() + ".";
        return;
    }
    // The lock lasts as long as the descriptor, so lock_ stays open on success. The file is not
    // deleted afterwards; its mere existence locks nobody out.
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        outcome_ = Outcome::first;
        return;
    }
    ::close(lock_);
    lock_ = -1;
    outcome_ = Outcome::locked;
    message_ = "Cobaltine is already running in this session (it holds the lock file " +
               path.string() + ").";
}

}  // namespace cobaltine
