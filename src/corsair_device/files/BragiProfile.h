#pragma once
// BragiProfile: the on-device profile files of Corsair devices, read and edited as bytes, and the
// snapshot of the active profile that a device object reads through `load`. The profile list,
// profile, properties and serial files are here (BragiProfile.cpp), the lighting files in
// BragiProfileLighting.cpp, the assignment, keys and action files in BragiProfileInputs.cpp.
// Every function is pure; reading goes through a read operation handed in by the caller.
// Functions that share a name with a snapshot field carry their argument's label in their name
// (`partsOf`, `propertiesIn`, `inputsIn`, `serialIn`, `readSerial`).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "corsair_device/files/BragiAssignment.h"
#include "corsair_device/files/BragiAssignmentFormat.h"
#include "corsair_device/files/BragiTravel.h"
#include "corsair_device/protocol/BragiValues.h"
#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/RGB.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/ProvenActions.h"

namespace cobaltine::corsair {

struct BragiProfile {
    // Reads one file of the device's file store by id.
    using Read = std::function<Result<Bytes>(std::uint16_t)>;
    using Assignment = BragiAssignment;
    using AssignmentFormat = BragiAssignmentFormat;

    // The format of a file; release files have kind `actuation`.
    enum class Kind {
        list,
        profile,
        properties,
        lights,
        effect,
        assignments,
        keys,
        action,
        actuation,
        trigger
    };

    static constexpr std::uint16_t listFile = 0x000F;
    static constexpr std::uint16_t serialFile = 0x0026;
    // A file the vendor tool keeps; the system manages the files only while it is empty.
    static constexpr std::uint16_t foreignFile = 0x003D;
    static constexpr std::size_t profileLimit = 5;

    // The part files one profile file names; absent where the id is 0 or the file too short.
    struct Parts {
        std::optional<std::uint16_t> properties{};
        std::optional<std::uint16_t> lights{};
        std::optional<std::uint16_t> assignments{};
        std::optional<std::uint16_t> keys{};
        std::optional<std::uint16_t> actuation{};
        std::optional<std::uint16_t> release{};
        std::optional<std::uint16_t> trigger{};

        // The key-travel files: actuation, release (both of kind actuation), trigger.
        [[nodiscard]] std::vector<std::pair<std::uint16_t, Kind>> travel() const;
        friend bool operator==(const Parts&, const Parts&) = default;
    };

    // The device serial: known, or absent (known empty).
    struct Serial {
        std::optional<std::string> known;
        friend bool operator==(const Serial&, const Serial&) = default;
    };

    // Which files the profiles hold on to, and how often.
    struct Uses {
        std::set<std::uint16_t> fixed;
        std::vector<std::map<std::uint16_t, int>> profiles;

        [[nodiscard]] std::set<std::uint16_t> all() const;
        [[nodiscard]] int count(std::uint16_t id) const;
        friend bool operator==(const Uses&, const Uses&) = default;
    };

    // One decoded effect file.
    struct Light {
        std::optional<LightEffect> effect;  // none when the type has no lighting row
        std::vector<int> leds;
        std::uint16_t file = 0;
        std::uint16_t type = 0;
        friend bool operator==(const Light&, const Light&) = default;
    };

    // How one effect type is encoded in an effect file.
    struct Shape {
        struct Axis {
            std::uint8_t forward;
            std::uint8_t reversed;
            friend bool operator==(const Axis&, const Axis&) = default;
        };
        std::uint16_t type;
        int colors;
        bool hasSpeed;
        std::uint8_t direction;
        std::optional<std::uint8_t> reversed;
        std::optional<Axis> vertical;
        std::uint8_t flags;
        std::vector<RGB> fixed;  // colours the effect always carries

        friend bool operator==(const Shape&, const Shape&) = default;
    };

    // The outcome of repainting LEDs.
    struct Relight {
        std::optional<Bytes> freshEffect;
        std::map<std::uint16_t, Bytes> rewritten;
        std::vector<std::uint16_t> dropped;
        Bytes listHead;
        std::vector<Bytes> entries;

        // The new lights file, a new entry for `fresh` first when given.
        [[nodiscard]] Bytes list(std::optional<std::uint16_t> fresh) const;
        friend bool operator==(const Relight&, const Relight&) = default;
    };

    // The decoded inputs of one profile.
    struct Inputs {
        std::map<int, InputAction> actions;
        std::map<int, std::uint16_t> files;
        int count = 0;
        std::optional<std::uint16_t> assignmentsFile;
        std::optional<std::uint16_t> keysFile;
        std::vector<int> codes;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    struct Stages {
        std::vector<int> values;
        Bragi::StageMask mask;
        friend bool operator==(const Stages&, const Stages&) = default;
    };

    // The snapshot of the active profile.
    int index = 0;
    std::map<std::uint16_t, std::uint32_t> properties;
    std::optional<std::uint16_t> propertiesFile;
    std::optional<std::uint16_t> lightsFile;
    std::vector<Light> lights;
    Inputs inputs;
    std::vector<std::uint16_t> files;
    std::vector<Parts> parts;
    Serial serial;
    std::map<std::uint16_t, Bytes> travel;

    // Stages one to five from properties 0x18...0x1C with the mask of 0x1F (0 stands for all five).
    [[nodiscard]] std::optional<Stages> stages() const;
    // The active profile's actuation and trigger files, where named and sound.
    [[nodiscard]] std::optional<BragiTravel::Actuation> actuation() const;
    [[nodiscard]] std::optional<BragiTravel::Trigger> trigger() const;

    friend bool operator==(const BragiProfile&, const BragiProfile&) = default;

  private:
    // The bytes of the active profile's travel file the field names, when kept and sound.
    [[nodiscard]] std::optional<Bytes> soundTravel(std::optional<std::uint16_t> Parts::*file,
                                                   Kind kind) const;

  public:
    // --- Profile list, profile, properties and serial files ---

    // None (no error) for an empty or oversized list or an active position outside it.
    [[nodiscard]] static Result<std::optional<BragiProfile>> load(int active, int slots,
                                                                  const Read& read);
    // Refuses with notSupported a device whose files it does not fully understand.
    [[nodiscard]] static Result<Uses> uses(const Read& read);
    // The stages of the profile at `position` of the list, as its properties file keeps them;
    // none where the list names no profile there or its file keeps no stages.
    [[nodiscard]] static Result<std::optional<Stages>> stagesAt(std::size_t position,
                                                                const Read& read);
    [[nodiscard]] static std::vector<std::uint16_t> profileFiles(ByteView list);
    [[nodiscard]] static Parts partsOf(ByteView profileFile);
    [[nodiscard]] static std::optional<std::uint16_t> part(std::size_t offset, ByteView file);
    [[nodiscard]] static std::optional<std::string> name(ByteView profileFile);
    [[nodiscard]] static std::optional<std::string> serialIn(ByteView serialFile);
    [[nodiscard]] static Result<Serial> readSerial(const Read& read);
    [[nodiscard]] static bool isSound(ByteView bytes, Kind kind);
    [[nodiscard]] static bool isPlain(ByteView profileFile);
    [[nodiscard]] static Bytes profileList(ByteView old, const std::vector<std::uint16_t>& files);
    [[nodiscard]] static std::optional<Bytes> propertiesIn(
        const std::map<std::uint16_t, std::uint32_t>& values, ByteView file);
    [[nodiscard]] static Bytes linking(std::uint16_t id, std::size_t offset, ByteView file);
    [[nodiscard]] static std::optional<Bytes> renaming(ByteView profileFile,
                                                       const std::string& name);
    // The entries of a properties file, a later id replacing an earlier one; none when the
    // list does not parse.
    [[nodiscard]] static std::optional<std::map<std::uint16_t, std::uint32_t>> propertyValues(
        ByteView file);

    // --- Lighting files ---

    [[nodiscard]] static const std::vector<Shape>& shapes();
    [[nodiscard]] static std::optional<Light> light(ByteView effectFile, std::uint16_t id);
    [[nodiscard]] static std::optional<Shape> shape(LightEffect::Kind kind,
                                                    const std::set<int>& admitted);
    [[nodiscard]] static std::vector<EffectOption> options(const std::set<int>& admitted,
                                                           bool isDirected);
    [[nodiscard]] static std::optional<Bytes> head(const LightEffect& effect,
                                                   const std::set<int>& admitted);
    [[nodiscard]] static std::optional<Bytes> effect(const std::optional<LightEffect>& effect,
                                                     const std::vector<int>& leds,
                                                     std::optional<ByteView> old,
                                                     const std::set<int>& admitted);
    [[nodiscard]] static std::vector<std::uint16_t> effectFiles(ByteView lightsFile);
    [[nodiscard]] static std::vector<std::size_t> effectOffsets(ByteView lightsFile);
    [[nodiscard]] static std::vector<std::uint16_t> dialFiles(ByteView dialFile);
    [[nodiscard]] static std::optional<Relight> relight(
        const LightEffect& effect, const std::vector<int>& leds, ByteView lights,
        const std::map<std::uint16_t, Bytes>& effects, const std::set<int>& admitted);

    // --- Assignment, keys and action files ---

    [[nodiscard]] static const std::map<int, MouseButton>& pointerButtons();
    [[nodiscard]] static const std::map<int, DeviceAction>& functions();
    [[nodiscard]] static const std::vector<InputAction>& ownFunctions();
    [[nodiscard]] static const std::vector<InputAction>& choices();
    [[nodiscard]] static const ProvenActions& proven();

    [[nodiscard]] static std::vector<Assignment> assignments(ByteView file);
    [[nodiscard]] static Bytes assignments(ByteView file, int slot,
                                           const std::optional<Assignment>& record);
    [[nodiscard]] static Bytes assignments(ByteView file, const std::set<std::uint16_t>& dropping);
    [[nodiscard]] static std::vector<std::size_t> actionOffsets(ByteView file);
    [[nodiscard]] static std::vector<std::uint16_t> actions(ByteView file);
    [[nodiscard]] static std::optional<Bytes> keys(ByteView file, int slot,
                                                   std::optional<std::uint8_t> own);
    [[nodiscard]] static InputAction action(ByteView actionFile);
    [[nodiscard]] static std::optional<Bytes> file(const InputAction& action);
    [[nodiscard]] static Result<Inputs> inputsIn(ByteView profileFile, int slots, const Read& read);
    [[nodiscard]] static Result<std::optional<Inputs>> inputsOf(int profile, int slots,
                                                                const Read& read);
};

}  // namespace cobaltine::corsair
