/*
 * Plugs an emulated Razer mouse into the kernel and has a Razer channel identify it over the
 * hidraw node. The channel's requests pass through a small control transport that turns them into
 * feature report calls on the opened connection, and the replies return the same way. The
 * connection is opened only after the node has arrived, and the node's removal is awaited once the
 * host is gone.
 */
#include "tests/kernel/guest/RazerChecks.h"

#include "device_hid/HIDProperties.h"
#include "emulators/razer/RazerHidDescription.h"
#include "razer_device/Channel.h"
#include "tests/kernel/guest/UhidHost.h"

namespace cobaltine::kernelbench {

namespace {

// Feature report 0 of an opened hidraw node as a control transport: the 0 that names the report
// goes in front of each request and comes off each reply.
class HidrawControl final : public ControlTransport {
  public:
    // Takes sole ownership of the connection, which stays open as long as the transport lives.
    explicit HidrawControl(std::unique_ptr<HidConnection> connection)
        : connection_(std::move(connection)) {}

    AnyStatus send(ByteView report) override {
        Bytes request{0};
        request.insert(request.end(), report.begin(), report.end());
        return connection_->setFeature(request);
    }
    AnyResult<Bytes> receive() override {
        // Asks for one byte more than a Razer report, for the report number in front.
        auto reply = connection_->getFeature(0, razer::Report::length + 1);
        // A failed reply goes back unchanged, and an empty one is left alone because erasing its
        // first byte would be undefined.
        if (reply && !reply->empty()) reply->erase(reply->begin());
        return reply;
    }

  private:
    std::unique_ptr<HidConnection> connection_;
};

}  // namespace

void razerEmulator(const Bench& bench, LinuxHidBackend& backend) {
    const auto emulator =
        std::make_shared<razer::RazerEmulator>(razer::RazerEmulator::Model::nagaV3ProWired());
    {
        UhidHost host(
            razer::RazerHidDescription::device(emulator),
            {.bus = 0x03, .vendorID = 0x1532, .productID = 0x00E7, .name = emulator->model().name});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Razer emulator arrives");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        // Page 0x01 with usage 0x02 is the generic desktop mouse. The 90 bytes do not count the
        // report number that the transport adds.
        bench.check(HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0x01, 0x02} &&
                        interface.featureSize == 90,
                    "Razer emulator shows a mouse with the 90-byte feature report");
        auto connection = backend.open(*node);
        bench.check(connection.has_value(), "Razer emulator's node opens");
        if (!connection) return;
        // Declared after the host, so the channel is destroyed first, while the device still
        // exists. The product id is the one the host was given.
        razer::Channel channel(std::make_shared<HidrawControl>(std::move(*connection)), 0x00E7,
                               emulator->model().name, nullptr);
        const auto identity = channel.identify();
        bench.check(
            identity && identity->firmware == "1.05" && identity->serialNumber == "PM2313H12345678",
            "a channel identifies the Razer emulator through the hidraw feature ioctls");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "Razer emulator removal");
}

}  // namespace cobaltine::kernelbench
