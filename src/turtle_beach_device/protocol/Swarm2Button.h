#pragma once
// Swarm2::Button: the 4-byte button record of the Turtle Beach feature-report mice ([high, usage,
// code, type]) and its tables. Shared by the Swarm II, Burst II Air and Kone II families: a record
// decodes to an InputAction (an unknown one to a vendor action, so no record is lost) and an
// action encodes to a record, or to none when the device has no record for it.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/ConsumerUsage.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/ProvenActions.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Button {
    using Record = std::array<std::uint8_t, 4>;
    // (action, type, code) of a record [0x00, 0x00, code, type].
    using Row = std::tuple<InputAction, std::uint8_t, std::uint8_t>;

    // Decodes a record of the profile with index `profile`. Only the first 4 bytes count; a
    // shorter record is no record of the family and becomes a vendor action of its bytes.
    [[nodiscard]] static InputAction action(ByteView record, int profile);
    // Encodes an action for a slot of the profile with index `profile`.
    [[nodiscard]] static std::optional<Record> record(const InputAction& action, int profile);

    // Type 0x01 codes of the pointer actions, searched first both ways.
    [[nodiscard]] static const std::vector<std::pair<InputAction, std::uint8_t>>& pointer();
    // The DPI functions (type 0x02) and the profile cycle (type 0x08).
    [[nodiscard]] static const std::vector<Row>& functions();
    // Profiles 1 to 5, double click, next and previous profile.
    [[nodiscard]] static const std::vector<Row>& extras();
    // Type 0x03 codes of the media keys.
    [[nodiscard]] static const std::vector<std::pair<ConsumerUsage, std::uint8_t>>& media();
    // The left click, which a profile's first button must keep.
    static constexpr Record left{0x00, 0x00, 0x01, 0x01};
    // The kinds the editor may assign.
    [[nodiscard]] static const std::set<InputAction::Kind>& editable();
    // The actions offered, in the editor's order (29).
    [[nodiscard]] static const std::vector<InputAction>& choices();
    // The factory assignments read from a device.
    [[nodiscard]] static const ProvenActions& proven();
};

}  // namespace cobaltine::turtlebeach::Swarm2
