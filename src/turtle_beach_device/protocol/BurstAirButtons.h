#pragma once
// BurstAir::Buttons: the Burst II Air's 64-byte buttons block (a base half and a layer half of
// eight 4-byte records each) and the records it decodes itself: DPI aim (type 0x02), power
// (type 0x05) and wheel (type 0x09). Every other record goes through the Swarm II record codec.
// The Kone II shares these records.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/ProvenActions.h"
#include "turtle_beach_device/protocol/Swarm2Button.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

namespace cobaltine::turtlebeach::BurstAir::Buttons {

inline constexpr std::size_t size = 64;
inline constexpr std::size_t halfSize = 32;

// Bytes 0 to 31, or 32 to 63 for the layer; fewer when the block is short.
[[nodiscard]] Bytes half(ByteView bytes, bool isLayer);
// Exactly 64 bytes whose first record is the left click 00 00 01 01.
[[nodiscard]] bool isSound(ByteView bytes);
// The record of an action: aim, wheel and power actions here, all others through the Swarm II
// codec; none when the action has no record.
[[nodiscard]] std::optional<Swarm2::Button::Record> record(const InputAction& action, int profile);
// One entry per record of the half, slot = position.
[[nodiscard]] std::vector<InputEntry> entries(const Swarm2::Buttons& buttons);
// The DPI stage, wheel and system actions these records add to the Swarm II choices.
[[nodiscard]] const std::vector<InputAction>& ownChoices();
// The actions proven on the Burst II Air, each assigned with the maker's tool and read back.
[[nodiscard]] const ProvenActions& proven();

namespace Aim {
inline constexpr std::uint8_t type = 0x02;
// The record of dpiHeld(200), which has a code of its own.
inline constexpr Swarm2::Button::Record lowest{0x00, 0x00, 0x0A, 0x02};
// The code of a DPI held as a big-endian 16-bit DPI/50 in bytes 0 and 1.
inline constexpr std::uint8_t heldCode = 0x09;
// dpiStageHeld(1) to (5) and their codes.
[[nodiscard]] const std::vector<std::pair<InputAction, std::uint8_t>>& stages();
// The aim action of a record of type 0x02; none otherwise.
[[nodiscard]] std::optional<InputAction> action(ByteView record);
[[nodiscard]] std::optional<Swarm2::Button::Record> record(const InputAction& action);
}  // namespace Aim

namespace Wheel {
inline constexpr std::uint8_t type = 0x09;
inline constexpr std::array<std::pair<WheelRole, std::uint8_t>, 2> roles{
    {{WheelRole::dpi, 0x03}, {WheelRole::volume, 0x04}}};
}  // namespace Wheel

namespace Power {
inline constexpr std::uint8_t type = 0x05;
inline constexpr std::array<std::pair<SystemControl, std::uint8_t>, 3> controls{
    {{SystemControl::powerDown, 0x01},
     {SystemControl::sleep, 0x02},
     {SystemControl::wakeUp, 0x03}}};
}  // namespace Power

}  // namespace cobaltine::turtlebeach::BurstAir::Buttons
