#pragma once
// UpdateNetworkModule: loads the update network module (libcobaltine-network.so) once, from the
// first folder of `folders` that holds it, and makes the program's network from it. Loaded
// modules stay. A module that is missing or lacks its entry point is logged once, and gives no
// network.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_network/UpdateNetwork.h"

namespace cobaltine {

class UpdateNetworkModule {
  public:
    static constexpr const char* fileName = "libcobaltine-network.so";

    // Where the module lies for this program: beside it (the build tree), then in the program's
    // folder under the library folder (installed).
    [[nodiscard]] static std::vector<std::filesystem::path> programFolders();

    [[nodiscard]] static std::shared_ptr<const UpdateNetwork> load(
        const std::string& version, const std::vector<std::filesystem::path>& folders);
};

}  // namespace cobaltine
