#pragma once
// FileError: why a file of the program's could not be read, used or written.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

// `malformed`: read whole, but not of the form its owner keeps (truncated, garbled, a value of
// another type).
enum class FileError { unreadable, tooLarge, unwritable, malformed };

template <>
struct EnumNames<FileError> {
    static constexpr std::array cases{
        NamedCase{FileError::unreadable, "unreadable"},
        NamedCase{FileError::tooLarge, "tooLarge"},
        NamedCase{FileError::unwritable, "unwritable"},
        NamedCase{FileError::malformed, "malformed"},
    };
};

}  // namespace cobaltine
