#pragma once
// DesktopNotifications: notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Authorization is a GetServerInformation
// call that answers: no bus or no server means no notifications. Each notification is a Notify
// call from "Cobaltine" with no actions and the server's default timeout, replacing the one last
// shown under the same identifier. Servers may read markup in the body, and the body carries a
// device's name, so its "&", "<" and ">" are sent as entities.
#include <QDBusConnection>
#include <QObject>
#include <map>

#include "app/shell/NotificationCenter.h"

namespace cobaltine {

class DesktopNotifications final : public QObject, public NotificationCenter {
  public:
    static constexpr int callTimeout = 5000;  // milliseconds

    explicit DesktopNotifications(QDBusConnection connection);

    void requestAuthorization(std::function<void(bool isAuthorized)> answer) override;
    void add(const std::string& identifier, const QString& title, const QString& body) override;

    // The text with "&", "<" and ">" written as entities.
    [[nodiscard]] static QString escapedMarkup(const QString& text);

  private:
    QDBusConnection connection_;
    // The id the server gave the notification last shown under each identifier.
    std::map<std::string, unsigned> shown_;
};

}  // namespace cobaltine
