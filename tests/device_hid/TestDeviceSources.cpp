/*
 * Checks which device sources are made from a list of driver catalogues, and in what order.
 * `sourcesOf()` passes the catalogues to `deviceSources()` with simulated HID, Bluetooth LE and
 * classic backends; the tests compare the ids of the result and look into single sources by
 * casting them. Nothing is started and no device is attached, so only the composition of the list
 * matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HidDevices.h"
#include "device_hid/BluetoothSource.h"
#include "device_hid/ClassicSource.h"
#include "device_hid/DeviceSources.h"
#include "device_hid/HIDError.h"
#include "device_hid/SystemMonitor.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "runtime/ThreadExecutor.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// The factory returns an empty device; no test here gets as far as calling it.
FeatureProfile sourcesFeatureProfile(std::string id, int vendorID) {
    return FeatureProfile(
        std::move(id), vendorID, std::nullopt, {0xFF00, 0x02}, FeatureFormat({{5, 64}, {6, 20}}),
        std::nullopt, false,
        [](std::shared_ptr<FeatureExchange>, DeviceCandidate, HIDInterface,
           std::shared_ptr<OriginalStore>) { return std::make_shared<MadeDevice>(); });
}

HIDProfile sourcesReportProfile(std::string id, int vendorID) {
    return HIDProfile(
        std::move(id), vendorID, std::nullopt, 0xFF60, 0x61, std::nullopt, {},
        [](int) { return std::optional(ReportFormat(32, {32}, {}, {Bytes{0x01}})); },
        [](std::shared_ptr<ReportTransport>, ReportFormat, DeviceCandidate,
           std::shared_ptr<OriginalStore>) { return std::make_shared<MadeDevice>(); });
}

// Taken from the standard catalogue, which must hold at least one usage profile. The test compares
// with its `id` and so does not depend on how it is spelled.
UsageProfile usageProfile() {
    return DriverCatalog::standard().usages.front();
}

std::vector<std::string> sourceIDs(const std::vector<std::shared_ptr<DeviceSource>>& sources) {
    std::vector<std::string> result;
    for (const auto& source : sources)
        result.push_back(source->id());
    return result;
}

std::vector<std::shared_ptr<DeviceSource>> sourcesOf(const std::vector<DriverCatalog>& catalogs) {
    // Every call gets new backends and queues, so no state passes from one test to the next.
    return deviceSources(
        catalogs, nullptr, std::make_shared<MemoryConfirmations>(),
        std::make_shared<SimulatedHidBackend>(),
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
}

}  // namespace

TEST(DeviceSources, WithoutProfilesOnlyTheBluetoothLowEnergySourceIsMade) {
    const auto sources = sourcesOf({DriverCatalog{}});
    ASSERT_EQ(sourceIDs(sources), std::vector<std::string>{"ble"});
    auto& ble = dynamic_cast<BluetoothSource&>(*sources[0]);
    EXPECT_TRUE(ble.profiles().empty());
    // Called on a source that was neither started nor given a profile, and it still has to answer
    // the request that follows with an ordinary error.
    ble.requestAccess();
    const auto opened = ble.peripheral(DeviceCandidate{});
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(HIDError::from(opened.error()), HIDError::notFound());
}

TEST(DeviceSources, MakesEverySourceInItsOrder) {
    DriverCatalog razer;
    razer.brand = "Razer";
    razer.features = {sourcesFeatureProfile("razer-features", 0x1532)};
    razer.bluetooth = BluetoothProfile{};
    razer.bluetooth->manufacturers = {"Razer"};
    DriverCatalog logitech;
    logitech.brand = "Logitech";
    logitech.profiles = {sourcesReportProfile("logitech", 0x046D)};
    logitech.usages = {usageProfile()};
    DriverCatalog apple;
    apple.brand = "Apple";
    // Two vendor ids in one system profile give two sources, each with the vendor in lowercase hex
    // after the id: 0x05AC becomes `apple-5ac` and 0x004C `apple-4c`.
    apple.system = SystemProfile{"apple", {0x05AC, 0x004C}, {"Apple"}};
    DriverCatalog bose;
    bose.brand = "Bose";
    bose.system = SystemProfile{"bose", {0x009E}, {"Bose"}};
    bose.classic = {ClassicProfile("bose", {0x009E}, {"0000FEBE"}, {})};

    const auto sources = sourcesOf({razer, logitech, apple, bose});
    // Profile sources come first, then the system ones, then one unclaimed monitor for each vendor
    // that has profiles but is no system vendor, in ascending order: 0x046D before 0x1532.
    // Bluetooth LE and classic close the list. The casts below use positions in it, so a new
    // source in front shifts them.
    EXPECT_EQ(sourceIDs(sources),
              (std::vector<std::string>{"razer-features", "logitech", usageProfile().id,
                                        "apple-5ac", "apple-4c", "bose-9e", "unclaimed-46d",
                                        "unclaimed-1532", "ble", "classic"}));
    const auto& unclaimed = dynamic_cast<const SystemMonitor&>(*sources[7]);
    EXPECT_TRUE(unclaimed.isUnclaimed());
    EXPECT_EQ(unclaimed.brands(), std::vector<std::string>{"Razer"});
    EXPECT_FALSE(dynamic_cast<const SystemMonitor&>(*sources[3]).isUnclaimed());
    EXPECT_EQ(dynamic_cast<const SystemMonitor&>(*sources[3]).brands(),
              std::vector<std::string>{"Apple"});
    // Only the razer catalogue has a Bluetooth LE profile, and only the bose one a classic
    // profile.
    EXPECT_EQ(dynamic_cast<const BluetoothSource&>(*sources[8]).profiles().size(), 1u);
    EXPECT_EQ(dynamic_cast<const ClassicSource&>(*sources[9]).profiles().size(), 1u);
}

TEST(DeviceSources, ASystemVendorGetsNoUnclaimedMonitor) {
    DriverCatalog razer;
    razer.brand = "Razer";
    razer.features = {sourcesFeatureProfile("razer-features", 0x1532)};
    DriverCatalog system;
    system.system = SystemProfile{"razer-system", {0x1532}, {"Razer"}};
    // Vendor 0x1532 has a feature profile in one catalogue and is a system vendor in another, so
    // the system monitor stands where an unclaimed one would have been. Without a classic profile
    // there is no classic source either, while `ble` is there regardless.
    EXPECT_EQ(sourceIDs(sourcesOf({razer, system})),
              (std::vector<std::string>{"razer-features", "razer-system-1532", "ble"}));
}
