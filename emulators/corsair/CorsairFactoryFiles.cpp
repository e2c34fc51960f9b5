#include "emulators/corsair/CorsairFactoryFiles.h"

#include <fmt/format.h>
#include <algorithm>

namespace cobaltine::corsair::CorsairFactoryFiles {

namespace {

// What the factory files of one model depend on.
struct FactoryModel {
    bool isKeyboard = false;
    int slots = 6;             // keys-file slots
    bool usesV3 = false;       // the assignments file's version
    bool hasTravel = false;    // analog keys: actuation, release and trigger files
};

FactoryModel factoryModel(int product) {
    switch (product) {
        case 0x2B1C: return {.slots = 11};  // NIGHTSWORD v2: eleven buttons
        case 0x2B22: return {.slots = 17};  // SCIMITAR ELITE: seventeen buttons
        case 0x2B31: return {.isKeyboard = true, .slots = 64, .usesV3 = true, .hasTravel = true};
        case 0x2B11: return {.isKeyboard = true, .slots = 64};
        default: return {};
    }
}

// List files: two bytes the reader does not interpret, the entry count, the entries.
Bytes listHead(std::size_t count) {
    return {0x00, 0x00, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
}

void appendU16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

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

// Action files: magic 6E 07, the type, five zero bytes, the payload.
Bytes actionFile(std::uint8_t type, std::uint16_t code) {
    Bytes bytes{0x6E, 0x07, type, 0, 0, 0, 0, 0};
    appendU16(bytes, code);
    return bytes;
}
constexpr std::uint8_t mediaAction = 3;
constexpr std::uint8_t functionAction = 4;
constexpr std::uint16_t volumeUp = 0x00E9;
constexpr std::uint16_t dpiCycleFunction = 6;

// An assignments file whose one record gives `slot` the action file `action`: v1 (magic 3D AC,
// head slot, 1, 0, 0; part id, 0x61, 0x00) or v3 (magic 75 00, head slot, 1; part condition 0,
// id, option 0x61, five zero bytes).
Bytes assignmentsFile(bool usesV3, int slot, std::uint16_t action) {
    Bytes bytes = usesV3 ? Bytes{0x75, 0x00, 0x00, 0x00} : Bytes{0x3D, 0xAC, 0x00, 0x00};
    bytes.push_back(static_cast<std::uint8_t>(slot));
    bytes.push_back(1);
    if (usesV3) {
        appendU16(bytes, 0);
        appendU16(bytes, action);
        bytes.insert(bytes.end(), {0x61, 0, 0, 0, 0, 0});
    } else {
        bytes.insert(bytes.end(), {0, 0});
        appendU16(bytes, action);
        bytes.insert(bytes.end(), {0x61, 0x00});
    }
    return bytes;
}

// A key-travel file: its two type bytes, the key count, then per key its index and `entry`.
Bytes travelFile(std::uint8_t type, const Bytes& entry) {
    Bytes bytes{type, 0x00, static_cast<std::uint8_t>(travelKeys)};
    for (int key = 0; key < travelKeys; ++key) {
        bytes.push_back(static_cast<std::uint8_t>(key));
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// The files of profile `index` at id `profile`, the profile file last.
std::map<std::uint16_t, Bytes> profileFiles(const FactoryModel& model, int index,
                                            std::uint16_t profile) {
    const auto id = [profile](std::uint16_t part) {
        return static_cast<std::uint16_t>(profile + part);
    };
    const std::string name = fmt::format("Profile {}", index + 1);
    std::map<std::uint16_t, Bytes> made;
    Bytes file = profileFile(name);

    made[id(propertiesPart)] = propertiesFile(stageValues(index));
    file = linking(std::move(file), propertiesOffset, id(propertiesPart));

    const RGB color{.red = 0xFF, .green = static_cast<std::uint8_t>(0x40 * index), .blue = 0};
    made[id(effectPart)] = effectFile(LightEffect(LightEffect::Kind::fixed, {color}));
    made[id(lightsPart)] = lightsFile({id(effectPart)});
    file = linking(std::move(file), lightsOffset, id(lightsPart));

    // Every slot there and keeping its own function.
    Bytes keys{0, 0};
    keys.insert(keys.end(), static_cast<std::size_t>(model.slots), 0x01);
    made[id(keysPart)] = std::move(keys);
    file = linking(std::move(file), keysOffset, id(keysPart));

    made[id(actionPart)] = model.isKeyboard ? actionFile(mediaAction, volumeUp)
                                            : actionFile(functionAction, dpiCycleFunction);
    made[id(assignmentsPart)] = assignmentsFile(model.usesV3, assignedSlot, id(actionPart));
    file = linking(std::move(file), assignmentsOffset, id(assignmentsPart));

    if (model.hasTravel) {
        // Every key adjustable: pressed at 2.0 mm, let go at 1.9 mm, rapid trigger on (not
        // continuous) at 0.3 mm both ways.
        made[id(actuationPart)] = travelFile(0x30, {0x01, 20});
        made[id(releasePart)] = travelFile(0x30, {0x01, 19});
        made[id(triggerPart)] = travelFile(0x36, {0x01, 0x00, 3, 3});
        file = linking(std::move(file), actuationOffset, id(actuationPart));
        file = linking(std::move(file), releaseOffset(name), id(releasePart));
        file = linking(std::move(file), triggerOffset(name), id(triggerPart));
    }
    made[profile] = std::move(file);
    return made;
}

}  // namespace

std::size_t releaseOffset(const std::string& name) {
    return 33 + name.size();
}

std::size_t triggerOffset(const std::string& name) {
    return 37 + name.size();
}

Bytes profileFile(const std::string& name) {
    Bytes bytes(30, 0);
    appendU16(bytes, static_cast<std::uint16_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), 9, 0);  // the byte after the name and four ids
    return bytes;
}

Bytes linking(Bytes file, std::size_t offset, std::uint16_t id) {
    file.at(offset) = static_cast<std::uint8_t>(id);
    file.at(offset + 1) = static_cast<std::uint8_t>(id >> 8);
    return file;
}

Bytes profileList(const std::vector<std::uint16_t>& profiles) {
    Bytes bytes = listHead(profiles.size());
    for (const std::uint16_t profile : profiles)
        appendU16(bytes, profile);
    return bytes;
}

Bytes propertiesFile(const std::map<std::uint16_t, std::uint32_t>& values) {
    Bytes bytes = listHead(values.size());
    for (const auto& [id, value] : values) {
        appendU16(bytes, id);
        appendU32(bytes, value);
    }
    return bytes;
}

Bytes lightsFile(const std::vector<std::uint16_t>& effects) {
    Bytes bytes = listHead(effects.size());
    for (const std::uint16_t effect : effects) {
        appendU16(bytes, 0x0008);
        appendU16(bytes, effect);
    }
    return bytes;
}

Bytes effectFile(const LightEffect& effect, const std::vector<int>& leds) {
    // Type 0x207E (fixed), flags 1, no speed, direction 0, a zero byte, the colours as 0xFF,
    // blue, green, red, then the LEDs.
    Bytes bytes{0x7E, 0x20, 0x01, 0x00, 0x00, 0x00,
                static_cast<std::uint8_t>(effect.colors.size())};
    for (const RGB& color : effect.colors)
        bytes.insert(bytes.end(), {0xFF, color.blue, color.green, color.red});
    bytes.push_back(static_cast<std::uint8_t>(leds.size()));
    for (const int led : leds)
        bytes.push_back(static_cast<std::uint8_t>(led));
    return bytes;
}

Bytes serialFile(const std::string& serial) {
    Bytes bytes{0, 0, 0};
    bytes.insert(bytes.end(), serial.begin(), serial.end());
    return bytes;
}

std::map<std::uint16_t, Bytes> files(int product, int profiles, const std::string& serial) {
    const FactoryModel model = factoryModel(product);
    std::map<std::uint16_t, Bytes> made;
    std::vector<std::uint16_t> listed;
    for (int index = 0; index < std::max(profiles, 1); ++index) {
        const auto id = static_cast<std::uint16_t>(firstProfileFile + index * filesPerProfile);
        listed.push_back(id);
        made.merge(profileFiles(model, index, id));
    }
    made[listFile] = profileList(listed);
    if (!serial.empty()) made[serialID] = serialFile(serial);
    return made;
}

void storeMaskZero(std::map<std::uint16_t, Bytes>& files) {
    auto values = stageValues(0);
    values[0x1F] = 0;
    values[0x1D] = 200;
    values[0x34] = 0x00FFFFFF;
    files[firstProfileFile + propertiesPart] = propertiesFile(values);
}

void splitLights(std::map<std::uint16_t, Bytes>& files) {
    constexpr std::uint16_t own = firstProfileFile + effectPart;
    constexpr std::uint16_t second = firstProfileFile + secondEffectPart;
    files[own] = effectFile(LightEffect(LightEffect::Kind::fixed, {{0xFF, 0x00, 0x00}}), {0, 1});
    files[second] = effectFile(LightEffect(LightEffect::Kind::fixed, {{0x00, 0x00, 0xFF}}), {2});
    files[firstProfileFile + lightsPart] = lightsFile({own, second});
}

}  // namespace cobaltine::corsair::CorsairFactoryFiles
