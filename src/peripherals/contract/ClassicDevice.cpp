/*
 * Formats what is known of a classic device as diagnostic lines and derives its identity. Both
 * public reports go through lines, so they differ only in the service names.
 */
#include "peripherals/contract/ClassicDevice.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace cobaltine {

std::vector<std::string> ClassicDevice::report() const {
    return lines(true);
}

std::vector<std::string> ClassicDevice::anonymousReport() const {
    return lines(false);
}

std::vector<std::string> ClassicDevice::lines(bool withNames) const {
    std::vector<std::string> result{fmt::format("classic {}.{}", classMajor, classMinor)};
    // The source is printed in decimal, the other numbers in hexadecimal without padding: vendor
    // 0x0012 shows as "12".
    result.push_back(deviceID ? fmt::format("pnp {} {:x}:{:x} version {:x}", deviceID->source,
                                            deviceID->vendor, deviceID->product, deviceID->version)
                              : "pnp -");
    for (const ClassicService& service : services) {
        std::string line = "service " + fmt::format("{}", fmt::join(service.classes, ","));
        if (withNames) line += " \u00AB" + service.name + "\u00BB";
        // A service without a channel still gets its line, ending in "rfcomm -".
        line += " rfcomm " + (service.channel ? std::to_string(*service.channel) : "-");
        result.push_back(std::move(line));
    }
    return result;
}

// The kind rests on the major class alone, so a speaker also counts as a headset. Without a PnP
// record, product and unit are both none.
PeripheralIdentity ClassicDevice::identity() const {
    return PeripheralIdentity{
        .name = name,
        .connection = Connection::bluetooth,
        .firmware = std::nullopt,
        .serialNumber = std::nullopt,
        .kind = classMajor == audioVideo ? PeripheralKind::headset : PeripheralKind::unknown,
        .isRecognized = false,
        .product = deviceID ? std::optional(deviceID->productID()) : std::nullopt,
        .unit = deviceID ? std::optional(deviceID->productID().unit(std::nullopt)) : std::nullopt,
    };
}

}  // namespace cobaltine
