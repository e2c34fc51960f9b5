/*
 * Holds a driver's criteria for classic devices and picks the service to talk over. The
 * constructor normalises and checks the lists that service later searches.
 */
#include "peripherals/contract/ClassicProfile.h"

#include <algorithm>
#include <cctype>

#include "peripherals/Require.h"

namespace cobaltine {

ClassicProfile::ClassicProfile(std::string id, std::set<int> vendorIDs,
                               std::vector<std::string> services, Make make)
    : id(std::move(id)),
      vendorIDs(std::move(vendorIDs)),
      services(std::move(services)),
      make(std::move(make)) {
    // The parameters of the same names have been moved from, so the body must use this-> to reach
    // the members. Upper case is needed because ClassicService stores its classes that way and
    // service compares exactly.
    for (std::string& s : this->services)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    COBALTINE_REQUIRE(!this->services.empty(), "a classic profile lists services");
    COBALTINE_REQUIRE(!this->vendorIDs.empty() ||
                          std::find(this->services.begin(), this->services.end(), serialPort) ==
                              this->services.end(),
                      "a classic profile for any vendor does not claim the serial port");
}

std::optional<ClassicService> ClassicProfile::service(const ClassicDevice& device) const {
    if (!vendorIDs.empty() && (!device.deviceID || !vendorIDs.contains(device.deviceID->vendor)))
        return std::nullopt;
    // The profile's order is the outer loop and so outranks the device's: with "1108" listed
    // before "1101", a device offering "1101" first still yields "1108" if that service has a
    // channel.
    for (const std::string& wanted : services)
        for (const ClassicService& offered : device.services)
            if (offered.channel && std::find(offered.classes.begin(), offered.classes.end(),
                                             wanted) != offered.classes.end())
                return offered;
    return std::nullopt;
}

}  // namespace cobaltine
