#include "emulators/turtle_beach/Swarm2HidDescription.h"

#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/turtle_beach/TurtleBeachUsb.h"

namespace cobaltine::turtlebeach::Swarm2HidDescription {

namespace {

constexpr const char* swarm2Name = "Burst II Pro";
constexpr const char* swarm2Maker = "Turtle Beach";
constexpr int swarm2Vendor = 0x10F5;

// The event interface: every event the emulator sends goes out as an input report.
class Swarm2EventDevice final : public EmulatedHidDevice {
  public:
    explicit Swarm2EventDevice(HidNodeProperties properties)
        : properties_(std::move(properties)) {}
    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }

  private:
    HidNodeProperties properties_;
};

}  // namespace

Bytes featureDescriptor(bool onCable) {
    // Usage Page (0xFF01), Usage (1), Collection (Application), Report ID (0x10), Logical
    // 0...255, Report Size 8, Report Count 63, Usage (1), Feature (Data, Var, Abs), End
    // Collection.
    Bytes descriptor{0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x10, 0x15, 0x00, 0x26,
                     0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0xB1, 0x02, 0xC0};
    if (onCable) {
        // The cable's own collection: Usage Page (0xFF00), Usage (1), Report ID (0x11), 63
        // bytes of feature.
        const Bytes cable{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x11, 0x15, 0x00, 0x26,
                          0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0xB1, 0x02, 0xC0};
        descriptor.insert(descriptor.end(), cable.begin(), cable.end());
    }
    return descriptor;
}

Bytes eventDescriptor() {
    // Usage Page (0xFF01), Usage (1), Collection (Application), Report ID (0x10), 7 bytes of
    // input after the id.
    return {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x10, 0x15, 0x00, 0x26,
            0xFF, 0x00, 0x75, 0x08, 0x95, 0x07, 0x09, 0x01, 0x81, 0x02, 0xC0};
}

HidNodeProperties featureProperties(const Swarm2Emulator& emulator, std::int64_t location) {
    return {.vendorID = swarm2Vendor,
            .productID = emulator.productID(),
            .transport = "USB",
            .location = location,
            .product = swarm2Name,
            .manufacturer = swarm2Maker,
            .reportDescriptor =
                featureDescriptor(emulator.connection() == Swarm2Emulator::Connection::cable),
            .usb = turtleBeachUsb(0)};
}

HidNodeProperties eventProperties(const Swarm2Emulator& emulator, std::int64_t location) {
    return {.vendorID = swarm2Vendor,
            .productID = emulator.productID(),
            .transport = "USB",
            .location = location,
            .product = swarm2Name,
            .manufacturer = swarm2Maker,
            .reportDescriptor = eventDescriptor(),
            .usb = turtleBeachUsb(1)};
}

std::vector<std::shared_ptr<EmulatedHidDevice>> devices(std::shared_ptr<Swarm2Emulator> emulator,
                                                        std::int64_t location) {
    auto events = std::make_shared<Swarm2EventDevice>(eventProperties(*emulator, location));
    // Held weakly: the device holds nothing of the emulator's sink.
    emulator->setEventSink([weak = std::weak_ptr(events)](Bytes event) {
        if (const auto alive = weak.lock()) alive->sendInput(std::move(event));
    });
    return {std::make_shared<EmulatedFeatureDevice>(emulator, featureProperties(*emulator, location)),
            std::move(events)};
}

}  // namespace cobaltine::turtlebeach::Swarm2HidDescription
