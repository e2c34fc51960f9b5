// Bragi emulator presets with live or stored DPI stages, receivers with and without a polling
// rate limit, and an analog keyboard with key-travel files. The files are laid out from the
// file formats' tables: little-endian numbers, list files of a 2-byte head, a count and entries.
#include <string>

#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair::CorsairPresets {

namespace {

// Property ids, from the protocol's table.
constexpr std::uint16_t pollingRateID = 0x0001;
constexpr std::uint16_t liftOffID = 0x0006;
constexpr std::uint16_t activeStageID = 0x001E;
constexpr std::uint16_t enabledStagesID = 0x001F;
constexpr std::uint16_t firstProfileStageID = 0x004F;
constexpr std::uint16_t secondProfileStageID = 0x0050;
constexpr std::uint16_t activeProfileID = 0x006E;
constexpr std::uint16_t maximumPollingRateID = 0x0096;

void put16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes profileList(const std::vector<std::uint16_t>& profiles) {
    Bytes list{0x00, 0x00};
    put16(list, static_cast<std::uint16_t>(profiles.size()));
    for (const std::uint16_t id : profiles)
        put16(list, id);
    return list;
}

// A profile file: properties at offset 8, actuation at 24, the name at 32, then release and
// trigger after the name (and the field that must stay 0).
Bytes profileFile(std::uint16_t properties, std::uint16_t actuation, std::uint16_t release,
                  std::uint16_t trigger, const std::string& name) {
    Bytes file(30, 0);
    file[8] = static_cast<std::uint8_t>(properties);
    file[9] = static_cast<std::uint8_t>(properties >> 8);
    file[24] = static_cast<std::uint8_t>(actuation);
    file[25] = static_cast<std::uint8_t>(actuation >> 8);
    put16(file, static_cast<std::uint16_t>(name.size()));
    file.insert(file.end(), name.begin(), name.end());
    file.push_back(0x00);
    for (const std::uint16_t id : {release, std::uint16_t{0}, trigger, std::uint16_t{0}})
        put16(file, id);
    return file;
}

Bytes propertiesFile(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& values) {
    Bytes file{0x00, 0x00};
    put16(file, static_cast<std::uint16_t>(values.size()));
    for (const auto& [id, value] : values) {
        put16(file, id);
        put32(file, value);
    }
    return file;
}

BragiEmulator::Config withoutLiveStages(BragiEmulator::Config config) {
    for (std::uint16_t id = 0x0018; id <= 0x001C; ++id)
        config.peripheral.erase(id);
    config.peripheral.erase(activeStageID);
    config.peripheral.erase(enabledStagesID);
    return config;
}

}  // namespace

BragiEmulator::Config liveStages() {
    auto config = model(0x2B1C, true);
    config.peripheral[pollingRateID] = 4;
    config.peripheral[maximumPollingRateID] = 7;
    config.peripheral[liftOffID] = 3;
    config.peripheral[activeStageID] = 1;
    return config;
}

BragiEmulator::Config storedStages() {
    auto config = withoutLiveStages(model(0x2B1C, true));
    config.peripheral[pollingRateID] = 4;
    config.peripheral[activeProfileID] = 0;
    config.peripheral[firstProfileStageID] = 1;
    config.peripheral[secondProfileStageID] = 0;
    config.files[profileListFile] = profileList({firstProfileFile, secondProfileFile});
    config.files[firstProfileFile] = profileFile(firstPropertiesFile, 0, 0, 0, "Work");
    config.files[secondProfileFile] = profileFile(secondPropertiesFile, 0, 0, 0, "Play");
    config.files[firstPropertiesFile] = propertiesFile({
        {0x18, 800},
        {0x19, 1600},
        {0x1A, 3200},
        {0x1B, 6400},
        {0x1C, 12800},
        {0x1D, 400},
        {0x1F, 0x8000'0003},
        {0x2F, 0x00FF'8000},
        {0x30, 0x0000'00FF},
        {0x34, 0x00FF'FFFF},
    });
    config.files[secondPropertiesFile] = propertiesFile({
        {0x18, 400},
        {0x19, 800},
        {0x1A, 1200},
        {0x1B, 1600},
        {0x1C, 2000},
        {0x1F, 0x0000'001F},
    });
    return config;
}

BragiEmulator::Config receiverWithMaximum() {
    auto config = receiver();
    config.receiver[pollingRateID] = 4;
    config.receiver[maximumPollingRateID] = 7;
    return config;
}

BragiEmulator::Config receiverWithoutMaximum() {
    auto config = receiver();
    config.receiver[pollingRateID] = 5;
    config.receiver.erase(maximumPollingRateID);
    return config;
}

BragiEmulator::Config clipper(bool hasTrigger) {
    auto config = model(0x2B31, true);
    config.peripheral[activeProfileID] = 0;
    config.files[profileListFile] = profileList({firstProfileFile});
    config.files[firstProfileFile] = profileFile(firstPropertiesFile, actuationFile, releaseFile,
                                                 hasTrigger ? triggerFile : 0, "Type");
    config.files[firstPropertiesFile] = propertiesFile({{0x06, 3}});
    // Entries: key index, mode (1: adjustable), distance in tenths.
    config.files[actuationFile] = {0x30, 0x00, 0x03, 0x10, 0x01, 0x14,
                                   0x11, 0x01, 0x14, 0x12, 0x00, 0x0A};
    config.files[releaseFile] = {0x30, 0x00, 0x03, 0x10, 0x01, 0x13,
                                 0x11, 0x01, 0x13, 0x12, 0x00, 0x09};
    // Entries: key index, mode (3: on and continuous), a byte kept, press and release tenths.
    if (hasTrigger)
        config.files[triggerFile] = {0x36, 0x00, 0x03, 0x10, 0x03, 0x00, 0x05, 0x07, 0x11,
                                     0x03, 0x00, 0x05, 0x07, 0x12, 0x00, 0x00, 0x05, 0x05};
    return config;
}

}  // namespace cobaltine::corsair::CorsairPresets
