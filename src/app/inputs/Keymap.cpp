/*
 * Obtains an XKB keymap, compiled from names or fetched from an X server, and reads the text of
 * single keys from it. Both makers go through a context of their own and wrap the result in a
 * shared pointer, so copies of a `Keymap` share one compiled keymap. `baseText` makes a new state
 * on each call and leaves the keymap as it was, so no call affects the next.
 */
#include "app/inputs/Keymap.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <string_view>

namespace cobaltine {

namespace {

// evdev key codes are X key codes less 8.
constexpr std::uint32_t xkbKeycodeOffset = 8;

// May return an empty pointer, which both makers test before using it. They can drop the context
// on return, as a keymap holds its own reference to it.
std::shared_ptr<xkb_context> newKeymapContext() {
    // The names given are the only ones used: no XKB_DEFAULT_* of the environment.
    std::shared_ptr<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES),
                                         xkb_context_unref);
    // A keymap that does not compile is reported once by the caller, not line by line here.
    if (context) xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    return context;
}

// Takes over the caller's reference, which must not be released again elsewhere.
std::shared_ptr<xkb_keymap> ownedKeymap(xkb_keymap* keymap) {
    if (keymap == nullptr) return nullptr;
    return {keymap, xkb_keymap_unref};
}

// The spacing mark a dead key stands for, as a key cap prints it.
std::string_view spacingMarkOf(xkb_keysym_t keysym) {
    struct DeadKey {
        xkb_keysym_t keysym;
        std::string_view mark;
    };
    static constexpr std::array<DeadKey, 16> marks{{
        {XKB_KEY_dead_grave, "`"},
        {XKB_KEY_dead_acute, "\u00B4"},
        {XKB_KEY_dead_circumflex, "^"},
        {XKB_KEY_dead_tilde, "~"},
        {XKB_KEY_dead_macron, "\u00AF"},
        {XKB_KEY_dead_breve, "\u02D8"},
        {XKB_KEY_dead_abovedot, "\u02D9"},
        {XKB_KEY_dead_diaeresis, "\u00A8"},
        {XKB_KEY_dead_abovering, "\u02DA"},
        {XKB_KEY_dead_doubleacute, "\u02DD"},
        {XKB_KEY_dead_caron, "\u02C7"},
        {XKB_KEY_dead_cedilla, "\u00B8"},
        {XKB_KEY_dead_ogonek, "\u02DB"},
        {XKB_KEY_dead_iota, "\u037A"},
        {XKB_KEY_dead_voiced_sound, "\u309B"},
        {XKB_KEY_dead_semivoiced_sound, "\u309C"},
    }};
    // An empty answer means the keysym is not one of these dead keys, and `baseText` goes on to
    // the ordinary text.
    for (const auto& row : marks)
        if (row.keysym == keysym) return row.mark;
    return {};
}

}  // namespace

// `rules` only borrows the character pointers of `names`, which outlives the call.
std::optional<Keymap> Keymap::compile(const KeymapNames& names) {
    const auto context = newKeymapContext();
    if (!context) return std::nullopt;
    const xkb_rule_names rules{"evdev", names.model.c_str(), names.layout.c_str(),
                               names.variant.c_str(), names.options.c_str()};
    auto keymap =
        ownedKeymap(xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    return Keymap(std::move(keymap));
}

// The order is fixed: the XKB extension has to be set up on the connection before the device can
// be asked for, and the keymap is read from that device. The connection stays the caller's and is
// not closed here.
std::optional<Keymap> Keymap::fromX11(xcb_connection_t* connection) {
    if (connection == nullptr) return std::nullopt;
    if (!xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return std::nullopt;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    // The library reports a failed lookup as -1.
    if (device < 0) return std::nullopt;
    const auto context = newKeymapContext();
    if (!context) return std::nullopt;
    auto keymap = ownedKeymap(xkb_x11_keymap_new_from_device(context.get(), connection, device,
                                                             XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    return Keymap(std::move(keymap));
}

std::string Keymap::baseText(std::uint16_t linuxCode) const {
    // A fresh state: no modifier, no lock, the first layout.
    const std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap_.get()),
                                                                       xkb_state_unref);
    if (!state) return {};
    // KEY_Q is 16 in evdev and 24 in XKB.
    const xkb_keycode_t keycode = linuxCode + xkbKeycodeOffset;
    // Asked before the text, because a dead key has no UTF-8 text of its own and would come out
    // empty.
    if (const auto mark = spacingMarkOf(xkb_state_key_get_one_sym(state.get(), keycode));
        !mark.empty())
        return std::string(mark);
    std::array<char, 64> buffer{};
    const int length = xkb_state_key_get_utf8(state.get(), keycode, buffer.data(), buffer.size());
    // The length leaves out the terminating zero, so 64 or more means the text was cut to fit. A
    // cut text is dropped rather than returned in part.
    if (length <= 0 || std::size_t(length) >= buffer.size()) return {};
    return std::string(buffer.data(), std::size_t(length));
}

}  // namespace cobaltine
