#pragma once
// BragiEffect: the short hardware effect record a device keeps for its own lighting (file
// 0x6D60): type id, form byte, speed + 1 and, for some forms, a direction byte. It carries no
// colours.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::corsair::BragiEffect {

struct Form {
    std::uint16_t type;
    std::uint8_t byte2;
    std::optional<std::uint8_t> forward;   // direction byte, forward
    std::optional<std::uint8_t> reversed;  // direction byte, reversed

    // The kind of the type's row in CorsairLighting.
    [[nodiscard]] LightEffect::Kind kind() const;
};

// The nine forms the record can express, in order; built once.
[[nodiscard]] const std::vector<Form>& forms();
// One option per form: twelve numbered speeds, initial speed 6, direction where it reverses.
[[nodiscard]] const std::vector<EffectOption>& options();
// The effect of a record; none when it is short, of an unknown type or of a speed outside 1...12.
[[nodiscard]] std::optional<LightEffect> effect(ByteView record);
// The record of an effect; none when no form expresses it.
[[nodiscard]] std::optional<Bytes> bytes(const LightEffect& effect);

}  // namespace cobaltine::corsair::BragiEffect
