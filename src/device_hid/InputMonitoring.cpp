/*
 * Decides access by listing the nodes present and asking the backend about those of the bound
 * vendors. Nothing is cached, so a change in permissions shows at the next call.
 */
#include "device_hid/InputMonitoring.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "runtime/Log.h"

namespace cobaltine {

InputMonitoring::InputMonitoring(std::shared_ptr<HidBackend> backend, std::set<int> vendorIDs)
    : backend_(std::move(backend)), vendorIDs_(std::move(vendorIDs)) {
    COBALTINE_REQUIRE(backend_ != nullptr, "input monitoring asks a HID backend");
}

InputMonitoring InputMonitoring::ofCatalogs(const std::vector<DriverCatalog>& catalogs,
                                            std::shared_ptr<HidBackend> backend) {
    // The test given to this first reading is never asked.
    const std::vector<int> bound =
        Claims(catalogs, [](SystemPermission) { return false; }).boundVendorIDs();
    return InputMonitoring(std::move(backend), std::set<int>(bound.begin(), bound.end()));
}

bool InputMonitoring::isGranted() const {
    // Asked on every claim run: the brief listing reads no descriptor.
    return std::ranges::all_of(backend_->briefNodes(), [&](const HidNode& node) {
        // The vendor is tested first, so other vendors' nodes never reach canOpen() and cannot
        // cause a refusal.
        return !vendorIDs_.contains(node.properties.vendorID) || backend_->canOpen(node);
    });
}

void InputMonitoring::request() const {
    // The order matters: while access is granted the flag stays unset, so a later refusal is still
    // logged. The atomic exchange lets just one of several simultaneous callers log.
    if (isGranted() || told_->exchange(true)) return;
    Log("permissions")
        .notice(
            "this user cannot open the HID nodes of the supported devices; install the udev rule "
            "packaging/udev/70-cobaltine.rules as the README describes");
}

Claims::IsGranted InputMonitoring::check() const {
    // The test holds a copy, so it may outlive this object; copies share the backend and the told_
    // flag.
    return [monitoring = *this](SystemPermission) { return monitoring.isGranted(); };
}

}  // namespace cobaltine
