#pragma once
// Kone::Profile: one 112-byte Kone Pro Air profile record: a 5-byte table entry, then the sensor,
// light, functions, entries and shifted blocks.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputEntry.h"
#include "turtle_beach_device/protocol/KoneBlock.h"
#include "turtle_beach_device/protocol/KoneLight.h"
#include "turtle_beach_device/protocol/KoneSensor.h"

namespace cobaltine::turtlebeach::Kone {

class Profile {
  public:
    static constexpr std::size_t length = 112;
    static constexpr std::size_t entryLength = 5;
    static constexpr int slots = 8;

    // None unless exactly 112 bytes.
    [[nodiscard]] static std::optional<Profile> make(ByteView bytes);

    // The table entry followed by the blocks in block order.
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] ByteView tableEntry() const;
    [[nodiscard]] ByteView block(Block block) const;

    [[nodiscard]] Sensor sensor() const;
    void setSensor(const Sensor& sensor);
    [[nodiscard]] Light light() const;
    void setLight(const Light& light);
    // The profile number, sensor byte 0.
    [[nodiscard]] int number() const;
    void setNumber(std::uint8_t number);

    // Slots 0 to 7 of the base (or the layer), each the action of its function code and entry.
    [[nodiscard]] std::vector<InputEntry> buttons(bool isLayer) const;
    // Writes the binding of an action to a slot; false for a slot outside 0 to 7 or an action
    // without binding.
    bool assign(const InputAction& action, int slot, bool isLayer);

    // A copy with the light bytes that the mouse changes by itself under the present effect set
    // to zero: what a comparison must ignore.
    [[nodiscard]] Profile steady() const;
    // Whether this profile runs an effect with self-driven light bytes and `other` runs the same.
    [[nodiscard]] bool drivenLike(const Profile& other) const;
    // A copy whose self-driven light bytes are taken from `other` when both run the same
    // self-driven effect; else this profile unchanged.
    [[nodiscard]] Profile settled(const Profile& other) const;

    friend bool operator==(const Profile&, const Profile&) = default;

  private:
    explicit Profile(Bytes bytes) : bytes_(std::move(bytes)) {}
    [[nodiscard]] std::size_t offset(Block block) const;
    Bytes bytes_;
};

}  // namespace cobaltine::turtlebeach::Kone
