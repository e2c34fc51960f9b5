#pragma once
// The event nodes ("event7") of the input devices with a name, read from sysfs: how a program
// finds the uinput devices it or the remapper made.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cobaltine::bench {

[[nodiscard]] inline std::vector<std::string> inputNodesNamed(const std::string& name) {
    std::vector<std::string> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
        const std::string node = entry.path().filename().string();
        if (!node.starts_with("event")) continue;
        std::ifstream file(entry.path() / "device" / "name");
        std::string read;
        std::getline(file, read);
        if (read == name) nodes.push_back(node);
    }
    return nodes;
}

}  // namespace cobaltine::bench
