/*
 * Decides which nodes are watched for a profile and turns a selected node into a device behind a
 * report transport. The two halves meet in closers_: open files a close action under the
 * candidate, and the callback built by makeMonitor runs and drops it once a new selection lacks
 * that candidate. The map has no lock, so both must run on the monitor's queue.
 */
#include "device_hid/ProfileMonitor.h"

#include <string>

#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/LowEnergyReportChannel.h"
#include "device_hid/ProfileSelection.h"
#include "device_hid/ReportChannel.h"
#include "peripherals/Require.h"
#include "peripherals/device/Peripheral.h"

namespace cobaltine {

ProfileMonitor::ProfileMonitor(std::shared_ptr<HidBackend> backend, HIDProfile profile,
                               std::shared_ptr<OriginalStore> originals, Claims claims,
                               std::shared_ptr<ConfirmationStore> confirmations,
                               Claims::IsGranted isGranted)
    : backend_(std::move(backend)),
      profile_(std::move(profile)),
      originals_(std::move(originals)),
      claims_(std::move(claims)),
      confirmations_(std::move(confirmations)),
      isGranted_(std::move(isGranted)) {
    COBALTINE_REQUIRE(backend_ != nullptr && confirmations_ != nullptr && isGranted_ != nullptr,
                      "a profile monitor needs a backend, a confirmation store and a permission "
                      "check");
}

std::unique_ptr<HIDMonitor> ProfileMonitor::makeMonitor(HIDMonitor::Changed changed) {
    // Closes the transports of candidates that left, after the source has let their objects go.
    HIDMonitor::Changed closing =
        [changed = std::move(changed),
         weak = std::weak_ptr<Closers>(closers_)](const HIDMonitor::Selection& selection) {
            changed(selection);
            const auto closers = weak.lock();
            if (!closers) return;
            // The predicate closes the transport as it approves the removal, so each action runs
            // once, just before its entry goes. Candidates still in the selection keep theirs.
            std::erase_if(*closers, [&](const auto& entry) {
                if (HIDMonitor::find(selection, entry.first) != nullptr) return false;
                entry.second();
                return true;
            });
        };
    if (profile_.vendorID)
        return vendorMonitor(backend_, profile_.id, *profile_.vendorID, claims_,
                             std::move(closing));
    return anyVendorMonitor(backend_, profile_.id, claims_, std::move(closing));
}

AnyResult<std::shared_ptr<Peripheral>> ProfileMonitor::open(const HidNode& node,
                                                            const DeviceCandidate& candidate,
                                                            HIDMonitor&) {
    const HIDInterface interface = HIDProperties::interface(node, false);
    // A report found here settles both format and id, so this path skips the output-size lookup
    // and the confirmation below.
    if (const auto lowEnergy = report(profile_, interface)) {
        auto channel = std::make_shared<LowEnergyReportChannel>(
            backend_, node, lowEnergy->format, lowEnergy->id, interface.listeningPermission(),
            isGranted_);
        // The close action stored next holds the channel by shared_ptr, so the channel lives at
        // least until that entry is removed.
        auto device = profile_.make(channel, lowEnergy->format, candidate, originals_);
        (*closers_)[candidate] = [channel] { channel->close(); };
        return device;
    }
    const auto format = profile_.format(interface.outputSize);
    if (!format) return HIDError::notFound().unexpected();
    auto channel = ReportChannel::open(*backend_, node, *format, reportsSuffix());
    if (!channel) return std::unexpected(channel.error());
    // The interface version goes in as text beside the vendor and product, so a new revision is
    // not covered by an older confirmation.
    const Result<bool> confirmed = profile_.confirmed(
        **channel, *format, ProductID{.vendor = candidate.vendorID, .product = candidate.productID},
        std::to_string(interface.version), *confirmations_);
    // A failed check and a plain "no" end alike, as unconfirmed. The channel is closed here
    // because no close action has been filed for it yet.
    if (!confirmed || !*confirmed) {
        (*channel)->close();
        return HIDError::unconfirmed().unexpected();
    }
    auto device = profile_.make(*channel, *format, candidate, originals_);
    (*closers_)[candidate] = [channel = *channel] { channel->close(); };
    return device;
}

}  // namespace cobaltine
