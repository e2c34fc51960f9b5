#pragma once
// The emulator's request log read as file deeds (writes begun, creations, deletions, with their
// file ids, in the order the device received them).
#include <cstdint>
#include <utility>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair {

// What a file request did.
enum class FileDeed { write, create, remove };
using FileDeeds = std::vector<std::pair<FileDeed, std::uint16_t>>;

[[nodiscard]] inline FileDeeds fileDeeds(const BragiEmulator& device) {
    FileDeeds deeds;
    std::uint16_t opened = 0;
    const auto idAt = [](const Bytes& payload, std::size_t at) {
        return static_cast<std::uint16_t>(payload.at(at) | (payload.at(at + 1) << 8));
    };
    for (const auto& request : device.requests()) {
        if (request.order == 0x0D) opened = idAt(request.payload, 1);
        if (request.order == 0x06) deeds.emplace_back(FileDeed::write, opened);
        if (request.order == 0x0B) deeds.emplace_back(FileDeed::create, idAt(request.payload, 0));
        if (request.order == 0x0C) deeds.emplace_back(FileDeed::remove, idAt(request.payload, 0));
    }
    return deeds;
}

}  // namespace cobaltine::corsair
