#include "emulators/corsair/CorsairFactoryFiles.h"

#include <fmt/format.h>
#include <algorithm>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/FileBytes.h"

namespace cobaltine::corsair::CorsairFactoryFiles {

namespace {

// Profile file offsets of the part ids.
constexpr std::size_t assignmentsOffset = 6;
constexpr std::size_t propertiesOffset = 8;
constexpr std::size_t lightsOffset = 12;
constexpr std::size_t keysOffset = 14;
constexpr std::size_t actuationOffset = 24;
// The release and trigger ids follow the name at these distances.
constexpr std::size_t releaseAfterName = 33;
constexpr std::size_t triggerAfterName = 37;
// A keyboard's slots, and the slots of a mouse without a button table.
constexpr int keyboardSlots = 64;
constexpr int mouseSlots = 6;
// The lighting kinds a model without its own list admits.
const std::set<int> plainLightings{0, 1};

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

// A travel file of `entrySize`-byte entries for the first keys, every key in mode 1.
Bytes travelFile(std::uint8_t type, std::size_t entrySize) {
    Bytes bytes{type, 0x00, static_cast<std::uint8_t>(travelKeys)};
    for (int key = 0; key < travelKeys; ++key) {
        Bytes entry(entrySize, 0);
        entry[0] = static_cast<std::uint8_t>(key);
        entry[1] = 1;
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

// The actuation, release and trigger files of an analog keyboard's profile.
std::map<std::uint16_t, Bytes> travelFiles(std::uint16_t profile) {
    std::vector<int> keys(travelKeys);
    for (int key = 0; key < travelKeys; ++key)
        keys[static_cast<std::size_t>(key)] = key;
    BragiTravel::Actuation actuation(travelFile(BragiTravel::Actuation::type, 3));
    actuation.set(20, keys);
    const BragiTravel::Actuation blank(travelFile(BragiTravel::Actuation::type, 3));
    const auto release = blank.released(actuation, keys);
    BragiTravel::Trigger trigger(travelFile(BragiTravel::Trigger::type, 5));
    trigger.set(RapidTrigger(true, 3, 3), keys);
    return {
        {static_cast<std::uint16_t>(profile + actuationPart), actuation.bytes()},
        {static_cast<std::uint16_t>(profile + releasePart), release ? release->bytes() : Bytes{}},
        {static_cast<std::uint16_t>(profile + triggerPart), trigger.bytes()},
    };
}

// The files of profile `index` at id `profile`, the profile file last.
std::map<std::uint16_t, Bytes> profileFiles(const CorsairPeripheral::Model* model, int index,
                                            std::uint16_t profile) {
    const auto id = [profile](std::uint16_t part) {
        return static_cast<std::uint16_t>(profile + part);
    };
    const bool isKeyboard = model && model->kind == PeripheralKind::keyboard;
    const std::string name = fmt::format("Profile {}", index + 1);
    std::map<std::uint16_t, Bytes> made;
    Bytes file = profileFile(name);

    made[id(propertiesPart)] = propertiesFile(stageValues(index));
    file = BragiProfile::linking(id(propertiesPart), propertiesOffset, file);

    const std::set<int>& admitted =
        model && model->lightings ? model->lightings->value : plainLightings;
    const RGB color{.red = 0xFF, .green = static_cast<std::uint8_t>(0x40 * index), .blue = 0};
    if (Bytes effect = effectFile(LightEffect(LightEffect::Kind::fixed, {color}), admitted);
        !effect.empty()) {
        made[id(effectPart)] = std::move(effect);
        BragiProfile::Relight lights;
        lights.listHead = {0, 0};
        made[id(lightsPart)] = lights.list(id(effectPart));
        file = BragiProfile::linking(id(lightsPart), lightsOffset, file);
    }

    const int slots = isKeyboard ? keyboardSlots
                      : model && model->buttons
                          ? static_cast<int>(model->buttons->value.size())
                          : mouseSlots;
    Bytes keys{0, 0};
    keys.insert(keys.end(), static_cast<std::size_t>(slots), 0x01);
    made[id(keysPart)] = std::move(keys);
    file = BragiProfile::linking(id(keysPart), keysOffset, file);

    const auto format = model && model->remaps
                            ? model->remaps->value
                            : BragiProfile::AssignmentFormat(
                                  BragiProfile::AssignmentFormat::Version::v1);
    const InputAction action = isKeyboard ? InputAction::media(0x00E9)
                                          : InputAction::device(DeviceAction::dpiCycle);
    made[id(actionPart)] = *BragiProfile::file(action);
    made[id(assignmentsPart)] = BragiProfile::assignments(
        format.empty(), assignedSlot,
        format.assigning(id(actionPart), action, assignedSlot, std::nullopt));
    file = BragiProfile::linking(id(assignmentsPart), assignmentsOffset, file);

    if (isKeyboard && model->remaps) {
        // The analog keyboard: actuation, release and trigger files.
        made.merge(travelFiles(profile));
        file = BragiProfile::linking(id(actuationPart), actuationOffset, file);
        file = BragiProfile::linking(id(releasePart), releaseAfterName + name.size(), file);
        file = BragiProfile::linking(id(triggerPart), triggerAfterName + name.size(), file);
    }
    made[profile] = std::move(file);
    return made;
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

Bytes effectFile(const LightEffect& effect, const std::set<int>& admitted) {
    return BragiProfile::effect(effect, {0, 1, 2}, std::nullopt, admitted).value_or(Bytes{});
}

Bytes serialFile(const std::string& serial) {
    Bytes bytes{0, 0, 0};
    bytes.insert(bytes.end(), serial.begin(), serial.end());
    return bytes;
}

std::map<std::uint16_t, Bytes> files(int product, int profiles, const std::string& serial) {
    const auto row = CorsairPeripheral::models().find(product);
    const CorsairPeripheral::Model* model =
        row == CorsairPeripheral::models().end() ? nullptr : &row->second;
    std::map<std::uint16_t, Bytes> made;
    std::vector<std::uint16_t> listed;
    for (int index = 0; index < std::max(profiles, 1); ++index) {
        const auto id = static_cast<std::uint16_t>(firstProfileFile + index * filesPerProfile);
        listed.push_back(id);
        made.merge(profileFiles(model, index, id));
    }
    made[BragiProfile::listFile] = BragiProfile::profileList(Bytes{0, 0}, listed);
    if (!serial.empty()) made[BragiProfile::serialFile] = serialFile(serial);
    return made;
}

}  // namespace cobaltine::corsair::CorsairFactoryFiles
