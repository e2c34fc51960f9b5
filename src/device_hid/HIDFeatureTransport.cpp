/*
 * Sends and fetches feature reports over one connection to the node, opened on demand. Both
 * request calls settle the length first and then go through opened(), which holds the permission
 * check and keeps the connection for later requests.
 */
#include "device_hid/HIDFeatureTransport.h"

#include <algorithm>

#include "device_hid/HIDError.h"
#include "peripherals/Require.h"

namespace cobaltine {

HIDFeatureTransport::HIDFeatureTransport(std::shared_ptr<HidBackend> backend, HidNode found,
                                         int length, const HIDInterface& interface,
                                         Claims::IsGranted isGranted)
    : backend_(std::move(backend)),
      found_(std::move(found)),
      length_(length),
      permission_(interface.listeningPermission()),
      isGranted_(std::move(isGranted)) {
    COBALTINE_REQUIRE(backend_ != nullptr && isGranted_ != nullptr,
                      "a HID feature transport needs a backend and a permission check");
}

AnyResult<HidConnection*> HIDFeatureTransport::opened() {
    std::lock_guard guard(lock_);
    // An open connection is returned before the permission is looked at, so the check matters only
    // until the first successful opening.
    if (device_) return device_.get();
    // Asking does not prompt: the permission page is where the user grants it.
    if (permission_ && !isGranted_(*permission_))
        return std::unexpected(PeripheralError::notSupported);
    auto connection = backend_->open(found_);
    if (!connection) return std::unexpected(connection.error());
    device_ = std::move(*connection);
    // The pointer stays usable after the lock is released, because device_ is never replaced or
    // reset once it is set.
    return device_.get();
}

AnyResult<Bytes> HIDFeatureTransport::feature(std::uint8_t reportID, int length) {
    // With length_ 64, a wanted 20 asks for 20, a wanted 100 for 64 and a wanted 0 for 1.
    const int asked = std::max(std::min(length_, length), 1);
    auto device = opened();
    if (!device) return std::unexpected(device.error());
    return (*device)->getFeature(reportID, static_cast<std::size_t>(asked));
}

AnyStatus HIDFeatureTransport::setFeature(ByteView report) {
    // A negative length_ would become a huge unsigned limit in the cast; raised to 0 it refuses
    // every report instead.
    if (report.empty() || report.size() > static_cast<std::size_t>(std::max(length_, 0)))
        return HIDError::invalidLength().unexpected();
    auto device = opened();
    if (!device) return std::unexpected(device.error());
    return (*device)->setFeature(report);
}

}  // namespace cobaltine
