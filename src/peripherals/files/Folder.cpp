#include "peripherals/files/Folder.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace cobaltine {
namespace {

// "." followed by a fresh random UUID: never a store name, never shared by two writers.
std::string temporaryName() {
    if (sodium_init() < 0) return {};
    std::array<std::uint8_t, 16> id{};
    randombytes_buf(id.data(), id.size());
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);  // version 4
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name = ".";
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) name.push_back('-');
        name.push_back(hex[id[i] >> 4]);
        name.push_back(hex[id[i] & 0x0F]);
    }
    return name;
}

bool writeAll(int descriptor, ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file under a fresh temporary name holding the bytes on disk, its descriptor still open;
// none (and no file left) when any step fails.
std::optional<std::pair<std::string, int>> writeTemporary(int folder, ByteView bytes,
                                                          bool isPrivate) {
    const std::string name = temporaryName();
    if (name.empty()) return std::nullopt;
    // The mode applies from creation on, so a private file is never readable by others, not even
    // while it is empty.
    const int descriptor =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 isPrivate ? 0600 : 0666);
    if (descriptor < 0) return std::nullopt;
    // The umask may have taken bits away; a private file is exactly 0600.
    const bool written = (!isPrivate || ::fchmod(descriptor, 0600) == 0) &&
                         writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    if (!written) {
        ::close(descriptor);
        ::unlinkat(folder, name.c_str(), 0);
        return std::nullopt;
    }
    return std::pair{name, descriptor};
}

// How many names keepAside tries: the aside name, then ".2" to this.
constexpr int asideAttempts = 100;

}  // namespace

bool Folder::isComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool isStoreName(std::string_view name) {
    if (!Folder::isComponent(name) || name.size() > 255 || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::optional<Folder> Folder::open(const std::filesystem::path& path, Links links) {
    if (path.empty()) return std::nullopt;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    const int descriptor = ::open(path.c_str(), flags);
    if (descriptor < 0) return std::nullopt;
    return Folder(descriptor);
}

std::optional<Folder> Folder::make(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    std::filesystem::path partial;
    for (const auto& component : path) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // A new folder's entry is its parent's: only syncing the parent keeps it after a
            // power cut, and with it whatever is written into the folder later. The parent was
            // reached as mkdir reached it, through any link.
            const std::filesystem::path parent = partial.parent_path();
            if (const auto above = open(parent.empty() ? "." : parent, Links::follow))
                above->flush();
        } else if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    std::optional<Folder> folder = open(path, Links::refuse);
    if (!folder || ::fchmod(folder->descriptor_, 0700) != 0) return std::nullopt;
    return folder;
}

Folder::Folder(Folder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

Folder::~Folder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<Bytes, FileError> Folder::readAll(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected(FileError::unreadable);
    // One byte more than the limit tells a file at the limit from a larger one without reading
    // the rest. The buffer starts at the size the file reports (one byte over, to see its end)
    // and grows only for a file that grew meanwhile: most files are small, and filling a buffer
    // of the whole limit for each read made every read cost a megabyte.
    const auto reported = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    Bytes bytes(std::min(reported, maximumSize) + 1);
    std::size_t done = 0;
    while (true) {
        if (done == bytes.size()) {
            if (bytes.size() > maximumSize) break;
            bytes.resize(std::min(bytes.size() * 2, maximumSize + 1));
        }
        const ssize_t n = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(FileError::unreadable);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maximumSize) return std::unexpected(FileError::tooLarge);
    bytes.resize(done);
    return bytes;
}

std::expected<Bytes, FileError> Folder::read(std::string_view name) const {
    if (!isComponent(name)) return std::unexpected(FileError::unreadable);
    // Non-blocking, so that a pipe under the name cannot stall the open; readAll refuses it.
    const int descriptor = ::openat(descriptor_, std::string(name).c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(FileError::unreadable);
    auto bytes = readAll(descriptor);
    ::close(descriptor);
    return bytes;
}

std::optional<struct stat> Folder::status(std::string_view name) const {
    if (!isComponent(name)) return std::nullopt;
    struct stat info {};
    if (::fstatat(descriptor_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

bool Folder::replace(std::string_view name, ByteView bytes, bool isPrivate) const {
    if (!isComponent(name)) return false;
    const auto temporary = writeTemporary(descriptor_, bytes, isPrivate);
    if (!temporary) return false;
    const auto& [temporaryFile, descriptor] = *temporary;
    const bool closed = ::close(descriptor) == 0;
    if (!closed || ::renameat(descriptor_, temporaryFile.c_str(), descriptor_,
                              std::string(name).c_str()) != 0) {
        ::unlinkat(descriptor_, temporaryFile.c_str(), 0);
        return false;
    }
    flush();
    return true;
}

Folder::Creation Folder::create(std::string_view name, ByteView bytes,
                                const std::function<bool()>& verify) const {
    if (!isComponent(name)) return Creation::failed;
    const auto temporary = writeTemporary(descriptor_, bytes, true);
    if (!temporary) return Creation::failed;
    const auto& [temporaryFile, descriptor] = *temporary;
    const std::string finalName(name);
    Creation result = Creation::failed;
    // A hard link never replaces an existing name, so of two writers exactly one creates it.
    const bool linked =
        ::linkat(descriptor_, temporaryFile.c_str(), descriptor_, finalName.c_str(), 0) == 0;
    if (linked) {
        flush();
        if (verify()) {
            result = Creation::created;
        } else {
            // The descriptor is still open, so the file's inode cannot have been reused by
            // whatever may have taken the name since.
            struct stat ours {};
            const auto now = status(name);
            if (::fstat(descriptor, &ours) == 0 && now && now->st_dev == ours.st_dev &&
                now->st_ino == ours.st_ino)
                ::unlinkat(descriptor_, finalName.c_str(), 0);
        }
    } else if (errno == EEXIST) {
        result = Creation::existed;
    }
    ::close(descriptor);
    ::unlinkat(descriptor_, temporaryFile.c_str(), 0);
    // The link was synced above; without another sync a power cut could bring back a refused
    // file under the name, where the next writer would take it for one that read back, and the
    // temporary name beside it.
    if (linked) flush();
    return result;
}

void Folder::flush() const {
    // The change is made either way; a failed flush of the folder changes nothing about that.
    ::fsync(descriptor_);
}

bool Folder::remove(std::string_view name) const {
    if (!isComponent(name)) return false;
    // Without AT_REMOVEDIR this removes a file or the link itself and refuses a folder.
    const std::string file(name);
    if (::unlinkat(descriptor_, file.c_str(), 0) == 0) flush();
    struct stat info {};
    return ::fstatat(descriptor_, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

std::optional<std::string> Folder::keepAside(std::string_view name, std::string_view aside) const {
    if (!isComponent(name) || !isComponent(aside)) return std::nullopt;
    const std::string from(name);
    for (int attempt = 1; attempt <= asideAttempts; ++attempt) {
        std::string to(aside);
        if (attempt > 1) to += "." + std::to_string(attempt);
        // RENAME_NOREPLACE keeps an earlier file that already has the name; a rename moves a
        // link itself, never its target.
        if (::renameat2(descriptor_, from.c_str(), descriptor_, to.c_str(), RENAME_NOREPLACE) ==
            0) {
            flush();
            return to;
        }
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

}  // namespace cobaltine
