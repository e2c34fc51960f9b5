#pragma once
// Folder: an open directory whose files are read, replaced, created once and removed by name,
// relative to the open folder and never through a path. A name is one path component; nothing
// follows a symbolic link at a name and nothing is removed recursively. A file written here is
// either complete or absent: it is created 0600 (or with the caller's shared mode) under a
// temporary name before any byte is written, fsync'd, then renamed or linked into place. The
// folder is synced after each name it writes and each name it takes away again, before the call
// returns, and make() syncs the parent of each folder it creates, so these changes reach the disk
// in the order they were made even where the file system reorders directory changes: a journal
// kept in several files relies on that order, and a file written into a new folder on the folder
// staying.
#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "peripherals/Bytes.h"
#include "peripherals/files/FileError.h"

namespace cobaltine {

class Folder {
  public:
    // The largest file any store keeps or reads (1 MiB).
    static constexpr std::size_t maximumSize = 1'048'576;

    // Whether the folder's own last path component may be a symbolic link. The program's folder
    // refuses one; a folder the user picked for a file may be reached through a link.
    enum class Links { follow, refuse };
    // What create() did.
    enum class Creation { created, existed, failed };

    // An existing folder, or none.
    [[nodiscard]] static std::optional<Folder> open(const std::filesystem::path& path,
                                                    Links links = Links::refuse);
    // The folder, created with any missing parents (each 0700) when absent, and set to 0700.
    // Each folder created is on disk in its parent before this returns.
    [[nodiscard]] static std::optional<Folder> make(const std::filesystem::path& path);

    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    ~Folder();

    // The whole content of the regular file under the name: unreadable for a link, a folder or
    // anything else, tooLarge above maximumSize.
    [[nodiscard]] std::expected<Bytes, FileError> read(std::string_view name) const;
    // The status of the item under the name without following a link, or none.
    [[nodiscard]] std::optional<struct stat> status(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const { return status(name).has_value(); }
    // Replaces the file under the name with a complete new one. A private file is 0600; a shared
    // one gets 0666 less the umask. A folder under the name is never replaced.
    [[nodiscard]] bool replace(std::string_view name, ByteView bytes, bool isPrivate) const;
    // Writes a new private file under the name unless some item has the name already (then
    // `existed`: of two writers exactly one creates the name). Once linked, `verify` decides
    // whether the file may stay; when it may not, the name is removed again, but only while it
    // still refers to the file just written, and that removal is on disk before this returns.
    [[nodiscard]] Creation create(std::string_view name, ByteView bytes,
                                  const std::function<bool()>& verify) const;
    // Removes the file or link under the name (never a folder, never a link's target); true when
    // nothing has the name afterwards. A removal is on disk before this returns.
    [[nodiscard]] bool remove(std::string_view name) const;
    // Renames whatever has the name (a file, a folder, a link itself, never its target) to
    // `aside`, or, while that is taken, to `aside` + ".2" up to ".100", never replacing anything:
    // a file that cannot be used is kept beside its replacement. The name taken, none when nothing
    // was renamed (also when nothing had the name). The rename is on disk before this returns.
    [[nodiscard]] std::optional<std::string> keepAside(std::string_view name,
                                                       std::string_view aside) const;

    // One path component: not empty, not "." or "..", no "/" and no NUL.
    [[nodiscard]] static bool isComponent(std::string_view name);
    // Reads an open descriptor to its end, refusing anything but a regular file and more than
    // maximumSize bytes.
    [[nodiscard]] static std::expected<Bytes, FileError> readAll(int descriptor);

  private:
    explicit Folder(int descriptor) : descriptor_(descriptor) {}
    // Syncs the folder, so the names written or removed so far stay so after a power cut.
    void flush() const;
    int descriptor_ = -1;
};

// The name rule of every store file: one component, at most 255 bytes, not beginning with "."
// (temporary files do), no "..", no "/" and no control character.
[[nodiscard]] bool isStoreName(std::string_view name);

}  // namespace cobaltine
