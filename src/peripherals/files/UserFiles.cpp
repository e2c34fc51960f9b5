#include "peripherals/files/UserFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "peripherals/BundleIdentifier.h"

namespace cobaltine {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path UserFiles::directory() {
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        data = xdg;
    else
        data = homeFolder() / ".local" / "share";
    return data / std::string(bundleIdentifier);
}

std::expected<Bytes, FileError> UserFiles::read(const std::filesystem::path& path) {
    if (path.empty()) return std::unexpected(FileError::unreadable);
    // Non-blocking, so that opening a pipe cannot hang; readAll refuses anything but a file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(FileError::unreadable);
    auto bytes = Folder::readAll(descriptor);
    ::close(descriptor);
    return bytes;
}

std::expected<void, FileError> UserFiles::save(ByteView data, const std::filesystem::path& path,
                                               bool isPrivate) {
    const std::string name = path.filename().string();
    if (!Folder::isComponent(name)) return std::unexpected(FileError::unwritable);
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    const auto folder = Folder::open(parent, Folder::Links::follow);
    if (!folder || !folder->replace(name, data, isPrivate))
        return std::unexpected(FileError::unwritable);
    return {};
}

}  // namespace cobaltine
