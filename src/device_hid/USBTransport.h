#pragma once
// USBTransport: HID class requests (SET_REPORT, GET_REPORT of feature reports) to the USB
// interface behind a HID node. On Linux the node's hidraw feature calls make exactly these
// requests on the default control pipe, addressed to the node's interface, so one request here
// is one kernel call and one control transfer; the kernel bounds each (about 5 s).
//
// `send` and `receive` carry report 0 of a fixed length (the device numbers no reports), so no
// id byte reaches the device; `setFeature` and `feature` carry the id they are given.
//
// Also the three questions the HID monitor asks of a node's USB device.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "device_hid/HidBackend.h"
#include "device_hid/HidNode.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/FeatureTransport.h"

namespace cobaltine {

class USBTransport final : public ControlTransport, public FeatureTransport {
  public:
    // Opens `node` for reports of `length` bytes. Fails with HIDError::notFound when the node is
    // not on USB and HIDError::openFailed when it cannot be opened.
    [[nodiscard]] static AnyResult<std::unique_ptr<USBTransport>> make(HidBackend& backend,
                                                                       const HidNode& node,
                                                                       int length);

    // One SET_REPORT of feature report 0; a count other than the length fails invalidLength
    // before anything is sent.
    [[nodiscard]] AnyStatus send(ByteView report) override;
    // One GET_REPORT of feature report 0 for `length` bytes: the bytes the device returned.
    [[nodiscard]] AnyResult<Bytes> receive() override;
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

    [[nodiscard]] int length() const { return length_; }
    [[nodiscard]] int interfaceNumber() const { return interface_; }

    // The USB interface number of the node; none off USB.
    [[nodiscard]] static std::optional<int> usbPath(const HidNode& node);
    // The numbers of the HID interfaces (class 3) the node's USB device declares; none off USB.
    [[nodiscard]] static std::optional<std::set<int>> hidInterfaces(const HidNode& node);
    // "usb class 00/00/00 bcdDevice 0200 interfaces [0:03/01/02 1:03/00/00]"; none off USB.
    [[nodiscard]] static std::optional<std::string> descriptor(const HidNode& node);

  private:
    USBTransport(std::unique_ptr<HidConnection> connection, int interface, int length)
        : connection_(std::move(connection)), interface_(interface), length_(length) {}

    std::unique_ptr<HidConnection> connection_;
    int interface_;
    int length_;
};

}  // namespace cobaltine
