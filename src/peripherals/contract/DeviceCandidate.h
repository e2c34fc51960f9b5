#pragma once
// DeviceCandidate: one device a source offers to the device store.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cobaltine {

struct DeviceCandidate {
    std::uint64_t id = 0;       // the source's identifier of the device
    std::string source{};       // id of the DeviceSource that found it
    std::int64_t location = 0;  // physical location; 0 when the system reports none
    std::optional<int> slot{};  // a position within that location
    int vendorID = 0;
    int productID = 0;
    std::string name{};  // product name to show
    std::string manufacturer{};
    std::string serialNumber{};

    // The location in decimal, then "." and the slot when there is one ("20", "20.3"): the
    // store compares addresses to find the candidates of one physical device.
    [[nodiscard]] std::string address() const;

    friend bool operator==(const DeviceCandidate&, const DeviceCandidate&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::DeviceCandidate> {
    std::size_t operator()(const cobaltine::DeviceCandidate& c) const noexcept;
};
