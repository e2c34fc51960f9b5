#pragma once
// BoseHeadphones: the device object of a Bose headset paired over Bluetooth classic, reached
// over BMAP on its serial-port channel. It identifies the headset, reads its battery, writes the
// diagnostic report lines, writes settings through one write protocol (write, read back, check)
// and lists and orders the hosts the headset is paired with.
//
// Operations run on the device's own worker (".bose.device"), one at a time, and block it while
// the link waits (up to 6 s per exchange). The pauses of a host order use the injected clock and
// sleep, so tests take no real time.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bose_device/Bmap.h"
#include "bose_device/BmapLink.h"
#include "peripherals/contract/ClassicLink.h"
#include "peripherals/contract/ClassicProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PowerDevice.h"

namespace cobaltine::bose {

class BoseHeadphones final : public Peripheral,
                             public NotedReadings,
                             public PowerDevice,
                             public HostDevice {
  public:
    // The company identifier of the headset's device-identification record.
    static constexpr int vendorID = 0x9E;
    // How long a host order waits for its effect, and the pause between list reads.
    static constexpr Seconds hostWait{5.0};
    static constexpr Seconds hostPause{0.5};

    // The headset's standard switch-off times in minutes; switching on writes 20.
    static constexpr std::array<int, 5> standardMinutes{5, 20, 40, 60, 180};
    static constexpr int switchOnMinutes = 20;

    using Sleep = std::function<void(Seconds)>;

    // One paired host as read.
    struct Paired {
        bool isKnown = false;  // its status is one of knownStatuses
        Bytes address;         // 6 bytes
        Host host;
    };

    explicit BoseHeadphones(ClassicLink link,
                            std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
                            Sleep sleep = {});

    // The product ids the driver names.
    [[nodiscard]] static const std::map<int, std::string>& models();
    // Host statuses: paired, connected, connected and this computer.
    [[nodiscard]] static const std::set<int>& knownStatuses();
    // How the catalogue recognises the headsets and makes their device objects.
    [[nodiscard]] static const ClassicProfile& profile();

    [[nodiscard]] std::optional<int> product() const { return product_; }

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".bose.device"; }
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // The automatic switch-off, in seconds; a headset without it has no power settings. Power
    // switches are not offered (PowerDevice's refusal, nothing sent).
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    [[nodiscard]] Status setPowerActive(PowerSetting setting, bool isActive) override;
    using PowerDevice::setPower;

    [[nodiscard]] Result<std::optional<HostState>> hostState() override;
    [[nodiscard]] Status performHost(const HostOrder& order) override;

    // The write protocol every setting write goes through: a setGet of the payload, then a get
    // whose payload `isWritten` must accept. Only the settings functions with a payload of 1 to
    // 255 bytes are written.
    [[nodiscard]] Status write(Bmap::Function function, const Bytes& payload,
                               const std::function<bool(const Bytes&)>& isWritten);

    // The paired hosts in the headset's order; none when it lacks the host list.
    [[nodiscard]] Result<std::optional<std::vector<Paired>>> paired();

    [[nodiscard]] BmapLink& link() { return link_; }

  private:
    mutable ReadingNotes readings_;
    const ClassicLink classic_;
    std::shared_ptr<const MonotonicClock> clock_;
    Sleep sleep_;
    BmapLink link_;
    std::optional<int> product_;
};

}  // namespace cobaltine::bose
