/*
 * Tests feature reports sent and fetched through a HIDFeatureTransport on a simulated Bluetooth
 * Low Energy node. A transport opens its node at the first request that passes the length and
 * permission checks, then keeps it open for later ones. The tests read the device's log of
 * requests to see what was asked, and the backend's counter to see whether an opening took place.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDError.h"
#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDProperties.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int featureVendor = 0x1532;
const Bytes vendorOnly = collection({0xFF00, 0x02}, {feature(5, 63), feature(6, 19)});
const Bytes withMouseDescriptor = joined({vendorOnly, collection({0x01, 0x02}, {input(1, 8)})});

struct HIDFeatureTransportFixture {
    explicit HIDFeatureTransportFixture(const Bytes& descriptor = vendorOnly) {
        std::tie(node, device) =
            plugged(*simulated, lowEnergyNode(featureVendor, 0x600, descriptor));
    }
    // length is the upper limit for a report, id included. The permission check reads granted when
    // called, so a test can change it later.
    std::unique_ptr<HIDFeatureTransport> transport(int length) {
        return std::make_unique<HIDFeatureTransport>(
            backend, node, length, HIDProperties::interface(node, false),
            [this](SystemPermission) { return granted.load(); });
    }

    std::shared_ptr<SimulatedHidBackend> simulated = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend>(simulated);
    HidNode node;
    std::shared_ptr<ScriptedHidDevice> device;
    std::atomic<bool> granted = false;
};

}  // namespace

TEST(HIDFeatureTransport, AsksForTheSmallerLengthAndAtLeastTheId) {
    // With a limit of 64, a wish for 100 bytes is cut to 64, while 0 and -3 are raised to 1, the
    // byte of the id.
    const struct {
        int wanted;
        std::size_t asked;
    } rows[] = {{20, 20}, {64, 64}, {100, 64}, {0, 1}, {-3, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wanted);
        HIDFeatureTransportFixture f;
        const auto answer = f.transport(64)->feature(5, row.wanted);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->size(), row.asked);
        EXPECT_EQ(answer->front(), 5);
        EXPECT_EQ(f.device->gets(), (std::vector<ScriptedHidDevice::Get>{{5, row.asked}}));
    }
}

TEST(HIDFeatureTransport, RefusesReportsOfTheWrongLengthBeforeOpening) {
    HIDFeatureTransportFixture f;
    auto transport = f.transport(64);
    EXPECT_EQ(transport->setFeature(Bytes{}).error(), HIDError::invalidLength().any());
    EXPECT_EQ(transport->setFeature(Bytes(65, 5)).error(), HIDError::invalidLength().any());
    EXPECT_EQ(f.backend->counts().opened, 0);
    // Exactly at the limit, so it is accepted and reaches the device unchanged, its first byte
    // being the id.
    const Bytes report(64, 5);
    ASSERT_TRUE(transport->setFeature(report).has_value());
    EXPECT_EQ(f.device->sets(), std::vector<Bytes>{report});
}

TEST(HIDFeatureTransport, NeedsInputMonitoringOnlyForStandardUsages) {
    // A vendor-only node opens whatever the check says.
    HIDFeatureTransportFixture vendorNode;
    auto open = vendorNode.transport(64);
    EXPECT_EQ(open->permission(), std::nullopt);
    EXPECT_TRUE(open->feature(5, 64).has_value());

    // One with a mouse collection fails, opening nothing, until the permission is granted.
    HIDFeatureTransportFixture mouseNode(withMouseDescriptor);
    auto guarded = mouseNode.transport(64);
    EXPECT_EQ(guarded->permission(), SystemPermission::inputMonitoring);
    EXPECT_EQ(guarded->feature(5, 64).error(), AnyError(PeripheralError::notSupported));
    EXPECT_EQ(guarded->setFeature(Bytes(64, 5)).error(), AnyError(PeripheralError::notSupported));
    EXPECT_EQ(mouseNode.backend->counts().opened, 0);
    // The same transport works from here on: the permission is checked per request, and the
    // earlier refusals leave nothing behind. The single opening counted is that of the next
    // request.
    mouseNode.granted = true;
    EXPECT_TRUE(guarded->feature(5, 64).has_value());
    EXPECT_EQ(mouseNode.backend->counts().opened, 1);
}

TEST(HIDFeatureTransport, AFailedOpeningIsTriedAgainAndASuccessfulOneKept) {
    HIDFeatureTransportFixture f;
    auto transport = f.transport(64);
    f.simulated->setFaults(f.node.name, {.openRefused = EACCES});
    EXPECT_EQ(transport->feature(5, 64).error(), HIDError::openFailed(EACCES).any());
    f.simulated->setFaults(f.node.name, {});
    EXPECT_TRUE(transport->feature(5, 64).has_value());
    // Uses the node opened by the request before. The count of 1 covers that one success and
    // leaves out the refused attempt.
    EXPECT_TRUE(transport->feature(6, 20).has_value());
    EXPECT_EQ(f.backend->counts().opened, 1);
}
