#pragma once
// FileFault: a file of the program's that could not be used: where it is, why, and, for one that
// could not be read, the name it is kept under beside it, so that nothing saved later replaces
// what it held. `unwritable` is a save that failed; the other errors are reads.
#include <filesystem>
#include <optional>
#include <string>

#include "peripherals/files/FileError.h"

namespace cobaltine {

struct FileFault {
    std::filesystem::path file;
    FileError error = FileError::unreadable;
    // The name in the same folder the unusable file was renamed to; none before it is kept
    // aside, or when it could not be.
    std::optional<std::string> keptAs;

    [[nodiscard]] bool isSave() const { return error == FileError::unwritable; }

    friend bool operator==(const FileFault&, const FileFault&) = default;
};

}  // namespace cobaltine
