#pragma once
// A device's file store as a map for the pure file readers: an absent file reads empty, as the
// link reads it; a file may be set to fail instead. Also builds profile files field by field.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corsair_device/files/BragiProfile.h"

namespace cobaltine::corsair::testing {

struct BragiFileMap {
    std::map<std::uint16_t, Bytes> files;
    std::map<std::uint16_t, PeripheralError> failures;
    std::vector<std::uint16_t> reads;

    [[nodiscard]] BragiProfile::Read reader() {
        return [this](std::uint16_t id) -> Result<Bytes> {
            reads.push_back(id);
            if (const auto failure = failures.find(id); failure != failures.end())
                return fail(failure->second);
            const auto file = files.find(id);
            return file == files.end() ? Bytes{} : file->second;
        };
    }
};

// A profile file: six leading bytes 0xA0..0xA5, the ids at their offsets (6...28), the name,
// the byte after the name 0xEE, then the four post-name ids.
inline Bytes bragiProfileFile(const std::map<std::size_t, std::uint16_t>& ids,
                              const std::string& name,
                              const std::vector<std::uint16_t>& afterName = {0, 0, 0, 0}) {
    Bytes file{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    file.resize(32, 0);
    for (const auto& [offset, id] : ids) {
        file[offset] = static_cast<std::uint8_t>(id & 0xFF);
        file[offset + 1] = static_cast<std::uint8_t>(id >> 8);
    }
    file[30] = static_cast<std::uint8_t>(name.size() & 0xFF);
    file[31] = static_cast<std::uint8_t>(name.size() >> 8);
    file.insert(file.end(), name.begin(), name.end());
    file.push_back(0xEE);
    for (const std::uint16_t id : afterName) {
        file.push_back(static_cast<std::uint8_t>(id & 0xFF));
        file.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    return file;
}

// A list file (head 0x5A 0xA5) of 2-byte ids.
inline Bytes bragiListFile(const std::vector<std::uint16_t>& ids) {
    Bytes file{0x5A, 0xA5, static_cast<std::uint8_t>(ids.size()), 0};
    for (const std::uint16_t id : ids) {
        file.push_back(static_cast<std::uint8_t>(id & 0xFF));
        file.push_back(static_cast<std::uint8_t>(id >> 8));
    }
    return file;
}

}  // namespace cobaltine::corsair::testing
