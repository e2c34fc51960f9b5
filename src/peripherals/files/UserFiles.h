#pragma once
// UserFiles: the program's folder, and the bounded whole-file read and atomic save used by every
// store and for the files the user opens and saves.
#include <cstddef>
#include <expected>
#include <filesystem>

#include "peripherals/Bytes.h"
#include "peripherals/files/FileError.h"
#include "peripherals/files/Folder.h"

namespace cobaltine {

class UserFiles {
  public:
    UserFiles() = delete;

    static constexpr std::size_t maximumSize = Folder::maximumSize;

    // $XDG_DATA_HOME/<bundle id>, or ~/.local/share/<bundle id> when that is unset or relative.
    [[nodiscard]] static std::filesystem::path directory();
    // $XDG_CONFIG_HOME/<bundle id>, or ~/.config/<bundle id> when that is unset or relative: the
    // folder of the user defaults.
    [[nodiscard]] static std::filesystem::path configurationDirectory();

    // $XDG_CACHE_HOME/<bundle id>, or ~/.cache/<bundle id> when that is unset or relative: the
    // folder of files the program may lose, such as the mailed diagnostic reports.
    [[nodiscard]] static std::filesystem::path cacheDirectory();
    // The whole regular file: unreadable for an empty path, a folder or anything that cannot be
    // opened; tooLarge above 1 MiB (never reads more than one byte past it).
    [[nodiscard]] static std::expected<Bytes, FileError> read(const std::filesystem::path& path);
    // Replaces the file atomically with the data; a private file is 0600 from its creation on.
    // Creates no folder. Fails with unwritable, and never after the new content is in place.
    [[nodiscard]] static std::expected<void, FileError> save(ByteView data,
                                                             const std::filesystem::path& path,
                                                             bool isPrivate);
};

}  // namespace cobaltine
