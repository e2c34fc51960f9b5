#pragma once
// UhidHost: puts an emulated HID device behind /dev/uhid, so that the kernel makes a real HID
// device and hidraw node of it. It answers get and set report requests as usbhid carries them:
// report 0 reaches the device without its id byte, and its answer comes back after one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "emulators/hid/EmulatedHidDevice.h"

namespace cobaltine::kernelbench {

class UhidHost {
  public:
    struct Identity {
        std::uint16_t bus = 0x03;  // BUS_USB; 0x05 is BUS_BLUETOOTH
        std::uint32_t vendorID = 0;
        std::uint32_t productID = 0;
        std::string name{};
        std::string uniq{};  // the Bluetooth address for a Bluetooth device
    };

    UhidHost(std::shared_ptr<EmulatedHidDevice> device, Identity identity);
    ~UhidHost();  // destroys the kernel's device
    UhidHost(const UhidHost&) = delete;
    UhidHost& operator=(const UhidHost&) = delete;

    [[nodiscard]] bool isCreated() const { return fd_ >= 0; }
    // Sends an input report as the device would (its id first when numbered); false when the
    // kernel did not take it.
    bool input(ByteView report);
    // Requests answered so far.
    [[nodiscard]] std::uint64_t requests() const { return requests_; }

  private:
    void run();

    std::shared_ptr<EmulatedHidDevice> device_;
    int fd_ = -1;
    int stop_ = -1;
    std::atomic<std::uint64_t> requests_ = 0;
    std::thread thread_;
};

}  // namespace cobaltine::kernelbench
