/*
 * Carries out desktop actions by three routes: GIO starts applications, an X11 client message to
 * the root window toggles showing the desktop, and a D-Bus call to KWin's global shortcuts opens
 * the window overviews. The X11 and D-Bus routes first find out whether the desktop supports them.
 * Callers get no result, so a failed or unsupported request shows only in the log.
 */
#include "app/platform/SystemDesktopActions.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/platform/GioLauncher.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE means that the
// request failed, not that the name is new.
xcb_atom_t desktopAtom(xcb_connection_t* x11, const char* name) {
    const auto cookie =
        xcb_intern_atom(x11, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x11, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a root window property; empty when it is absent.
std::vector<std::uint32_t> rootProperty(xcb_connection_t* x11, xcb_window_t root, xcb_atom_t name,
                                        xcb_atom_t type) {
    // The length counts 32-bit units: at most 1024 values are read.
    const auto cookie = xcb_get_property(x11, 0, root, name, type, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x11, cookie, nullptr), &std::free);
    // An absent property answers with format 0.
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 12 bytes make 3 values. They are copied out before the reply that
    // owns them is freed.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return {values, values + count};
}

}  // namespace

void SystemDesktopActions::launch(const std::string& path) {
    const GioLauncher::Result result = GioLauncher::launch(path);
    switch (result.outcome) {
        case GioLauncher::Outcome::started:
            return;
        case GioLauncher::Outcome::notAnApplication:
            Log("remapper")
                .error("{} is no desktop entry of an application; nothing started",
                       Log::privately(path));
            return;
        case GioLauncher::Outcome::failed:
        case GioLauncher::Outcome::unavailable:
            Log("remapper").error("starting {} failed: {}", Log::privately(path), result.reason);
            return;
    }
}

void SystemDesktopActions::showDesktop() {
    if (x11_ != nullptr && xcb_connection_has_error(x11_) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11_)).data->root;
        const xcb_atom_t supported = desktopAtom(x11_, "_NET_SUPPORTED");
        const xcb_atom_t showing = desktopAtom(x11_, "_NET_SHOWING_DESKTOP");
        // Without this check, a window manager that ignores the message would leave the request
        // with neither effect nor notice.
        const auto atoms = rootProperty(x11_, root, supported, XCB_ATOM_ATOM);
        if (showing != XCB_ATOM_NONE &&
            std::find(atoms.begin(), atoms.end(), showing) != atoms.end()) {
            const auto now = rootProperty(x11_, root, showing, XCB_ATOM_CARDINAL);
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = root;
            message.type = showing;
            // 1 asks to show the desktop, 0 to leave that state. A missing property counts as not
            // showing, so it gives 1.
            message.data.data32[0] = !now.empty() && now.front() != 0 ? 0 : 1;
            xcb_send_event(
                x11_, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                reinterpret_cast<const char*>(&message));
            // xcb buffers requests; unflushed, the message could wait for later traffic.
            xcb_flush(x11_);
            return;
        }
    }
    Log("remapper").notice("showing the desktop is not offered by this desktop");
}

void SystemDesktopActions::missionControl() {
    if (!invokeKWinShortcut(QStringLiteral("Overview")))
        Log("remapper").notice("the overview of all windows is not offered by this desktop");
}

void SystemDesktopActions::applicationWindows() {
    if (!invokeKWinShortcut(QStringLiteral("ExposeClass")))
        Log("remapper")
            .notice("the overview of the application's windows is not offered by this desktop");
}

// Waits for no answer: true means that the message was queued, not that KWin ran the shortcut. The
// service is looked up first because the send itself cannot tell that nobody owns the name.
bool SystemDesktopActions::invokeKWinShortcut(const QString& name) {
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(service).value())
        return false;
    auto call = QDBusMessage::createMethodCall(service, QStringLiteral("/component/kwin"),
                                               QStringLiteral("org.kde.kglobalaccel.Component"),
                                               QStringLiteral("invokeShortcut"));
    call << name;
    return bus.send(call);
}

}  // namespace cobaltine
