#pragma once
// HIDPP: the HID++ 2.0 wire vocabulary. Requests are 20-byte long reports (id 0x11): device
// index, feature index, function number and software id (one byte, high and low nibble), then
// up to 16 parameter bytes. Replies and events come as short (7-byte, id 0x10) or long (20-byte,
// id 0x11) reports; an error reply carries 0xFF (HID++ 2.0) or 0x8F (HID++ 1.0) where the feature
// index stands, followed by the request's feature index, function byte and the error code.
//
// Pure: bytes in, values out. Anything malformed or foreign gives nothing; no device byte can
// stop the program.
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/ReportFormat.h"

namespace cobaltine::logitech::HIDPP {

inline constexpr std::uint8_t shortReport = 0x10;
inline constexpr std::uint8_t longReport = 0x11;
inline constexpr std::size_t shortLength = 7;
inline constexpr std::size_t longLength = 20;
inline constexpr std::uint8_t featureErrorMark = 0xFF;  // byte 2 of an HID++ 2.0 error
inline constexpr std::uint8_t legacyErrorMark = 0x8F;   // byte 2 of an HID++ 1.0 error
inline constexpr std::uint8_t directIndex = 0xFF;       // a device attached without receiver
inline constexpr std::size_t payloadLength = 16;
inline constexpr std::uint8_t defaultSoftware = 0x0E;  // the software id of this driver

// Output 20 bytes; inputs of 7 and 20 bytes; report ids 0x10 and 0x11. Built once.
[[nodiscard]] const ReportFormat& format();

// The HID++ device types that make a device a keyboard: 0 and 2.
[[nodiscard]] const std::set<std::uint8_t>& keyboardTypes();

struct Request {
    Request(std::uint8_t device, std::uint8_t feature, std::uint8_t function, Bytes parameters = {},
            std::uint8_t software = defaultSoftware)
        : device(device),
          feature(feature),
          function(function),
          parameters(std::move(parameters)),
          software(software) {}

    std::uint8_t device;      // 1...6 behind a receiver, 0xFF for a device attached directly
    std::uint8_t feature;     // the feature index on that device; 0 is the root
    std::uint8_t function;    // 0...15
    Bytes parameters;         // at most 16 bytes
    std::uint8_t software;    // 0...15

    // The function number in the high nibble, the software id in the low one.
    [[nodiscard]] std::uint8_t functionByte() const {
        return static_cast<std::uint8_t>(((function & 0x0F) << 4) | (software & 0x0F));
    }
    // The 20-byte long report. Stops the program on a function or software id above 15 or more
    // than 16 parameter bytes: requests are built by the driver, never from device bytes.
    [[nodiscard]] Bytes frame() const;

    friend bool operator==(const Request&, const Request&) = default;
};

// A regular reply: bytes 4 and following of the report, zero-padded to exactly 16 bytes.
struct Payload {
    Bytes bytes;
    friend bool operator==(const Payload&, const Payload&) = default;
};
// An HID++ 1.0 error report (byte 2 = 0x8F) with its code.
struct LegacyError {
    std::uint8_t code = 0;
    friend bool operator==(const LegacyError&, const LegacyError&) = default;
};
// An HID++ 2.0 error report (byte 2 = 0xFF) with its code.
struct FeatureError {
    std::uint8_t code = 0;
    friend bool operator==(const FeatureError&, const FeatureError&) = default;
};
using Reply = std::variant<Payload, LegacyError, FeatureError>;

// An unsolicited report: its device index, feature index and event number.
struct Event {
    std::uint8_t device = 0;
    std::uint8_t feature = 0;
    std::uint8_t number = 0;
    friend bool operator==(const Event&, const Event&) = default;
};

// The reply `report` gives to `request`, or none when it answers another request, is an event
// or is malformed.
[[nodiscard]] std::optional<Reply> reply(const Request& request, ByteView report);
// The event `report` is: 7 to 20 bytes of report 0x10 or 0x11, a feature index in 1...63 and
// software id 0; none otherwise.
[[nodiscard]] std::optional<Event> event(ByteView report);
// None for a payload; the error an error reply stands for.
[[nodiscard]] std::optional<PeripheralError> failure(const Reply& reply);

}  // namespace cobaltine::logitech::HIDPP
