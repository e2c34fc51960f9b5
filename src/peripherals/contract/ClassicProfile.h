#pragma once
// ClassicProfile: how a driver catalogue recognises its paired classic Bluetooth devices and
// builds their device objects over the chosen service's byte stream.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

    std::string id;
    std::set<int> vendorIDs;            // empty: any vendor
    std::vector<std::string> services;  // service class UUID texts, in order of preference
    Make make;                          // thread-safe
};

}  // namespace cobaltine
