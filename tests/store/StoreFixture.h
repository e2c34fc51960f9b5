#pragma once
// A DeviceStore on a manual executor, with defaults and findings in a temporary folder, a fake
// key mapping and no sources; and small builders of links.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/files/FindingFiles.h"
#include "store/DeviceStore.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/FakeKeyMapping.h"
#include "tests/support/FakeDevice.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::testing {

struct StoreFixture {
    TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>(folder.root() / "config");
    std::shared_ptr<FindingFiles> findings = std::make_shared<FindingFiles>(folder.store());
    FakeKeyMapping keyMapping;
    std::unique_ptr<DeviceStore> store = makeStore();

    // Runs the main executor until the write drain has ended, waiting in real time for the
    // device workers; false when it did not end within a few seconds.
    bool runDrain() {
        return executor.runUntil([&] { return store->session.beginReading().has_value(); },
                                 Seconds{5});
    }

    // A new store on the same defaults, as after a restart.
    std::unique_ptr<DeviceStore> makeStore() {
        return std::make_unique<DeviceStore>(DeviceStore::Services{
            executor, *defaults, findings,
            [] { return std::vector<std::shared_ptr<DeviceSource>>{}; }, keyMapping});
    }
};

// What a link is made of, with the fields the listing rules look at.
struct LinkSpec {
    std::string source = "hid";
    std::int64_t location = 20;
    std::optional<int> slot{};
    std::uint64_t candidate = 0;  // the candidate id; the location when 0
    std::string name = "Mouse";
    int vendor = 0x1532;
    int product = 0x0001;
    std::optional<Connection> connection = Connection::wired;
    std::optional<std::string> serial{};  // the unit's serial; no unit when none
    bool isKnown = true;
    bool isPartial = false;
    bool isAsleep = false;  // the state notes say asleep
};

inline DeviceCandidate candidateOf(const LinkSpec& spec) {
    return DeviceCandidate{
        .id = spec.candidate ? spec.candidate : static_cast<std::uint64_t>(spec.location),
        .source = spec.source,
        .location = spec.location,
        .slot = spec.slot,
        .vendorID = spec.vendor,
        .productID = spec.product,
        .name = spec.name};
}

inline DeviceStore::Link linkOf(const LinkSpec& spec) {
    DeviceStore::Link link;
    link.candidate = candidateOf(spec);
    link.peripheral = std::make_shared<FakeDevice<>>();
    link.worker = std::make_shared<DeviceWorker>(".device");
    link.isPartial = spec.isPartial;
    DeviceStore::Device& device = link.device;
    device.id = spec.source + "." + link.candidate.address();
    device.name = spec.name;
    device.vendorID = spec.vendor;
    device.productID = spec.product;
    device.connection = spec.connection;
    device.connectionKey = ConnectionKey{fmt::format("{:x}-{:x}", spec.vendor, spec.product)};
    if (spec.serial) device.unit = UnitKey(spec.vendor, spec.product, *spec.serial);
    device.isKnown = spec.isKnown;
    if (spec.isAsleep) device.state.notes = {DeviceNote::asleep};
    return link;
}

inline std::vector<DeviceStore::Link> linksOf(const std::vector<LinkSpec>& specs) {
    std::vector<DeviceStore::Link> links;
    for (const LinkSpec& spec : specs)
        links.push_back(linkOf(spec));
    return links;
}

inline std::vector<std::string> idsOf(const std::vector<DeviceStore::Device>& devices) {
    std::vector<std::string> ids;
    for (const auto& device : devices)
        ids.push_back(device.id);
    return ids;
}

}  // namespace cobaltine::testing
