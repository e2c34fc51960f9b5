/*
 * Recognises event reports by length and report id, then picks out either the final status of an
 * order or the polling rate.
 */
#include "turtle_beach_device/protocol/Swarm2Notice.h"

#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

constexpr std::size_t noticeLength = 8;

bool isNotice(ByteView report) {
    return report.size() == noticeLength && report[0] == reportID;
}

}  // namespace

std::optional<std::uint8_t> Notice::ack(ByteView report, std::uint8_t source, Order order) {
    if (!isNotice(report) || report[2] != source || report[3] != rawValue(order))
        return std::nullopt;
    const std::uint8_t status = report[4];
    // None means "keep waiting", so an unfinished order looks the same to the caller as an
    // unrelated report.
    if (status == 1 || status == 2) return std::nullopt;
    return status;
}

std::optional<int> Notice::rate(ByteView report) {
    if (!isNotice(report) || report[2] != 0x05 || report[3] != 0x05) return std::nullopt;
    // Low byte first: 0xE8 and 0x03 give 1000.
    return report[5] | report[6] << 8;
}

}  // namespace cobaltine::turtlebeach::Swarm2
