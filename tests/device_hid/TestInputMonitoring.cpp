/*
 * Checks how InputMonitoring decides whether input nodes may be read, with simulated nodes instead
 * of hardware. Each test plugs nodes into a SimulatedHidBackend, makes some refuse opening with
 * EACCES, and builds InputMonitoring over that backend and a list of bound vendor ids. The outcome
 * is read from isGranted, from the callback that check returns, and from the log lines that
 * request leaves behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/InputMonitoring.h"
#include "runtime/LogCapture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

const Bytes listenedMouse = collection({0x01, 0x02}, {input(1, 8)});

}  // namespace

TEST(InputMonitoring, GrantedWhenEveryNodeOfTheBoundVendorsOpens) {
    const struct {
        const char* what;
        std::vector<int> refusing;  // vendors of the nodes that refuse opening
        std::vector<int> opening;
        bool granted;
    } rows[] = {
        {"no node present", {}, {}, true},
        {"every node opens", {}, {0x1532, 0x046D}, true},
        {"one node of a bound vendor refuses", {0x1532}, {0x1532}, false},
        {"another vendor's node refuses", {0x05AC}, {0x1532}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto backend = std::make_shared<SimulatedHidBackend>();
        std::int64_t location = 0x100;
        for (const int vendorID : row.opening)
            (void)plugged(*backend, usbNode(vendorID, location++, 0, {0}, listenedMouse));
        // Refusing nodes are plugged last, each at the next location. In the third row 0x1532
        // opens at 0x100 and refuses at 0x101, so a single refusal must outweigh the node that
        // opens.
        for (const int vendorID : row.refusing) {
            const auto [node, device] =
                plugged(*backend, usbNode(vendorID, location++, 0, {0}, listenedMouse));
            backend->setFaults(node.name, {.openRefused = EACCES});
        }
        const InputMonitoring monitoring(backend, {0x1532, 0x046D});
        EXPECT_EQ(monitoring.isGranted(), row.granted);
        EXPECT_EQ(monitoring.check()(SystemPermission::inputMonitoring), row.granted);
    }
}

// The monitor exists before any node does, so request has to look at the nodes present when it is
// called.
TEST(InputMonitoring, RequestLogsTheRemedyOnceAndOnlyWhenRefused) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    const InputMonitoring monitoring(backend, {0x1532});
    LogCapture capture;
    monitoring.request();
    EXPECT_TRUE(capture.lines().empty());

    const auto [node, device] = plugged(*backend, usbNode(0x1532, 0x100, 0, {0}, listenedMouse));
    backend->setFaults(node.name, {.openRefused = EACCES});
    monitoring.request();
    monitoring.request();
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.lines()[0].message.find("udev rule"), std::string::npos);
}
