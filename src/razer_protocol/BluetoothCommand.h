#pragma once
// BluetoothCommand: one request of the Razer Bluetooth LE vendor service: a 4-byte key (class,
// id with bit 7 set for reads, two target bytes) and a payload. A request travels as an 8-byte
// header write followed by the payload in writes of at most 20 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/DPIStages.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer {

class BluetoothCommand {
  public:
    using Key = std::array<std::uint8_t, 4>;
    static constexpr std::size_t headerLength = 8;
    static constexpr std::size_t writeCapacity = 20;
    static constexpr std::size_t payloadCapacity = 255;  // what the header's length byte holds

    // A payload above 255 bytes is a programming error.
    BluetoothCommand(Key key, Bytes payload = {});

    // Request id, payload length, 0x00 0x00, the key.
    [[nodiscard]] Bytes header(std::uint8_t id) const;
    // Every write of the request in order: the header, then the payload in pieces of at most
    // 20 bytes (none for an empty payload).
    [[nodiscard]] std::vector<Bytes> writes(std::uint8_t id) const;

    [[nodiscard]] bool isRead() const { return (key[1] & 0x80) != 0; }

    // The catalogue. Builders with an optional result give none when the input cannot be
    // encoded. Replies are decoded with BluetoothPayload.
    [[nodiscard]] static BluetoothCommand isCharging();   // byte 0 = 1: charging
    [[nodiscard]] static BluetoothCommand stages();       // a stages payload
    [[nodiscard]] static BluetoothCommand zones();        // one zone per byte
    [[nodiscard]] static BluetoothCommand idleSeconds();  // an idle payload
    [[nodiscard]] static BluetoothCommand dpi();          // a DPI payload
    [[nodiscard]] static BluetoothCommand buttonSlots();  // shown in the report only
    // `previous` is the last DPI reply (6 bytes), whose two trailing bytes are sent back.
    [[nodiscard]] static std::optional<BluetoothCommand> setDPI(int x, int vertical,
                                                                ByteView previous);
    [[nodiscard]] static std::optional<BluetoothCommand> setIdleSeconds(int seconds);
    [[nodiscard]] static BluetoothCommand brightness(LightingZone zone);  // byte 0
    [[nodiscard]] static BluetoothCommand setBrightness(std::uint8_t value, LightingZone zone);
    [[nodiscard]] static BluetoothCommand effect(LightingZone zone);  // effect parameters
    // The effect's parameters zero-filled to 10 bytes.
    [[nodiscard]] static BluetoothCommand setEffect(const LightingEffect& effect,
                                                    LightingZone zone);
    // None unless the stages are valid and `previous` (the last stages reply) decodes; the
    // bytes the payload does not interpret are sent back as `previous` holds them.
    [[nodiscard]] static std::optional<BluetoothCommand> setStages(const DPIStages& stages,
                                                                   ByteView previous);

    Key key;
    Bytes payload;

    friend bool operator==(const BluetoothCommand&, const BluetoothCommand&) = default;
};

}  // namespace cobaltine::razer
