/*
 * Builds the Bluetooth LE requests and splits them into the writes that carry them. The read
 * requests have no payload; the setters fill theirs with little-endian numbers, one raw byte or
 * effect parameters. setDPI and setStages also need the last reply to the matching read, so that
 * read has to come first. The request id is not stored in a command but passed in when its writes
 * are made, so the same command can be sent again under another id.
 */
#include "razer_protocol/BluetoothCommand.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer {

BluetoothCommand::BluetoothCommand(Key key, Bytes payload) : key(key), payload(std::move(payload)) {
    // The parameter of the same name has already been moved from, so the size is taken from the
    // member. Without this limit header() would narrow the size to one byte, and 256 would go out
    // as 0.
    COBALTINE_REQUIRE(this->payload.size() <= payloadCapacity, "Bluetooth payload above 255 bytes");
}

Bytes BluetoothCommand::header(std::uint8_t id) const {
    return {id,    static_cast<std::uint8_t>(payload.size()), 0x00, 0x00, key[0], key[1], key[2],
            key[3]};
}

std::vector<Bytes> BluetoothCommand::writes(std::uint8_t id) const {
    std::vector<Bytes> out{header(id)};
    // A 38-byte payload yields three writes: the header, bytes 0 to 19 and bytes 20 to 37.
    for (std::size_t start = 0; start < payload.size(); start += writeCapacity) {
        const std::size_t end = std::min(payload.size(), start + writeCapacity);
        out.emplace_back(payload.begin() + static_cast<std::ptrdiff_t>(start),
                         payload.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

namespace {

bool fits16(int value) {
    return value >= 0 && value <= 0xFFFF;
}

}  // namespace

BluetoothCommand BluetoothCommand::isCharging() {
    return BluetoothCommand({0x05, 0x85, 0x00, 0x01});
}

BluetoothCommand BluetoothCommand::stages() {
    return BluetoothCommand({0x0B, 0x84, 0x01, 0x00});
}

BluetoothCommand BluetoothCommand::zones() {
    return BluetoothCommand({0x10, 0x80, 0x00, 0x01});
}

BluetoothCommand BluetoothCommand::idleSeconds() {
    return BluetoothCommand({0x05, 0x84, 0x00, 0x00});
}

BluetoothCommand BluetoothCommand::dpi() {
    return BluetoothCommand({0x0B, 0x81, 0x01, 0x00});
}

BluetoothCommand BluetoothCommand::buttonSlots() {
    return BluetoothCommand({0x08, 0x80, 0x01, 0x00});
}

std::optional<BluetoothCommand> BluetoothCommand::setDPI(int x, int vertical, ByteView previous) {
    // The exact length also guarantees that previous[4] and previous[5] exist further down.
    if (previous.size() != BluetoothPayload::dpiLength || !fits16(x) || !fits16(vertical))
        return std::nullopt;
    Bytes payload;
    wire::appendLittleEndian16(payload, x);
    wire::appendLittleEndian16(payload, vertical);
    payload.push_back(previous[4]);
    payload.push_back(previous[5]);
    return BluetoothCommand({0x0B, 0x01, 0x01, 0x00}, payload);
}

std::optional<BluetoothCommand> BluetoothCommand::setIdleSeconds(int seconds) {
    if (!fits16(seconds)) return std::nullopt;
    Bytes payload;
    wire::appendLittleEndian16(payload, seconds);
    return BluetoothCommand({0x05, 0x04, 0x00, 0x00}, payload);
}

BluetoothCommand BluetoothCommand::brightness(LightingZone zone) {
    return BluetoothCommand({0x10, 0x85, 0x01, zone.rawValue});
}

BluetoothCommand BluetoothCommand::setBrightness(std::uint8_t value, LightingZone zone) {
    return BluetoothCommand({0x10, 0x05, 0x01, zone.rawValue}, {value});
}

BluetoothCommand BluetoothCommand::effect(LightingZone zone) {
    return BluetoothCommand({0x10, 0x83, 0x00, zone.rawValue});
}

BluetoothCommand BluetoothCommand::setEffect(const LightingEffect& effect, LightingZone zone) {
    Bytes payload = effect.parameters();
    payload.resize(LightingEffect::longestParameters, 0x00);
    return BluetoothCommand({0x10, 0x03, 0x00, zone.rawValue}, payload);
}

std::optional<BluetoothCommand> BluetoothCommand::setStages(const DPIStages& stages,
                                                            ByteView previous) {
    // The stages decoded from previous are discarded; decoding only proves that it is a stages
    // payload worth copying bytes from.
    if (!DPIStageRules::isValid(stages) || !BluetoothPayload::stages(previous)) return std::nullopt;
    return BluetoothCommand({0x0B, 0x04, 0x01, 0x00},
                            BluetoothPayload::stagesPayload(stages, previous));
}

}  // namespace cobaltine::razer
