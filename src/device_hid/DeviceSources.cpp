/*
 * Builds the list of device sources from the driver catalogues in one pass, without starting them.
 * One permission check and one set of claims are made first and shared, so the sources judge
 * ownership by the same rules. HID sources are then appended per profile and per vendor, while
 * Bluetooth profiles are gathered from all catalogues before their sources are made.
 */
#include "device_hid/DeviceSources.h"

#include "device_hid/BluetoothSource.h"
#include "device_hid/Claims.h"
#include "device_hid/ClassicSource.h"
#include "device_hid/ControlMonitor.h"
#include "device_hid/FeatureMonitor.h"
#include "device_hid/InputMonitoring.h"
#include "device_hid/ProfileMonitor.h"
#include "device_hid/SystemMonitor.h"
#include "device_hid/UsageMonitor.h"

namespace cobaltine {

std::vector<std::shared_ptr<DeviceSource>> deviceSources(
    const std::vector<DriverCatalog>& catalogs, std::shared_ptr<OriginalStore> originals,
    std::shared_ptr<ConfirmationStore> confirmations, std::shared_ptr<HidBackend> backend,
    std::shared_ptr<BluetoothCentral> central, std::shared_ptr<ClassicPlatform> classic) {
    // The same check goes into the claims and, below, straight to the report and feature monitors,
    // so claiming a node and opening it ask one permission test.
    const Claims::IsGranted isGranted = InputMonitoring::ofCatalogs(catalogs, backend).check();
    const Claims claims(catalogs, isGranted);

    std::vector<std::shared_ptr<DeviceSource>> sources;
    // A catalogue with two control profiles and one usage profile adds three sources here, before
    // anything of the next catalogue.
    for (const DriverCatalog& catalog : catalogs) {
        for (const ControlProfile& profile : catalog.controls)
            sources.push_back(
                std::make_shared<ControlMonitor>(backend, profile, originals, claims));
        for (const HIDProfile& profile : catalog.profiles)
            sources.push_back(std::make_shared<ProfileMonitor>(backend, profile, originals, claims,
                                                               confirmations, isGranted));
        for (const FeatureProfile& profile : catalog.features)
            sources.push_back(
                std::make_shared<FeatureMonitor>(backend, profile, originals, claims, isGranted));
        for (const UsageProfile& profile : catalog.usages)
            sources.push_back(std::make_shared<UsageMonitor>(backend, profile, claims));
    }
    // This is a second loop over the catalogues, not part of the first, because the system
    // monitors must follow the profile monitors of every catalogue.
    for (const DriverCatalog& catalog : catalogs) {
        if (!catalog.system) continue;
        for (const int vendorID : catalog.system->vendorIDs)
            sources.push_back(std::make_shared<SystemMonitor>(backend, *catalog.system, vendorID));
    }
    // These monitors are built from the claims instead of a system profile, which is what sets
    // them apart from the ones above.
    for (const int vendorID : claims.vendorIDs())
        sources.push_back(std::make_shared<SystemMonitor>(backend, vendorID, claims));

    // One source serves the profiles of all catalogues, so they are copied out of the const
    // catalogues into lists that can be moved on.
    std::vector<BluetoothProfile> bluetooth;
    std::vector<ClassicProfile> classicProfiles;
    for (const DriverCatalog& catalog : catalogs) {
        if (catalog.bluetooth) bluetooth.push_back(*catalog.bluetooth);
        classicProfiles.insert(classicProfiles.end(), catalog.classic.begin(),
                               catalog.classic.end());
    }
    sources.push_back(std::make_shared<BluetoothSource>(std::move(bluetooth), claims,
                                                        std::move(central), backend));
    // The emptiness test must come before the list is moved. Without classic profiles no source
    // takes the platform, and this function's reference to it ends on return.
    if (!classicProfiles.empty())
        sources.push_back(
            std::make_shared<ClassicSource>(std::move(classicProfiles), std::move(classic)));
    return sources;
}

}  // namespace cobaltine
