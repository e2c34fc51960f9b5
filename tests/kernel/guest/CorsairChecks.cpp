/*
 * Hosts an emulated Bragi receiver behind the kernel and works through it stage by stage: node
 * arrival, usage and size check, report channel, identity and battery. Each stage needs the one
 * before it, so a missing node or channel ends the run once its check has been reported. The
 * emulated device lives in an inner scope, whose end makes the node leave, and the removal is
 * awaited after it.
 */
#include "tests/kernel/guest/CorsairChecks.h"

#include <fmt/format.h>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/protocol/Bragi.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ReportChannel.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "tests/kernel/guest/HostedReportDevice.h"

namespace cobaltine::kernelbench {

void corsairReceiver(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend) {
    using corsair::BragiEmulator;
    using corsair::CorsairPeripheral;
    // The receiver's product id names the node; the mouse behind it has a product id of its own,
    // 0x2B1C, checked below.
    constexpr int receiverProduct = corsair::CorsairPresets::receiverProduct;
    {
        const auto receiver = std::make_shared<BragiEmulator>(corsair::CorsairPresets::receiver());
        HostedReportDevice hosted(EmulatedReportDevice::make(receiver, receiver->properties()),
                                  {.bus = 0x03,
                                   .vendorID = CorsairPeripheral::vendorID,
                                   .productID = receiverProduct,
                                   .name = "Corsair CORSAIR NIGHTSWORD v2 USB Receiver",
                                   .uniq = "C60RX0001"});
        // Taken by kind alone, so the ids are compared next; an empty result fails that check
        // through its first operand.
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node && node->properties.vendorID == CorsairPeripheral::vendorID &&
                        node->properties.productID == receiverProduct,
                    fmt::format("hidraw node of the Corsair receiver {:04X}:{:04X}",
                                CorsairPeripheral::vendorID, receiverProduct));
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        // The output size of 64 is also the size given to the Bragi format and to the mouse object
        // below.
        bench.check(interface.usagePage == 0xFF42 && interface.usage == 1 &&
                        interface.outputSize == 64,
                    fmt::format("the receiver shows its Bragi collection (page {:04X}, usage {}, "
                                "output {})",
                                interface.usagePage, interface.usage, interface.outputSize));
        auto channel =
            ReportChannel::open(*backend, *node, corsair::Bragi::format(64), ".corsair.device");
        bench.check(channel.has_value(), "a report channel opens on the receiver's node");
        if (!channel) return;
        {
            // The inner scope ends the mouse object before the channel it works over is closed.
            CorsairPeripheral mouse(*channel, 64, "CORSAIR NIGHTSWORD v2 USB Receiver", true,
                                    false, nullptr, "C60RX0001");
            const auto identity = mouse.identify();
            bench.check(identity && identity->name == "NIGHTSWORD v2 WIRELESS" &&
                            identity->connection == Connection::wireless &&
                            identity->firmware == "1.2.57" &&
                            identity->unit == UnitKey(CorsairPeripheral::vendorID, 0x2B1C,
                                                      "C60RX0001"),
                        "the Corsair mouse behind the receiver identifies through hidraw");
            const auto battery = mouse.battery();
            // Two layers are tested before the percentage: that the read succeeded, then that it
            // holds a battery value.
            bench.check(battery && *battery && (*battery)->percent == 82,
                        "and reads its battery");
        }
        (*channel)->close();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "the receiver's node leaves");
}

}  // namespace cobaltine::kernelbench
