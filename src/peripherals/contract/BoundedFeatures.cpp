/*
 * Checks each feature access against a table of report ids and lengths before passing it to the
 * wrapped transport. A refused access returns an error without calling that transport.
 */
#include "peripherals/contract/BoundedFeatures.h"

#include <utility>

namespace cobaltine {

BoundedFeatures::BoundedFeatures(std::shared_ptr<FeatureTransport> transport,
                                 std::map<std::uint8_t, int> reports)
    : transport_(std::move(transport)), reports_(std::move(reports)) {}

SystemError BoundedFeatures::refused() {
    return SystemError{.domain = "BoundedFeatures", .name = "Refused"};
}

AnyResult<Bytes> BoundedFeatures::feature(std::uint8_t reportID, int length) {
    const auto it = reports_.find(reportID);
    // The declared length is an upper limit for reads: with 20 declared, 20 passes and 21 is
    // refused.
    if (it == reports_.end() || it->second < length) return std::unexpected(refused());
    return transport_->feature(reportID, length);
}

AnyStatus BoundedFeatures::setFeature(ByteView report) {
    // front() below needs at least one byte, the report id.
    if (report.empty()) return std::unexpected(refused());
    const auto it = reports_.find(report.front());
    if (it == reports_.end() || static_cast<std::size_t>(it->second) != report.size())
        return std::unexpected(refused());
    return transport_->setFeature(report);
}

}  // namespace cobaltine
