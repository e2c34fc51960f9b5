#pragma once
// ClassicProfile: how a driver catalogue recognises its paired classic Bluetooth devices and
// builds their device objects over the chosen service's byte stream.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peripherals/contract/ClassicDevice.h"
#include "peripherals/contract/ClassicService.h"

namespace cobaltine {

class Peripheral;
struct ClassicLink;  // what the classic source hands a driver for one opened device

class ClassicProfile {
  public:
    using Make = std::function<std::shared_ptr<Peripheral>(const ClassicLink&)>;

    // The serial-port service class, which only a profile with vendor ids may claim.
    static constexpr const char* serialPort = "1101";

    // Upper-cases the services. Stops the program when no service is listed, or when a profile
    // for any vendor lists the serial port class.
    ClassicProfile(std::string id, std::set<int> vendorIDs, std::vector<std::string> services,
                   Make make);

    // The service a driver of this profile talks over on the device: none when the profile names
    // vendors and the device's PnP record is of none of them; else, for the first of the
    // profile's classes (in its order) that some service with a channel lists, the first such
    // service in the device's order. A service without a channel is never chosen.
    [[nodiscard]] std::optional<ClassicService> service(const ClassicDevice& device) const;

    std::string id;
    std::set<int> vendorIDs;            // empty: any vendor
    std::vector<std::string> services;  // service class UUID texts, in order of preference
    Make make;                          // thread-safe
};

}  // namespace cobaltine
