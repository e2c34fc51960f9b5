#pragma once
// LampArrayEmulator: a simulated HID LampArray device. It answers the three LampArray feature
// reports (attributes, range update, control) over the same FeatureTransport a driver is handed,
// keeps every lamp's colour and the autonomous mode, and describes itself with a real report
// descriptor. Faults are set on purpose: refused reports, silence, writes that do not stick, and
// the device taking its lamps back (or giving them up) by itself.
//
// Like the hardware, it ignores lamp updates while it runs its own (autonomous) lighting, and
// shows updates only once a range update marks them complete.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/device/RGB.h"

namespace cobaltine {

class LampArrayEmulator final : public FeatureTransport {
  public:
    // What the device is.
    struct Model {
        std::string name = "LampArray Keyboard";
        int vendorID = 0x1209;
        int productID = 0x0001;
        std::string transport = "USB";  // the system's transport name
        int lampCount = 24;
        std::uint32_t lampArrayKind = 1;  // 1 keyboard, 2 mouse, 11 headset, ...
        std::uint8_t attributesID = 0x31;
        std::uint8_t rangeID = 0x35;
        std::uint8_t controlID = 0x36;
    };

    // How the device misbehaves; none of it by default.
    struct Faults {
        std::set<std::uint8_t> refused{};  // reads and writes of these reports fail
        std::set<std::uint8_t> lost{};     // writes of these reports succeed but change nothing
        bool isSilent = false;             // nothing answers: every request times out
    };

    struct Lamp {
        RGB color{};
        std::uint8_t intensity = 0;

        friend bool operator==(const Lamp&, const Lamp&) = default;
    };

    LampArrayEmulator();  // the default model
    explicit LampArrayEmulator(Model model);

    // The interface the device shows the system, with its report descriptor.
    [[nodiscard]] HIDInterface interface() const;
    // The candidate a device source lists for it.
    [[nodiscard]] DeviceCandidate candidate() const;
    [[nodiscard]] const Model& model() const { return model_; }

    void setFaults(Faults faults);
    // The device changes mode on its own (another host took it, or it reset).
    void setAutonomous(bool isAutonomous);

    [[nodiscard]] bool isAutonomous() const;
    [[nodiscard]] std::vector<Lamp> lamps() const;
    // The updates received and not yet marked complete, lamp by lamp.
    [[nodiscard]] std::vector<Lamp> pending() const;
    // Every report written to the device, refused ones included, in order.
    [[nodiscard]] std::vector<Bytes> writes() const;

    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

  private:
    [[nodiscard]] Bytes attributes() const;
    [[nodiscard]] AnyStatus updateLamps(ByteView report);

    const Model model_;
    mutable std::mutex lock_;
    Faults faults_;
    bool isAutonomous_ = true;
    std::vector<Lamp> lamps_;    // what the lamps show
    std::vector<Lamp> pending_;  // updates not yet marked complete
    std::vector<Bytes> writes_;
};

}  // namespace cobaltine
