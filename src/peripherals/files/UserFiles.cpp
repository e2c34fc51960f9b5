/*
 * Finds the program's data, configuration and cache folders from the environment, and reads and
 * saves whole files through Folder. Each folder is a base directory with the bundle identifier
 * appended, and the home folder is looked up only when the variable gives no absolute path.
 * Failures of both file calls come back as a FileError.
 */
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
    // Backs the strings of the passwd entry: `pw_dir` points into it, so the path returned below
    // has to copy the text before the buffer goes.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r also returns 0 when no entry matches and then leaves `found` null, so both are
    // checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

// The base folder named by the variable, or the fallback inside the home folder. A relative value
// is invalid and ignored, as the base-directory rules say.
std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& fallback) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg && xdg[0] == '/') return xdg;
    return homeFolder() / fallback;
}

}  // namespace

std::filesystem::path UserFiles::directory() {
    return baseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share") /
           std::string(bundleIdentifier);
}

std::filesystem::path UserFiles::configurationDirectory() {
    return baseFolder("XDG_CONFIG_HOME", ".config") / std::string(bundleIdentifier);
}

std::filesystem::path UserFiles::cacheDirectory() {
    return baseFolder("XDG_CACHE_HOME", ".cache") / std::string(bundleIdentifier);
}

std::expected<Bytes, FileError> UserFiles::read(const std::filesystem::path& path) {
    if (path.empty()) return std::unexpected(FileError::unreadable);
    // Non-blocking, so that opening a pipe cannot hang; readAll refuses anything but a file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(FileError::unreadable);
    // Held rather than returned at once, so that the descriptor is closed after success and
    // failure alike.
    auto bytes = Folder::readAll(descriptor);
    ::close(descriptor);
    return bytes;
}

std::expected<void, FileError> UserFiles::save(ByteView data, const std::filesystem::path& path,
                                               bool isPrivate) {
    const std::string name = path.filename().string();
    if (!Folder::isComponent(name)) return std::unexpected(FileError::unwritable);
    // A bare name such as "keys.json" has no parent path, so the current folder stands in for it.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    const auto folder = Folder::open(parent, Folder::Links::follow);
    if (!folder || !folder->replace(name, data, isPrivate))
        return std::unexpected(FileError::unwritable);
    return {};
}

}  // namespace cobaltine
