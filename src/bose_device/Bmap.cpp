/*
 * Turns typed requests into wire bytes and received bytes back into packets. A request names a
 * Function, the row table supplies its block and number, and one encoder writes both outgoing
 * requests and the logged form of received packets. In the other direction packets() cuts up a
 * buffer the caller owns, so a partial packet survives between calls. Nothing here keeps state of
 * its own.
 */
#include "bose_device/Bmap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace cobaltine::bose {

namespace {

struct BmapFunctionRow {
    std::uint8_t block;
    std::uint8_t number;
    std::string_view name;
};

// Indexed by Bmap::Function.
constexpr std::array<BmapFunctionRow, 15> bmapFunctionRows{{
    {0, 1, "version"},
    {0, 3, "product"},
    {0, 5, "firmware"},
    {2, 2, "battery"},
    {1, 2, "name"},
    {1, 3, "voicePrompts"},
    {1, 4, "autoOff"},
    {1, 6, "noiseCancelling"},
    {1, 9, "button"},
    {1, 11, "sidetone"},
    {4, 4, "deviceList"},
    {4, 5, "deviceInfo"},
    {4, 1, "connect"},
    {4, 2, "disconnect"},
    {4, 3, "remove"},
}};

// The rows must stay in the order of the enum, since the enum value is the index; at() throws for
// a value beyond the table.
const BmapFunctionRow& bmapRow(Bmap::Function function) {
    return bmapFunctionRows.at(static_cast<std::size_t>(function));
}

Bytes bmapEncode(std::uint8_t block, std::uint8_t function, std::uint8_t operation,
                 const Bytes& payload) {
    // The length field is a single byte, so header and body agree only for payloads of up to 255
    // bytes.
    Bytes out{block, function, operation, static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace

Bytes Bmap::Packet::bytes() const {
    return bmapEncode(block, function, operation, payload);
}

std::optional<Bmap::Operator> Bmap::op(std::uint8_t raw) {
    if (raw < 1 || raw > 7) return std::nullopt;
    return static_cast<Operator>(raw);
}

std::uint8_t Bmap::block(Function function) {
    return bmapRow(function).block;
}
std::uint8_t Bmap::number(Function function) {
    return bmapRow(function).number;
}
std::string_view Bmap::name(Function function) {
    return bmapRow(function).name;
}

bool Bmap::isDeviceManagement(Function function) {
    return bmapRow(function).block == 4;
}

Bytes Bmap::Request::bytes() const {
    return bmapEncode(block(function), number(function), static_cast<std::uint8_t>(op), payload);
}

Bmap::Request Bmap::Request::get(Function function) {
    return {function, Operator::get, {}};
}

Bmap::Request Bmap::Request::setGet(Function function, Bytes payload) {
    return {function, Operator::setGet, std::move(payload)};
}

// For connect the payload is 00 plus the address, 7 bytes in all; disconnect and remove send the 6
// address bytes alone.
std::optional<Bmap::Request> Bmap::Request::act(Function function, ByteView address) {
    if (address.size() != 6) return std::nullopt;
    Bytes payload;
    switch (function) {
        case Function::connect:
            payload.push_back(0x00);
            break;
        case Function::disconnect:
        case Function::remove:
            break;
        default:
            return std::nullopt;
    }
    payload.insert(payload.end(), address.begin(), address.end());
    return Request{function, Operator::start, std::move(payload)};
}

bool Bmap::isAbsent(std::uint8_t code) {
    return code == 3 || code == 4;
}

std::vector<Bmap::Packet> Bmap::packets(Bytes& buffer) {
    std::vector<Packet> out;
    std::size_t at = 0;
    // `at` never passes the end of the buffer, so the unsigned subtraction cannot wrap.
    while (buffer.size() - at >= 4) {
        const std::size_t length = buffer[at + 3];
        // With 02 02 03 01 5A 02 02 in the buffer, the first five bytes become a packet and the
        // last two wait for more data.
        if (buffer.size() - at < length + 4) break;
        const auto payloadStart = buffer.begin() + static_cast<std::ptrdiff_t>(at + 4);
        out.push_back(
            Packet{buffer[at], buffer[at + 1], static_cast<std::uint8_t>(buffer[at + 2] & 0x0F),
                   Bytes(payloadStart, payloadStart + static_cast<std::ptrdiff_t>(length))});
        at += length + 4;
    }
    // Erasing once after the loop keeps the offsets used above valid while packets are being
    // copied out.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// For the mask 01 05 the last byte gives bits 0 and 2 and the byte before it gives bit 8, so the
// result is 0, 2, 8.
std::vector<int> Bmap::bits(ByteView mask) {
    std::vector<int> out;
    const std::size_t count = mask.size() * 8;
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint8_t byte = mask[mask.size() - 1 - n / 8];
        if ((byte >> (n % 8)) & 1U) out.push_back(static_cast<int>(n));
    }
    return out;
}

std::optional<DeviceAction> Bmap::action(int code) {
    for (const auto& entry : actions)
        if (entry.code == code) return entry.action;
    return std::nullopt;
}

InputAction Bmap::shown(std::uint8_t code) {
    // Codes 1 and 2 also stand in the `actions` table; the two places have to agree, or an
    // assigned action would be shown as a different one.
    switch (code) {
        case 1:
            return InputAction::device(DeviceAction::voiceAssistant);
        case 2:
            return InputAction::device(DeviceAction::noiseCycle);
        case 4:
            return InputAction::media(0xCD);  // play/pause
        case 10:
            return InputAction::media(0xB5);  // next track
        case 11:
            return InputAction::media(0xB6);  // previous track
        case 14:
            return InputAction::disabled();
        default:
            break;
    }
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 8> vendorLabels{{
        {3, "batteryIndicator"},
        {5, "noiseUp"},
        {6, "noiseDown"},
        {7, "wakeWord"},
        {8, "switchDevice"},
        {9, "conversationMode"},
        {12, "notifications"},
        {13, "windMode"},
    }};
    // A code without a label is shown as its decimal number, so 20 becomes "20" and still carries
    // the byte 20.
    const auto label = std::ranges::find(vendorLabels, code, &std::pair<std::uint8_t, std::string_view>::first);
    return InputAction::vendor(
        label != vendorLabels.end() ? std::string(label->second) : std::to_string(code), {code});
}

}  // namespace cobaltine::bose
