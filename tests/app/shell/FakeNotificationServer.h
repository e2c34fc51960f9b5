#pragma once
// A stand-in for the desktop's notification server on a test bus: answers GetServerInformation
// and Notify as a server does and keeps every Notify it was sent.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace cobaltine::testing {

class FakeNotificationServer final : public QDBusVirtualObject {
  public:
    struct Notification {
        QString appName;
        unsigned replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        int timeout = 0;
        unsigned id = 0;  // the id given back
    };

    // Serves on the connection; false when the name or the path could not be taken.
    bool serve(QDBusConnection connection) {
        connection_ = connection;
        return connection.registerService("org.freedesktop.Notifications") &&
               connection.registerVirtualObject("/org/freedesktop/Notifications", this);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.Notifications") return false;
        if (message.member() == "GetServerInformation") {
            ++informationRequests;
            connection.send(
                message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("tests"),
                                                 QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == "Notify" && message.arguments().size() == 8) {
            const auto a = message.arguments();
            Notification n{a[0].toString(),
                           a[1].toUInt(),
                           a[3].toString(),
                           a[4].toString(),
                           a[5].toStringList(),
                           a[7].toInt(),
                           0};
            n.id = n.replacesId != 0 ? n.replacesId : nextId++;
            notifications.push_back(n);
            connection.send(message.createReply(QVariant::fromValue(n.id)));
            return true;
        }
        return false;
    }

    int informationRequests = 0;
    std::vector<Notification> notifications;

  private:
    QDBusConnection connection_{QString()};
    unsigned nextId = 7;
};

}  // namespace cobaltine::testing
