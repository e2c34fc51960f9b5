// A stand-in tray host for the idle benchmark: owns org.kde.StatusNotifierWatcher on the session
// bus it is started on (the bench's private bus), says a host is registered, so Qt's tray icons
// register their StatusNotifierItem with it, and prints one line per registration on stdout:
//   registered <pid of the caller> <item service or path>
// It shows nothing and stays until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <cstdio>

namespace {

// One virtual object answers every D-Bus call made to the watcher path, without an adaptor or
// generated code. main registers the object, then claims the service name and enters the event
// loop, from where QtDBus hands each call to handleMessage. Registrations append to a list that
// the property replies read back, so a later Get or GetAll shows the items registered so far.
constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";

class Watcher final : public QDBusVirtualObject {
  public:
    // The types declared here must match what properties() puts in its map: a string list for
    // "as", a bool for "b", an int for "i".
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    // Returning true tells QtDBus that the reply has been sent from here; returning false makes it
    // answer the caller with a D-Bus error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QLatin1String("org.freedesktop.DBus.Properties")) {
            if (member == QLatin1String("Get") && message.arguments().size() == 2) {
                const QVariantMap all = properties();
                // Argument 0 is the interface name, which is not examined; argument 1 is the
                // property.
                const QString name = message.arguments().at(1).toString();
                if (!all.contains(name)) {
                    connection.send(message.createErrorReply(QDBusError::UnknownProperty, name));
                    return true;
                }
                // Get must reply with a D-Bus variant, hence the QDBusVariant wrapper; the map
                // that GetAll sends already marshals its values as variants.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all[name]))));
                return true;
            }
            if (member == QLatin1String("GetAll")) {
                connection.send(message.createReply(properties()));
                return true;
            }
            return false;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem") &&
            message.arguments().size() == 1) {
            const QString item = message.arguments().at(0).toString();
            // The message's service is the caller's unique bus name, which the bus resolves to a
            // process id.
            const uint pid = connection.interface()->servicePid(message.service()).value();
            // An argument that is only a path gets the caller's name in front: ":1.7" and "/Item"
            // are stored as ":1.7/Item". Anything else is stored as given.
            items_.append(item.startsWith(QLatin1Char('/')) ? message.service() + item : item);
            std::printf("registered %u %s\n", pid, qPrintable(item));
            std::fflush(stdout);
            connection.send(message.createReply());
            QDBusMessage signal = QDBusMessage::createSignal(
                watcherPath, watcherService, QStringLiteral("StatusNotifierItemRegistered"));
            signal << item;
            connection.send(signal);
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

  private:
    QVariantMap properties() const {
        return {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    // Kept in order of registration; an item registered twice is listed twice.
    QStringList items_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    // The object is registered before the name is claimed, so whoever sees the name appear finds
    // the object already answering.
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(watcherPath, &watcher, QDBusConnection::SingleNode) ||
        !bus.registerService(watcherService)) {
        std::fprintf(stderr, "tray watcher: cannot own %s on the session bus\n", watcherService);
        return 1;
    }
    // Printed only once the name is owned, and flushed so that a reader on a pipe sees it at once.
    std::printf("watching\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
