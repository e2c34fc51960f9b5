/*
 * Reads the user's keymap lazily through a replaceable source and derives the printed key names
 * from it. `layoutNames()` pulls in `keymap()`, which runs the source once and keeps its answer,
 * even an empty one. For the shared instance, `setSharedSource()` therefore has to come before the
 * first use of the keymap or names; a later source is stored but never asked.
 */
#include "app/inputs/RunKeymap.h"

#include "app/inputs/KeyNames.h"
#include "app/inputs/UnicodeText.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& keymapLog() {
    static const Log instance("keymap");
    return instance;
}

std::mutex& sharedKeymapSourceLock() {
    static std::mutex lock;
    return lock;
}

RunKeymap::Source& sharedKeymapSource() {
    static RunKeymap::Source source;
    return source;
}

}  // namespace

RunKeymap::RunKeymap(Source source) : source_(std::move(source)) {}

const Keymap* RunKeymap::keymap() const {
    // If the source throws, the flag stays unset and the next call tries again.
    std::call_once(keymapOnce_, [this] {
        if (source_) keymap_ = source_();
    });
    return keymap_ ? &*keymap_ : nullptr;
}

const LayoutNames& RunKeymap::layoutNames() const {
    // This runs `keymap()` inside its own `call_once`, so the two need separate flags; sharing one
    // would deadlock.
    std::call_once(namesOnce_, [this] { names_ = namesOf(keymap()); });
    return names_;
}

LayoutNames RunKeymap::namesOf(const Keymap* keymap) {
    LayoutNames names;
    if (keymap == nullptr) return names;
    for (const auto& [usage, code] : layoutKeys())
        if (auto text = keymap->baseText(code); !text.empty())
            names.emplace(usage, UnicodeText::upperCased(text));
    return names;
}

RunKeymap& RunKeymap::shared() {
    static RunKeymap instance([]() -> std::optional<Keymap> {
        Source source;
        {
            // The source is copied under the lock and run after its release, so a slow read does
            // not block `setSharedSource()`.
            const std::lock_guard guard(sharedKeymapSourceLock());
            source = sharedKeymapSource();
        }
        if (!source) return std::nullopt;
        return source();
    });
    return instance;
}

void RunKeymap::setSharedSource(Source source) {
    const std::lock_guard guard(sharedKeymapSourceLock());
    sharedKeymapSource() = std::move(source);
}

RunKeymap::Source RunKeymap::systemSource(xcb_connection_t* x11,
                                          std::filesystem::path defaultKeyboard) {
    // The connection is held as a bare pointer and used only when the source runs, so it must
    // still be open then.
    return [x11, file = std::move(defaultKeyboard)]() -> std::optional<Keymap> {
        if (x11 != nullptr) {
            // A failed read ends here and does not fall back to the file.
            auto keymap = Keymap::fromX11(x11);
            if (!keymap)
                keymapLog().error(
                    "the X server's keyboard layout cannot be read; keys get their US names");
            return keymap;
        }
        const auto names = KeymapNames::read(file);
        if (!names) return std::nullopt;
        auto keymap = Keymap::compile(*names);
        if (!keymap)
            keymapLog().error(
                "the keyboard layout \"{}\" (model \"{}\", variant \"{}\", options \"{}\") of {} "
                "does not compile; keys get their US names",
                names->layout, names->model, names->variant, names->options, file.string());
        return keymap;
    };
}

}  // namespace cobaltine
