#pragma once
// DesktopNotifications: notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). Authorization is a GetServerInformation
// call that answers: no bus or no server means no notifications. Each notification is a Notify
// call from "Cobaltine" with no actions and the server's default timeout, replacing the one last
// shown under the same identifier; while the server has not yet answered with that one's id, the
// next is held back and sent once it has, so it still replaces. Servers may read markup in the body, and the body carries a
// device's name, so its "&", "<" and ">" are sent as entities.
#include <QDBusConnection>
#include <QObject>
#include <map>
#include <set>
#include <string>
#include <utility>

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
    // Sends one Notify call, replacing the notification last shown under `identifier`.
    void send(const std::string& identifier, const QString& title, const QString& body);

    QDBusConnection connection_;
    // The id the server gave the notification last shown under each identifier.
    std::map<std::string, unsigned> shown_;
    // Identifiers whose Notify call has not been answered yet, and the newest notification
    // waiting behind each of them (title, body).
    std::set<std::string> unanswered_;
    std::map<std::string, std::pair<QString, QString>> waiting_;
};

}  // namespace cobaltine
