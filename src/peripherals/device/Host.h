#pragma once
// Host: one computer or phone a multi-host device is paired with.
#include <optional>
#include <string>

#include "peripherals/device/HostID.h"

namespace cobaltine {

struct Host {
    HostID id;
    std::optional<std::string> name;  // when the device knows it
    std::optional<int> slot;          // the device's slot number, when its slots are numbered
    bool isThis = false;              // the host is this computer
    bool isConnected = false;         // the device is connected to it now

    friend bool operator==(const Host&, const Host&) = default;
};

}  // namespace cobaltine
