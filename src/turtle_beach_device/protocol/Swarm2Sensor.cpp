/*
 * Decodes a sensor reply into plain fields and encodes those fields as separate orders for stages,
 * rate, angle and lift-off. Reading validates the whole block before filling anything, so a caller
 * never gets a half-read sensor. The fields may change freely afterwards, which is why each order
 * checks the values it packs again.
 */
#include "turtle_beach_device/protocol/Swarm2Sensor.h"

#include <algorithm>
#include <iterator>

#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

// The enabled and flag bytes of every stage and the three flags of the sensor block.
constexpr std::array<std::size_t, 13> sensorFlagBytes{6,  8,  10, 16, 17, 23, 24,
                                                      30, 31, 37, 38, 44, 46};
// Stages start at bytes 10, 17, 24, 31 and 38. Each holds an enabled flag, two step bytes, three
// colour bytes and a closing flag, the last one at byte 44.
constexpr std::size_t sensorStageStart = 10;
constexpr std::size_t sensorStageLength = 7;

// The position in `rates` is the code on the wire, so reordering that table would change what is
// sent and read.
std::optional<std::uint8_t> sensorRateIndex(int hertz) {
    const auto found = std::find(rates.begin(), rates.end(), hertz);
    if (found == rates.end()) return std::nullopt;
    return static_cast<std::uint8_t>(std::distance(rates.begin(), found));
}

bool isNibble(int value) {
    return value >= 0 && value <= 0x0F;
}

}  // namespace

std::optional<Sensor> Sensor::fromReply(ByteView reply, int profile) {
    // Comes first because the checks and reads below go up to byte 46.
    if (reply.size() < static_cast<std::size_t>(replySize(Selector::sensor))) return std::nullopt;
    // The rate bytes index `rates` further down, so they are bounded here.
    if (reply[3] != profile || reply[9] > 4 || reply[4] >= rates.size() || reply[5] >= rates.size())
        return std::nullopt;
    if (!std::all_of(sensorFlagBytes.begin(), sensorFlagBytes.end(),
                     [&](std::size_t i) { return reply[i] <= 1; }))
        return std::nullopt;

    Sensor sensor;
    sensor.profile = reply[3];
    sensor.wired = rates[reply[4]];
    sensor.wireless = rates[reply[5]];
    sensor.angleSnapping = reply[6] == 1;
    // The cast restores the sign: 0xFB is read as -5, not 251.
    sensor.angle = static_cast<std::int8_t>(reply[7]);
    sensor.tunesAngle = reply[8] == 1;
    sensor.active = reply[9];
    for (std::size_t j = 0; j < sensor.stages.size(); ++j) {
        const std::size_t at = sensorStageStart + sensorStageLength * j;
        // Steps count from 0 in units of 50 DPI, so bytes 0x0F, 0x00 are step 15 and give 800.
        const int step = reply[at + 1] | reply[at + 2] << 8;
        sensor.stages[j] = Stage{.isEnabled = reply[at] == 1,
                                 .dpi = (step + 1) * 50,
                                 .color = RGB{reply[at + 3], reply[at + 4], reply[at + 5]}};
    }
    // Taken from the closing flag of the first stage alone; those of the other stages are only
    // checked to be 0 or 1.
    sensor.showsStage = reply[16] == 1;
    sensor.liftOff = reply[45];
    sensor.motionSync = reply[46] == 1;
    return sensor;
}

std::optional<Message> Sensor::stagesOrder() const {
    if (!isNibble(profile) || !isNibble(active)) return std::nullopt;
    // Bit 7 carries showsStage and bits 0 to 4 the enabled stages: stages 0 and 2 enabled with
    // showsStage set give 0x85.
    std::uint8_t mask = showsStage ? 0x80 : 0x00;
    for (std::size_t j = 0; j < stages.size(); ++j)
        if (stages[j].isEnabled) mask |= static_cast<std::uint8_t>(1U << j);

    // One nibble each: profile 2 with stage 3 active gives 0x23, which is why both were limited to
    // 15.
    Bytes payload{static_cast<std::uint8_t>(profile * 16 + active), mask};
    for (const Stage& stage : stages) {
        // Integer division rounds down to a multiple of 50, so 825 is sent as step 15 and reads
        // back as 800. Below 50 the step is negative and the order is refused.
        const int step = stage.dpi / 50 - 1;
        if (step < 0 || step > 0xFFFF) return std::nullopt;
        payload.push_back(static_cast<std::uint8_t>(step & 0xFF));
        payload.push_back(static_cast<std::uint8_t>(step >> 8));
    }
    // The colours follow only after all five steps, unlike in the reply, where they sit inside
    // each stage. The payload comes to 2 + 10 + 15 = 27 bytes.
    for (const Stage& stage : stages)
        payload.insert(payload.end(), {stage.color.red, stage.color.green, stage.color.blue});
    return message(Order::stages, payload);
}

// Sends the wired rate only; `wireless` is not part of this order.
std::optional<Message> Sensor::rateOrder() const {
    const auto index = sensorRateIndex(wired);
    if (!index || profile < 0 || profile > 0xFF) return std::nullopt;
    const std::array<std::uint8_t, 2> payload{
        static_cast<std::uint8_t>(profile),
        static_cast<std::uint8_t>((motionSync ? 0x10 : 0x00) | *index)};
    return message(Order::rate, payload);
}

std::optional<Message> Sensor::angleOrder() const {
    // The profile has to stay in the low nibble because 0xA0 is merged into the high one when the
    // angle does not apply: profile 2 is then sent as 0xA2.
    if (!isNibble(profile) || angle < -128 || angle > 127) return std::nullopt;
    const std::array<std::uint8_t, 3> payload{
        static_cast<std::uint8_t>(tunesAngle ? profile : profile | 0xA0),
        static_cast<std::uint8_t>(static_cast<std::int8_t>(angle)),
        static_cast<std::uint8_t>(angleSnapping ? 1 : 0)};
    return message(Order::angle, payload);
}

std::optional<std::vector<Message>> Sensor::liftOffOrders() const {
    const bool known = std::any_of(heights.begin(), heights.end(),
                                   [&](const auto& height) { return height.first == liftOff; });
    if (!known) return std::nullopt;
    const std::array<std::uint8_t, 1> announce{0x93};
    const std::array<std::uint8_t, 1> code{liftOff};
    // The messages must be sent in this order, the announcement before the code. A payload of one
    // byte always fits, so both dereferences hold.
    return std::vector<Message>{*message(Order::liftOff, announce), *message(Order::liftOff, code)};
}

}  // namespace cobaltine::turtlebeach::Swarm2
