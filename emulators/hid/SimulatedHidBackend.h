#pragma once
// SimulatedHidBackend: a HID backend whose nodes are emulated devices, for the tests and the
// demo. Devices are plugged in and out at will and can be made to fail on purpose: refusing to
// open, failing every request, answering short, staying silent, or going away in the middle of a
// request. Requests behave as hidraw's do (the leading 0 of report 0, answers that count it).
//
// Watchers hear of plugs and unplugs on the thread that makes them, one call at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device_hid/HidBackend.h"
#include "emulators/hid/EmulatedHidDevice.h"

namespace cobaltine {

class SimulatedHidBackend final : public HidBackend {
  public:
    struct Faults {
        int openRefused = 0;  // errno that opening fails with (EACCES, say); 0: opens
        int ioError = 0;      // errno that every request fails with; 0: none
        std::optional<std::size_t> shortReply{};  // answers of get requests cut to this length
        // Requests get no answer: they fail as the kernel fails them once its wait is over
        // (io with ETIMEDOUT), at once rather than after its seconds.
        bool isSilent = false;
        // The next request unplugs the device: it fails with io(ENODEV) and the removal is
        // reported.
        bool unplugMidRequest = false;
    };

    SimulatedHidBackend();
    ~SimulatedHidBackend() override;
    SimulatedHidBackend(const SimulatedHidBackend&) = delete;
    SimulatedHidBackend& operator=(const SimulatedHidBackend&) = delete;

    // Plugs the device in and reports its arrival; returns its node.
    HidNode plug(std::shared_ptr<EmulatedHidDevice> device);
    // Unplugs the node: open connections fail from now on, readers wake, the removal is
    // reported. Nothing happens for a node that is not plugged in.
    void unplug(const std::string& name);
    void setFaults(const std::string& name, Faults faults);
    // Requests that reached the devices' side so far (each one kernel call on real hardware).
    [[nodiscard]] std::uint64_t requests() const;

    [[nodiscard]] std::vector<HidNode> nodes() override;
    [[nodiscard]] std::unique_ptr<HidSubscription> watch(Listener listener) override;
    [[nodiscard]] std::vector<int> batteryLevels(const HidNode& node) override;
    // False while the node refuses opening (Faults::openRefused) or is not plugged in.
    [[nodiscard]] bool canOpen(const HidNode& node) override;
    [[nodiscard]] AnyResult<std::unique_ptr<HidConnection>> open(const HidNode& node) override;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace cobaltine
