#pragma once
// ClassicLink: what the classic Bluetooth source hands a driver's `make` for one opened device:
// who it is, what is known of it, the service its profile chose (which has a channel) and the
// byte stream over that service's RFCOMM channel.
#include <memory>
#include <string>
#include <vector>

#include "peripherals/contract/ClassicDevice.h"
#include "peripherals/contract/ClassicService.h"
#include "peripherals/contract/PeripheralIdentity.h"
#include "peripherals/contract/StreamTransport.h"

namespace cobaltine {

struct ClassicLink {
    PeripheralIdentity identity;
    ClassicDevice device;
    ClassicService service;
    std::shared_ptr<StreamTransport> channel;

    // The device's report, then "channel <n>" ("-" without one).
    [[nodiscard]] std::vector<std::string> report() const;
};

}  // namespace cobaltine
