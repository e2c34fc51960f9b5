#pragma once
// FileError: why UserFiles could not read or write a file.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class FileError { unreadable, tooLarge, unwritable };

template <>
struct EnumNames<FileError> {
    static constexpr std::array cases{
        NamedCase{FileError::unreadable, "unreadable"},
        NamedCase{FileError::tooLarge, "tooLarge"},
        NamedCase{FileError::unwritable, "unwritable"},
    };
};

}  // namespace cobaltine
