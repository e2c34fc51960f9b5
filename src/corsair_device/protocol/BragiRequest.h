#pragma once
// Bragi::Request: one request to a Bragi device, its framing on the wire, and the decoding of the
// input reports that may answer it in either framing.
#include <cstdint>
#include <optional>

#include "corsair_device/protocol/BragiFailure.h"
#include "corsair_device/protocol/BragiProperty.h"
#include "peripherals/Bytes.h"

namespace cobaltine::corsair::Bragi {

enum class Framing { sessions, classic };
// The value of property `mode`: the device on its own settings, or controlled by a host program.
enum class Mode : std::uint32_t { device = 1, host = 2 };

// Orders (command bytes).
namespace Order {
inline constexpr std::uint8_t set = 0x01;
inline constexpr std::uint8_t get = 0x02;
inline constexpr std::uint8_t close = 0x05;
inline constexpr std::uint8_t beginWrite = 0x06;
inline constexpr std::uint8_t continueWrite = 0x07;
inline constexpr std::uint8_t chunk = 0x08;
inline constexpr std::uint8_t size = 0x09;
inline constexpr std::uint8_t create = 0x0B;
inline constexpr std::uint8_t remove = 0x0C;
inline constexpr std::uint8_t open = 0x0D;
inline constexpr std::uint8_t session = 0x1B;
}  // namespace Order

struct Request {
    Target target = Target::peripheral;
    std::uint8_t order = 0;
    Bytes payload;
    bool repeatable =
        false;  // may be sent again after a lost session reopened: property reads only

    // Reads a property the target answers.
    [[nodiscard]] static Request read(Property property, Target from);
    [[nodiscard]] static Request mode(Mode mode, Target of);
    // Closes the open file.
    [[nodiscard]] static Request release();
    [[nodiscard]] static Request size();
    [[nodiscard]] static Request chunk();
    // Begins writing the open file: the total size, then its first bytes.
    [[nodiscard]] static Request fileStart(ByteView first, std::uint32_t total);

    // The classic framing knows the order and, for property orders, an 8-bit property id.
    [[nodiscard]] bool fitsClassic() const;

    // The request as one output report of `length` bytes (longer when the payload does not fit,
    // which the report format then refuses): classic: address | 0x08, order, payload; sessions:
    // address, 0x01, session (0 when opening one), order, payload; zeros to the length.
    [[nodiscard]] Bytes framed(Framing framing, std::uint8_t session, std::uint8_t address,
                               std::size_t length) const;

    // The decoded answer in the classic framing; none when the report does not answer this
    // request sent to `address`.
    [[nodiscard]] std::optional<Outcome> classicOutcome(ByteView answer,
                                                        std::uint8_t address) const;
    // The decoded answer in the sessions framing, sent to `address` in `session`; none when the
    // report does not answer it.
    [[nodiscard]] std::optional<Outcome> sessionsOutcome(ByteView answer, std::uint8_t address,
                                                         std::uint8_t session) const;

    friend bool operator==(const Request&, const Request&) = default;
};

}  // namespace cobaltine::corsair::Bragi
