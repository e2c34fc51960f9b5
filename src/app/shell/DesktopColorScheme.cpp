/*
 * Keeps an observed colour scheme in step with the desktop portal's setting, starting from what
 * the palette gives. The constructor subscribes to the change signal and then reads once; each
 * later signal triggers the same read, so the signal's own arguments go unused. Replies arrive
 * through the event loop, and the newest one sets the value.
 */
#include "app/shell/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace cobaltine {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString settingNamespace = QStringLiteral("org.freedesktop.appearance");
const QString settingKey = QStringLiteral("color-scheme");

}  // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection sessionBus, const QPalette& desktopPalette)
    : bus_(std::move(sessionBus)),
      fallback_(colorScheme(AppearancePreference::system, desktopPalette)),
      scheme_(registrar_, fallback_) {
    QObject::connect(&changed_, &QAction::triggered, &calls_, [this] { read(); });
    if (!bus_.isConnected()) return;
    // Any sender: naming the portal would make the bus connection look its owner up, a call
    // that waits. A change heard from elsewhere only makes the portal be asked again.
    bus_.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 {settingNamespace, settingKey}, QString(), &changed_, SLOT(trigger()));
    // Reading after subscribing leaves no gap: a change made between the two steps still triggers
    // another read.
    read();
}

std::optional<ColorScheme> DesktopColorScheme::portalScheme(const QVariant& value) {
    QVariant unwrapped = value;
    // The portal's Read gives the value inside a variant inside the reply's variant.
    for (int depth = 0; depth < 3 && unwrapped.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        unwrapped = unwrapped.value<QDBusVariant>().variant();
    // The type must match exactly, so a signed 1 is refused. A uint 1 inside two variants is
    // unwrapped twice and gives dark; one wrapped more than three deep is still a variant here and
    // gives none.
    if (unwrapped.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    switch (unwrapped.toUInt()) {
        case 1:
            return ColorScheme::dark;
        case 2:
            return ColorScheme::light;
        default:
            return std::nullopt;
    }
}

void DesktopColorScheme::read() {
    if (!bus_.isConnected()) return;
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                  QStringLiteral("Read"));
    message << settingNamespace << settingKey;
    // With reads 1 and 2 both pending, the answer to 1 finds the counter at 2 and is dropped,
    // whichever arrives first.
    const unsigned read = ++reads_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, readTimeout), &calls_);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, &calls_,
        [this, read](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            if (read != reads_) return;
            const QDBusMessage reply = call->reply();
            std::optional<ColorScheme> stated;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                stated = portalScheme(reply.arguments().front());
            // An error or timeout also lands here, so a preference stated earlier gives way to the
            // palette's scheme.
            scheme_.set(stated.value_or(fallback_));
        });
}

}  // namespace cobaltine
