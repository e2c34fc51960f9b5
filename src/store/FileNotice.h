#pragma once
// FileNotice: a file the program could not use, as the window tells it until it is mended: the
// settings file, or the findings file of a device's model with the name of the device it was read
// or saved for.
#include <optional>
#include <string>

#include "peripherals/files/FileFault.h"

namespace cobaltine {

struct FileNotice {
    FileFault fault;
    std::optional<std::string> device;  // none: the settings file

    friend bool operator==(const FileNotice&, const FileNotice&) = default;
};

}  // namespace cobaltine
