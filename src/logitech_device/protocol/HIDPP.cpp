/*
 * Builds request frames and sorts incoming reports into replies, errors and events. A report
 * passes the same length and id check before reply() or event() reads its bytes, and failure()
 * then maps an error reply to the driver's own errors. Apart from two constant tables built on
 * first use, nothing is kept between calls.
 */
#include "logitech_device/protocol/HIDPP.h"

#include "peripherals/Require.h"

namespace cobaltine::logitech::HIDPP {

namespace {

// The minimum of 7 bytes is what makes reading up to byte 5 in bounds for the callers.
bool isHidppReport(ByteView report) {
    return report.size() >= shortLength && report.size() <= longLength &&
           (report[0] == shortReport || report[0] == longReport);
}

}  // namespace

const ReportFormat& format() {
    static const ReportFormat built(static_cast<int>(longLength),
                                    {static_cast<int>(shortLength), static_cast<int>(longLength)},
                                    {shortReport, longReport});
    return built;
}

const std::set<std::uint8_t>& keyboardTypes() {
    static const std::set<std::uint8_t> types{0, 2};
    return types;
}

Bytes Request::frame() const {
    // functionByte() masks both numbers to 4 bits, so without this check a function of 16 would go
    // out as function 0. The parameter limit keeps the resize below from cutting anything: 4 + 16
    // = 20.
    COBALTINE_REQUIRE(function <= 0x0F && software <= 0x0F && parameters.size() <= payloadLength,
                      "an HID++ request holds a 4-bit function, a 4-bit software id and at most "
                      "16 parameter bytes");
    Bytes bytes{longReport, device, feature, functionByte()};
    bytes.insert(bytes.end(), parameters.begin(), parameters.end());
    bytes.resize(longLength, 0);
    return bytes;
}

// The function byte includes the software id, so function 1 sent with id 0x0E matches only 0x1E,
// and a reply carrying another software id is passed over.
std::optional<Reply> reply(const Request& request, ByteView report) {
    if (!isHidppReport(report) || report[1] != request.device) return std::nullopt;
    const std::uint8_t function = request.functionByte();
    if (report[2] == request.feature && report[3] == function) {
        Bytes payload(report.begin() + 4, report.end());
        payload.resize(payloadLength, 0);
        return Payload{std::move(payload)};
    }
    // Error reports hold the request's feature index and function byte one place later; a short
    // report still has room for the code in byte 5.
    if (report[3] == request.feature && report[4] == function) {
        if (report[2] == featureErrorMark) return FeatureError{report[5]};
        if (report[2] == legacyErrorMark) return LegacyError{report[5]};
    }
    return std::nullopt;
}

std::optional<Event> event(ByteView report) {
    if (!isHidppReport(report)) return std::nullopt;
    const std::uint8_t feature = report[2];
    // The upper bound also keeps out both error marks, 0xFF and 0x8F, which stand in this byte.
    if (feature < 1 || feature > 63 || (report[3] & 0x0F) != 0) return std::nullopt;
    return Event{report[1], feature, static_cast<std::uint8_t>(report[3] >> 4)};
}

// The two protocols number their errors differently, so the codes need separate tables: 7 is
// notSupported in a FeatureError but busy in a LegacyError.
std::optional<PeripheralError> failure(const Reply& reply) {
    if (const auto* error = std::get_if<FeatureError>(&reply)) {
        switch (error->code) {
        case 2:
        case 3:
            return PeripheralError::invalidValue;
        case 4:
        case 5:
            return PeripheralError::failure;
        case 6:
        case 7:
        case 9:
            return PeripheralError::notSupported;
        case 8:
            return PeripheralError::busy;
        default:
            return PeripheralError::failure;
        }
    }
    if (const auto* error = std::get_if<LegacyError>(&reply)) {
        switch (error->code) {
        case 7:
            return PeripheralError::busy;
        case 8:
        case 9:
            return PeripheralError::timeout;
        default:
            return PeripheralError::notSupported;
        }
    }
    return std::nullopt;
}

}  // namespace cobaltine::logitech::HIDPP
