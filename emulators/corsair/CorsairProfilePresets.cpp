// Bragi emulator presets with live or stored DPI stages, receivers with and without a polling
// rate limit, and an analog keyboard with key-travel files. Profile, list and properties files are
// made like the factory files; the key-travel files are written out byte by byte.
#include <string>

#include "emulators/corsair/CorsairPresets.h"

#include "emulators/corsair/CorsairFactoryFiles.h"

namespace cobaltine::corsair::CorsairPresets {

namespace {

// Property ids, from the protocol's table.
constexpr std::uint16_t storedPollingRateID = 0x0001;
constexpr std::uint16_t storedLiftOffID = 0x0006;
constexpr std::uint16_t storedActiveStageID = 0x001E;
constexpr std::uint16_t firstProfileStageID = 0x004F;
constexpr std::uint16_t secondProfileStageID = 0x0050;
constexpr std::uint16_t storedActiveProfileID = 0x006E;
constexpr std::uint16_t maximumPollingRateID = 0x0096;

// A profile file naming its properties file (offset 8) and, when given, its actuation file
// (offset 24) with the release and trigger files after the name.
Bytes linkedProfile(const std::string& name, std::uint16_t properties, std::uint16_t actuation = 0,
                    std::uint16_t release = 0, std::uint16_t trigger = 0) {
    using namespace CorsairFactoryFiles;
    Bytes file = linking(profileFile(name), propertiesOffset, properties);
    file = linking(std::move(file), actuationOffset, actuation);
    file = linking(std::move(file), releaseOffset(name), release);
    return linking(std::move(file), triggerOffset(name), trigger);
}

}  // namespace

BragiEmulator::Config liveStages() {
    auto config = model(0x2B1C, true);
    config.peripheral[storedPollingRateID] = 4;
    config.peripheral[maximumPollingRateID] = 7;
    config.peripheral[storedLiftOffID] = 3;
    config.peripheral[storedActiveStageID] = 1;
    return config;
}

BragiEmulator::Config storedStages() {
    auto config = withoutLiveStages(model(0x2B1C, true));
    config.files.clear();  // the stored profiles below stand in for the factory ones
    config.peripheral[storedPollingRateID] = 4;
    config.peripheral[storedActiveProfileID] = 0;
    config.peripheral[firstProfileStageID] = 1;
    config.peripheral[secondProfileStageID] = 0;
    config.files[profileListFile] =
        CorsairFactoryFiles::profileList({firstProfileFile, secondProfileFile});
    config.files[firstProfileFile] = linkedProfile("Work", firstPropertiesFile);
    config.files[secondProfileFile] = linkedProfile("Play", secondPropertiesFile);
    config.files[firstPropertiesFile] = CorsairFactoryFiles::propertiesFile({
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
    config.files[secondPropertiesFile] = CorsairFactoryFiles::propertiesFile({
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
    config.receiver[storedPollingRateID] = 4;
    config.receiver[maximumPollingRateID] = 7;
    return config;
}

BragiEmulator::Config receiverWithoutMaximum() {
    auto config = receiver();
    config.receiver[storedPollingRateID] = 5;
    config.receiver.erase(maximumPollingRateID);
    return config;
}

BragiEmulator::Config clipper(bool hasTrigger) {
    auto config = model(0x2B31, true);
    config.files.clear();  // the stored profile below stands in for the factory one
    config.peripheral[storedActiveProfileID] = 0;
    config.files[profileListFile] = CorsairFactoryFiles::profileList({firstProfileFile});
    config.files[firstProfileFile] = linkedProfile("Type", firstPropertiesFile, actuationFile,
                                                   releaseFile, hasTrigger ? triggerFile : 0);
    config.files[firstPropertiesFile] = CorsairFactoryFiles::propertiesFile({{0x06, 3}});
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
