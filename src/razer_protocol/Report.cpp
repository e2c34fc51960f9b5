/*
 * Converts between Report objects and their wire bytes. Sending and parsing share the same
 * checksum function and offsets, so the two directions stay in step.
 */
#include "razer_protocol/Report.h"

#include <algorithm>

#include "peripherals/Require.h"

namespace cobaltine::razer {

namespace {
constexpr std::size_t headerLength = 8;
constexpr std::size_t checksumOffset = headerLength + Report::argumentCapacity;  // 88
}  // namespace

Report::Report(std::uint8_t status, std::uint8_t transactionID, std::uint8_t dataSize,
               std::uint8_t commandClass, std::uint8_t commandID, ByteView arguments)
    : status(status),
      transactionID(transactionID),
      dataSize(dataSize),
      commandClass(commandClass),
      commandID(commandID) {
    COBALTINE_REQUIRE(dataSize <= argumentCapacity, "report data size above 80");
    // Must run before the copy, which would otherwise write past the fixed array.
    COBALTINE_REQUIRE(arguments.size() <= argumentCapacity, "more than 80 report arguments");
    std::ranges::copy(arguments, this->arguments.begin());
}

std::optional<Report> Report::make(ByteView bytes) {
    // The exact length is settled first, which keeps every index below in range, including the
    // checksum at 88.
    if (bytes.size() != length) return std::nullopt;
    if (checksum(bytes) != bytes[checksumOffset]) return std::nullopt;
    Report report;
    report.status = bytes[0];
    report.transactionID = bytes[1];
    report.dataSize = bytes[5];
    report.commandClass = bytes[6];
    report.commandID = bytes[7];
    std::copy_n(bytes.begin() + headerLength, argumentCapacity, report.arguments.begin());
    return report;
}

Bytes Report::bytes() const {
    Bytes out{status, transactionID, 0x00, 0x00, 0x00, dataSize, commandClass, commandID};
    out.reserve(length);
    out.insert(out.end(), arguments.begin(), arguments.end());
    // Computed while out holds just the 88 bytes before it; the reserved byte follows.
    out.push_back(checksum(out));
    out.push_back(0x00);
    return out;
}

std::uint8_t Report::checksum(ByteView wireBytes) {
    std::uint8_t sum = 0;
    // Clamping lets a shorter buffer be summed without reading past its end; one of two bytes or
    // fewer gives 0.
    const std::size_t end = std::min(wireBytes.size(), checksumOffset);
    for (std::size_t i = 2; i < end; ++i)
        sum ^= wireBytes[i];
    return sum;
}

}  // namespace cobaltine::razer
