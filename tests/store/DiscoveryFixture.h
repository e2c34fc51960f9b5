#pragma once
// A started store with one fake source "hid", and builders of candidates and fake devices.
#include <memory>
#include <string>
#include <vector>

#include "runtime/Task.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FakeSource.h"

namespace cobaltine::testing {

struct DiscoveryFixture : StoreFixture {
    std::shared_ptr<FakeSource> hid = std::make_shared<FakeSource>("hid");

    DiscoveryFixture() {
        sources.push_back(hid);
        store->start();
    }

    static DeviceCandidate candidate(std::uint64_t id, std::int64_t location,
                                     std::string name = "Mouse", std::string source = "hid") {
        return DeviceCandidate{.id = id,
                               .source = std::move(source),
                               .location = location,
                               .vendorID = 0x1532,
                               .productID = 0x0084,
                               .name = std::move(name)};
    }
    // A device the source hands out for the candidate; its script says how it answers.
    template <class... Capabilities>
    std::shared_ptr<FakeScript> answer(const DeviceCandidate& c,
                                       std::shared_ptr<FakeSource> source = nullptr) {
        auto script = std::make_shared<FakeScript>();
        (source ? source : hid)->answer(c, std::make_shared<FakeDevice<Capabilities...>>(script));
        return script;
    }
    // Hands the list to the store and lets every opening it starts finish.
    void report(const std::vector<DeviceCandidate>& list) {
        hid->report(list);
        settled();
    }
    [[nodiscard]] std::vector<std::uint64_t> linkedIDs() const {
        std::vector<std::uint64_t> ids;
        for (const auto& link : store->links.get())
            ids.push_back(link.candidate.id);
        return ids;
    }
};

}  // namespace cobaltine::testing
