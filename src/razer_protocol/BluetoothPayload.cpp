/*
 * Converts between Bluetooth LE payload bytes and the driver's values. The DPI and idle decoders
 * insist on an exact length, while zones takes any number of bytes. stages and stagesPayload share
 * the record layout set by stageRecord and firstStage, so a change to one must be matched in the
 * other.
 */
#include "razer_protocol/BluetoothPayload.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer::BluetoothPayload {

std::optional<DPI> dpi(ByteView bytes) {
    if (bytes.size() != dpiLength) return std::nullopt;
    return DPI{wire::littleEndian16(bytes, 0), wire::littleEndian16(bytes, 2)};
}

std::optional<int> idleSeconds(ByteView bytes) {
    if (bytes.size() != 2) return std::nullopt;
    return wire::littleEndian16(bytes, 0);
}

std::vector<LightingZone> zones(ByteView bytes) {
    std::vector<LightingZone> out;
    for (std::uint8_t b : bytes)
        out.push_back(LightingZone{b});
    return out;
}

namespace {
constexpr std::size_t stageRecord = 7;
constexpr std::size_t firstStage = 2;
}  // namespace

std::optional<LightingEffect> effect(ByteView bytes) {
    return LightingEffect::fromParameters(bytes);
}

std::optional<DPIStages> stages(ByteView bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const std::size_t count = bytes[1];
    if (count < 1 || count > DPIStageRules::maximumCount) return std::nullopt;
    std::vector<DPIStages::Stage> list;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = firstStage + stageRecord * i;
        // The two uninterpreted bytes of the last record may be absent. With five stages that
        // record starts at 2 + 7 * 4 = 30, so 35 bytes are enough.
        if (bytes.size() < at + 5) return std::nullopt;  // id, X and Y must all be there
        list.emplace_back(bytes[at], wire::littleEndian16(bytes, at + 1),
                          wire::littleEndian16(bytes, at + 3));
    }
    DPIStages result(bytes[0], std::move(list));
    if (!DPIStageRules::isValid(result)) return std::nullopt;
    return result;
}

Bytes stagesPayload(const DPIStages& stages, ByteView previous) {
    COBALTINE_REQUIRE(stages.stages.size() <= DPIStageRules::maximumCount,
                      "more DPI stages than a payload holds");
    // Starting from the previous payload keeps the last two bytes of each 7-byte record, and whole
    // records beyond the new count, as the device sent them.
    Bytes out(previous.begin(), previous.begin() + std::min(previous.size(), stagesLength));
    out.resize(stagesLength, 0x00);
    out[0] = stages.activeID;
    out[1] = static_cast<std::uint8_t>(stages.stages.size());
    for (std::size_t i = 0; i < stages.stages.size(); ++i) {
        const auto& stage = stages.stages[i];
        Bytes record{stage.id};
        wire::appendLittleEndian16(record, stage.dpi);
        // A stage without its own vertical value is sent with Y equal to X.
        wire::appendLittleEndian16(record, stage.vertical.value_or(stage.dpi));
        std::ranges::copy(record,
                          out.begin() + static_cast<std::ptrdiff_t>(firstStage + stageRecord * i));
    }
    return out;
}

}  // namespace cobaltine::razer::BluetoothPayload
