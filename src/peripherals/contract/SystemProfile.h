#pragma once
// SystemProfile: devices shown only with what the operating system reports about them.
#include <string>
#include <vector>

namespace cobaltine {

struct SystemProfile {
    std::string id;
    std::vector<int> vendorIDs;
    // Brand words stripped from the system's device names.
    std::vector<std::string> brands;
};

}  // namespace cobaltine
