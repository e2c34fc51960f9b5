#pragma once
// Swarm2::Sensor: one profile's sensor block of a Swarm II mouse (polling rates, angle, DPI
// stages, lift-off, motion sync), read from the sensor reply and written back as orders. The
// fields are open for the device object to change, so every order refuses (none) a value that
// does not fit its bytes instead of trusting it.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/LiftOffState.h"
#include "turtle_beach_device/protocol/Swarm2Message.h"
#include "turtle_beach_device/protocol/Swarm2Stage.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Sensor {
    int profile = 0;   // the profile index the block belongs to
    int wired = 0;     // polling rate on the cable, Hz
    int wireless = 0;  // polling rate through the receiver, Hz
    bool angleSnapping = false;
    int angle = 0;            // degrees, a signed byte on the wire
    bool tunesAngle = false;  // the angle applies
    int active = 0;           // active stage index
    std::array<Stage, 5> stages;
    bool showsStage = false;
    std::uint8_t liftOff = 0;  // a code of `heights`
    bool motionSync = false;

    // The lift-off codes and their heights.
    static constexpr std::array<std::pair<std::uint8_t, LiftOffState::Height>, 2> heights{{
        {0x00, LiftOffState::Height::veryLow},
        {0x85, LiftOffState::Height::low},
    }};

    // From an accepted sensor reply (48 bytes) of `profile`: none when it is shorter, belongs to
    // another profile, names a stage above 4 or a rate index above 6, or holds a flag byte other
    // than 0 or 1.
    [[nodiscard]] static std::optional<Sensor> fromReply(ByteView reply, int profile);

    // [profile × 16 + active, mask, the DPI steps (dpi / 50 - 1, 16-bit little-endian), the
    // colours]; none when profile or active is outside 0 to 15 or a step outside 16 bits.
    [[nodiscard]] std::optional<Message> stagesOrder() const;
    // [profile, (motionSync ? 0x10 : 0) | rate index of `wired`]; none when the wired rate is no
    // rate of the family or the profile is outside a byte.
    [[nodiscard]] std::optional<Message> rateOrder() const;
    // [tunesAngle ? profile : profile | 0xA0, angle, snapping]; none when the profile is outside
    // 0 to 15 or the angle outside -128 to 127.
    [[nodiscard]] std::optional<Message> angleOrder() const;
    // [0x93], then [liftOff]; none when liftOff is no code of `heights`.
    [[nodiscard]] std::optional<std::vector<Message>> liftOffOrders() const;

    friend bool operator==(const Sensor&, const Sensor&) = default;
};

}  // namespace cobaltine::turtlebeach::Swarm2
