#include "app/inputs/DesktopEntry.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace cobaltine {

namespace {

// A desktop entry is a few kilobytes; a larger file is not read.
constexpr off_t largestDesktopEntry = 1024 * 1024;

bool hasDesktopExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const auto dot = name.rfind('.');
    // A name that only begins with a dot has no extension.
    return dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "desktop";
}

// The whole file, when it is a regular file small enough to be a desktop entry. Opened without
// blocking, so a named pipe given as the path cannot stall the caller.
std::optional<std::string> desktopEntryText(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    const std::unique_ptr<const int, void (*)(const int*)> closer(
        &descriptor, [](const int* fd) { ::close(*fd); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > largestDesktopEntry)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        text.append(buffer, std::size_t(count));
        if (text.size() > std::size_t(largestDesktopEntry)) return std::nullopt;
    }
    return text;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// The file read as a key file; none when it is no small regular file or does not parse.
std::optional<KeyFile> desktopKeyFile(const std::string& path) {
    const auto text = desktopEntryText(path);
    if (!text) return std::nullopt;
    KeyFile file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_NONE,
                                   nullptr))
        return std::nullopt;
    return file;
}

}  // namespace

bool isApplicationEntry(std::string_view path) {
    if (path.empty() || path.front() != '/' || !hasDesktopExtension(path)) return false;
    const auto file = desktopKeyFile(std::string(path));
    if (!file) return false;
    const std::unique_ptr<gchar, decltype(&g_free)> start(g_key_file_get_start_group(file->get()),
                                                          g_free);
    if (!start || std::string_view(start.get()) != G_KEY_FILE_DESKTOP_GROUP) return false;
    const std::unique_ptr<gchar, decltype(&g_free)> type(
        g_key_file_get_string(file->get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE,
                              nullptr),
        g_free);
    return type && std::string_view(type.get()) == G_KEY_FILE_DESKTOP_TYPE_APPLICATION;
}

std::string applicationName(std::string_view path) {
    const std::string whole(path);
    std::string fallback = whole.substr(whole.rfind('/') + 1);
    if (hasDesktopExtension(fallback))
        fallback.resize(fallback.size() - std::string_view(".desktop").size());
    const auto file = desktopKeyFile(whole);
    if (!file) return fallback;
    const std::unique_ptr<gchar, decltype(&g_free)> name(
        g_key_file_get_locale_string(file->get(), G_KEY_FILE_DESKTOP_GROUP,
                                     G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr),
        g_free);
    return name && *name.get() != '\0' ? std::string(name.get()) : fallback;
}

}  // namespace cobaltine
