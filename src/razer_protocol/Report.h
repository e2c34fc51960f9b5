#pragma once
// Report: the 90-byte feature report that carries every request to a wired or receiver-connected
// Razer device and every reply back. Requests and replies share the layout:
//
//   0 status | 1 transaction id | 2-4 reserved | 5 data size | 6 class | 7 id |
//   8-87 arguments (80) | 88 checksum: XOR of bytes 2..87 | 89 reserved
//
// The checksum covers neither the status nor the transaction id.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::razer {

class Report {
  public:
    static constexpr std::size_t length = 90;
    static constexpr std::size_t argumentCapacity = 80;
    using Arguments = std::array<std::uint8_t, argumentCapacity>;

    // A report to send (or, in tests and emulators, a reply). The arguments are padded with
    // zeros to 80 bytes; a data size or an argument list above 80 is a programming error.
    Report(std::uint8_t status, std::uint8_t transactionID, std::uint8_t dataSize,
           std::uint8_t commandClass, std::uint8_t commandID, ByteView arguments = {});

    // Parses a received buffer: none unless it has exactly 90 bytes and a right checksum. The
    // status and the data size are taken as they are (a device may declare up to 255 bytes;
    // only 80 are ever held).
    [[nodiscard]] static std::optional<Report> make(ByteView bytes);

    // The 90 bytes on the wire.
    [[nodiscard]] Bytes bytes() const;

    // The XOR of wire bytes 2 to 87, which is what byte 88 must hold.
    [[nodiscard]] static std::uint8_t checksum(ByteView wireBytes);

    std::uint8_t status = 0;
    std::uint8_t transactionID = 0;
    std::uint8_t dataSize = 0;
    std::uint8_t commandClass = 0;
    std::uint8_t commandID = 0;
    Arguments arguments{};

    friend bool operator==(const Report&, const Report&) = default;

  private:
    Report() = default;
};

}  // namespace cobaltine::razer
