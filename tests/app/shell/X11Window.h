#pragma once
// A top-level window of another program on an X display, found by its title, and what a user does
// to it there: closing it as a window manager's close button does (WM_DELETE_WINDOW), and typing
// a key into it with modifiers (the window takes the input focus first). Without a window manager
// every top-level window is a child of the root window.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace cobaltine::testing {

class X11Window {
  public:
    // The viewable top-level window titled `title` on `display`; none when there is none now.
    static std::optional<X11Window> titled(const QString& display, const QByteArray& title) {
        auto connection = std::shared_ptr<xcb_connection_t>(
            xcb_connect(display.toLocal8Bit().constData(), nullptr), xcb_disconnect);
        if (xcb_connection_has_error(connection.get())) return std::nullopt;
        xcb_connection_t* c = connection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]),
                                                nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            const Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                c,
                xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                nullptr));
            if (!name) continue;
            const QByteArray text(static_cast<const char*>(xcb_get_property_value(name.get())),
                                  xcb_get_property_value_length(name.get()));
            if (text == title) return X11Window(connection, root, children[i]);
        }
        return std::nullopt;
    }

    // As a window manager's close button: WM_DELETE_WINDOW.
    void close() const {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.window = window_;
        message.type = atom("WM_PROTOCOLS");
        message.format = 32;
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_.get(), 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_.get());
    }

    // The key of X key code `code` pressed and released with the modifiers of `state` (such as
    // XCB_MOD_MASK_CONTROL), the window holding the input focus.
    void type(std::uint8_t code, std::uint16_t state) const {
        xcb_set_input_focus(connection_.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window_,
                            XCB_CURRENT_TIME);
        for (const std::uint8_t kind : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = kind;
            key.detail = code;
            key.root = root_;
            key.event = window_;
            key.state = state;
            key.same_screen = 1;
            key.time = XCB_CURRENT_TIME;
            xcb_send_event(connection_.get(), 1, window_,
                           XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&key));
        }
        xcb_flush(connection_.get());
    }

  private:
    // xcb's replies are the caller's to free.
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <class T>
    using Reply = std::unique_ptr<T, FreeReply>;

    X11Window(std::shared_ptr<xcb_connection_t> connection, xcb_window_t root,
              xcb_window_t window)
        : connection_(std::move(connection)), root_(root), window_(window) {}

    [[nodiscard]] xcb_atom_t atom(const char* name) const {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                connection_.get(),
                xcb_intern_atom(connection_.get(), 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::shared_ptr<xcb_connection_t> connection_;
    xcb_window_t root_;
    xcb_window_t window_;
};

}  // namespace cobaltine::testing
