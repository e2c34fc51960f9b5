/*
 * Sends notifications over D-Bus without blocking, keeping at most one Notify call in flight per
 * identifier. A new notification either goes out at once or waits behind the unanswered call; the
 * reply handler records the server's id and then sends what waited. That order lets each send name
 * the notification it replaces. Everything runs through the object's event loop.
 */
#include "app/shell/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace cobaltine {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection connection)
    : connection_(std::move(connection)) {}

QString DesktopNotifications::escapedMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // A single pass over the original text keeps the ampersand of an inserted entity from being
    // escaped again.
    for (QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotifications::requestAuthorization(std::function<void(bool)> answer) {
    if (!connection_.isConnected()) {
        // Answered on a later turn, as a server's answer would be.
        QMetaObject::invokeMethod(
            this, [answer = std::move(answer)] { answer(false); }, Qt::QueuedConnection);
        return;
    }
    auto message = QDBusMessage::createMethodCall(service, path, interface, "GetServerInformation");
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, callTimeout), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         // Any reply without an error counts as yes, and its contents are not
                         // read; a timeout counts as no.
                         const bool answered = !call->isError();
                         call->deleteLater();
                         answer(answered);
                     });
}

void DesktopNotifications::add(const std::string& identifier, const QString& title,
                               const QString& body) {
    if (!connection_.isConnected()) return;
    if (unanswered_.contains(identifier)) {
        // Only the newest survives: if A is in flight and B then C are added, C overwrites B, and
        // the server gets A followed by C.
        waiting_[identifier] = {title, body};
        return;
    }
    send(identifier, title, body);
}

void DesktopNotifications::send(const std::string& identifier, const QString& title,
                                const QString& body) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    const auto last = shown_.find(identifier);
    // An id of 0 tells the server to replace nothing, as for the first notification under an
    // identifier.
    const unsigned replaces = last == shown_.end() ? 0U : last->second;
    message << QStringLiteral("Cobaltine") << replaces << QStringLiteral("org.cobaltine.Cobaltine")
            << title << escapedMarkup(body) << QStringList{} << QVariantMap{}
            << static_cast<int>(-1);
    unanswered_.insert(identifier);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, callTimeout), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, identifier](QDBusPendingCallWatcher* call) {
                         QDBusPendingReply<unsigned> reply = *call;
                         // A failed call leaves the earlier id in place, so the next send still
                         // tries to replace that notification.
                         if (!reply.isError()) shown_[identifier] = reply.value();
                         call->deleteLater();
                         // Cleared even after an error; otherwise later notifications under this
                         // identifier would wait forever.
                         unanswered_.erase(identifier);
                         const auto next = waiting_.find(identifier);
                         if (next == waiting_.end()) return;
                         // The texts are moved out first because erasing the entry destroys them.
                         // The send below marks the identifier unanswered again, so further
                         // additions queue behind it.
                         const auto [nextTitle, nextBody] = std::move(next->second);
                         waiting_.erase(next);
                         send(identifier, nextTitle, nextBody);
                     });
}

}  // namespace cobaltine
