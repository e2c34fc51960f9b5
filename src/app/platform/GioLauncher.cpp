/*
 * Starts a desktop entry through GIO functions looked up at run time, so the program itself need
 * not link to the library. The first launch loads them once for the whole process, and a failure
 * to load is kept and reported by every later launch.
 */
#include "app/platform/GioLauncher.h"

#include <dlfcn.h>
#include <gio/gdesktopappinfo.h>

#include <mutex>

namespace cobaltine {

namespace {

// The few GIO and GObject functions a launch needs, resolved from the loaded library.
struct GioCalls {
    decltype(&g_desktop_app_info_new_from_filename) appInfoFromFile = nullptr;
    decltype(&g_app_info_launch) launch = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    std::string failure;  // why the calls are missing, when they are
};

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const GioCalls& gioCalls() {
    static GioCalls calls;
    static std::once_flag loaded;
    // Callers arriving together wait here until the first has finished loading.
    std::call_once(loaded, [] {
        // Never unloaded: GObject registers types that must outlive every use.
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            calls.failure = error ? error : "libgio-2.0.so.0 does not load";
            return;
        }
        if (!resolve(library, "g_desktop_app_info_new_from_filename", calls.appInfoFromFile) ||
            !resolve(library, "g_app_info_launch", calls.launch) ||
            !resolve(library, "g_object_unref", calls.unref) ||
            !resolve(library, "g_error_free", calls.freeError)) {
            // Drops the functions already found too, so the table is either complete or carries a
            // failure.
            calls = GioCalls{.failure = "libgio-2.0.so.0 lacks a function a launch needs"};
        }
    });
    return calls;
}

}  // namespace

GioLauncher::Result GioLauncher::launch(const std::string& path) {
    const GioCalls& gio = gioCalls();
    // The pointers may be called only when no failure is recorded.
    if (!gio.failure.empty()) return {Outcome::unavailable, gio.failure};
    GDesktopAppInfo* info = gio.appInfoFromFile(path.c_str());
    // GIO gives null for a file it cannot load as a desktop entry.
    if (info == nullptr) return {Outcome::notAnApplication, {}};
    GError* error = nullptr;
    Result result{Outcome::started, {}};
    // No files and no launch context are passed on.
    if (!gio.launch(reinterpret_cast<GAppInfo*>(info), nullptr, nullptr, &error)) {
        result = {Outcome::failed, error && error->message ? error->message : "no reason given"};
    }
    // Both the error and the entry's object are owned here and released after the reason was
    // copied.
    if (error != nullptr) gio.freeError(error);
    gio.unref(info);
    return result;
}

}  // namespace cobaltine
