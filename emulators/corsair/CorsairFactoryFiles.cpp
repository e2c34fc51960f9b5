#include "emulators/corsair/CorsairFactoryFiles.h"

#include <fmt/format.h>

#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair::CorsairFactoryFiles {

namespace {

// Profile file offsets of the part ids the factory files fill.
constexpr std::size_t propertiesOffset = 8;
// The part files of one profile, relative to its profile file.
constexpr std::uint16_t propertiesPart = 1;

// The stage DPI (ids 0x18...0x1C), the mask of enabled stages (0x1F) and the stage colours
// (0x2F...0x33) of profile `index`.
std::map<std::uint16_t, std::uint32_t> stageValues(int index) {
    std::map<std::uint16_t, std::uint32_t> values;
    const std::uint32_t base = 400U * static_cast<std::uint32_t>(index + 1);
    for (std::uint16_t stage = 0; stage < 5; ++stage) {
        values[static_cast<std::uint16_t>(0x18 + stage)] = base << stage;
        values[static_cast<std::uint16_t>(0x2F + stage)] = 0x00FF0000U >> (4 * stage);
    }
    values[0x1F] = 0x1F;
    return values;
}

}  // namespace

Bytes profileFile(const std::string& name) {
    // A blank file of the profile layout: 30 bytes of part ids, an empty name, the byte after
    // it, then the release, further, trigger and reserved ids.
    Bytes blank(33, 0);
    Bytes named = *BragiProfile::renaming(blank, name);
    named.resize(named.size() + 8, 0);
    return named;
}

Bytes propertiesFile(const std::map<std::uint16_t, std::uint32_t>& values) {
    Bytes skeleton{0, 0};
    FileBytes::appendU16(skeleton, static_cast<std::uint16_t>(values.size()));
    for (const auto& [id, value] : values) {
        FileBytes::appendU16(skeleton, id);
        skeleton.insert(skeleton.end(), 4, 0);
    }
    return *BragiProfile::propertiesIn(values, skeleton);
}

Bytes serialFile(const std::string& serial) {
    Bytes bytes{0, 0, 0};
    bytes.insert(bytes.end(), serial.begin(), serial.end());
    return bytes;
}

std::map<std::uint16_t, Bytes> files([[maybe_unused]] int product, int profiles, const std::string& serial) {
    std::map<std::uint16_t, Bytes> made;
    std::vector<std::uint16_t> listed;
    for (int index = 0; index < std::max(profiles, 1); ++index) {
        const auto id = static_cast<std::uint16_t>(firstProfileFile + index * filesPerProfile);
        listed.push_back(id);
        const auto properties = static_cast<std::uint16_t>(id + propertiesPart);
        made[properties] = propertiesFile(stageValues(index));
        made[id] = BragiProfile::linking(properties, propertiesOffset,
                                         profileFile(fmt::format("Profile {}", index + 1)));
    }
    made[BragiProfile::listFile] = BragiProfile::profileList(Bytes{0, 0}, listed);
    if (!serial.empty()) made[BragiProfile::serialFile] = serialFile(serial);
    return made;
}

}  // namespace cobaltine::corsair::CorsairFactoryFiles
