#pragma once
// BoseHeadphones: the device object of a Bose headset paired over Bluetooth classic, reached
// over BMAP on its serial-port channel. It identifies the headset, reads its battery, writes the
// diagnostic report lines, serves the audio settings, the Bluetooth name, the automatic switch-off
// and the action button, writes settings through one write protocol (write, read back, check),
// writes a setting's value back for probing, and lists and orders the hosts the headset is paired
// with. A function the headset lacks is left out of the state it would fill.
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
#include <string_view>
#include <vector>

#include "bose_device/Bmap.h"
#include "bose_device/BmapLink.h"
#include "peripherals/contract/ClassicLink.h"
#include "peripherals/contract/ClassicProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/input/InputMapDevice.h"

namespace cobaltine::bose {

class BoseHeadphones final : public Peripheral,
                             public NotedReadings,
                             public AudioDevice,
                             public NamingDevice,
                             public PowerDevice,
                             public InputMapDevice,
                             public ProbingDevice,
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

    // The longest Bluetooth name the headset keeps, in UTF-8 bytes.
    static constexpr int nameBytes = 31;

    using Sleep = std::function<void(Seconds)>;

    // The action button as read: its id (echoed in every write), its action code and the codes
    // of the offered ones that the user may assign, ascending.
    struct Button {
        std::array<std::uint8_t, 2> id{};
        std::uint8_t action = 0;
        std::vector<int> offered;

        friend bool operator==(const Button&, const Button&) = default;
    };

    // One paired host as read.
    struct Paired {
        bool isKnown = false;  // its status is one of knownStatuses
        Bytes address;         // 6 bytes
        Host host;
    };

    explicit BoseHeadphones(ClassicLink link,
                            std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
                            Sleep sleep = {});

    // The product ids the driver names. Constant tables, so that the worker may still read them
    // while the program ends.
    struct Model {
        int product;
        std::string_view name;
    };
    static constexpr std::array<Model, 2> models{{
        {0x4020, "QuietComfort 35 II"},
        {0x400C, "QuietComfort 35"},
    }};
    // Host statuses: paired, connected, connected and this computer.
    static constexpr std::array<int, 3> knownStatuses{0, 1, 3};
    // How the catalogue recognises the headsets and makes their device objects.
    [[nodiscard]] static const ClassicProfile& profile();

    [[nodiscard]] std::optional<int> product() const { return product_; }

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".bose.device"; }
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // Noise cancelling, voice prompts, prompt language and sidetone; each left out when the
    // headset lacks it, read-only when the headset does not list the values it offers.
    [[nodiscard]] Result<AudioState> audioState() override;
    [[nodiscard]] Status setAudio(AudioSetting setting, int value) override;

    // The headset's Bluetooth name, up to 31 bytes; none when it lacks the function.
    [[nodiscard]] Result<std::optional<EditableName>> deviceName() override;
    [[nodiscard]] Status setDeviceName(const std::string& name) override;

    // The automatic switch-off, in seconds; a headset without it has no power settings. Power
    // switches are not offered (PowerDevice's refusal, nothing sent).
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    [[nodiscard]] Status setPowerActive(PowerSetting setting, bool isActive) override;
    using PowerDevice::setPower;

    // The one action button: one profile set (0) with one slot (0).
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;

    // Writes a setting's current value back unchanged; the write holds when the headset then
    // reads back exactly what it read before.
    [[nodiscard]] Status rewrite(const Stored& key) override;

    [[nodiscard]] Result<std::optional<HostState>> hostState() override;
    [[nodiscard]] Status performHost(const HostOrder& order) override;

    // The write protocol every setting write goes through: a setGet of the payload, then a get
    // whose payload `isWritten` must accept. Only the settings functions with a payload of 1 to
    // 255 bytes are written.
    [[nodiscard]] Status write(Bmap::Function function, const Bytes& payload,
                               const std::function<bool(const Bytes&)>& isWritten);

    // The paired hosts in the headset's order; none when it lacks the host list.
    [[nodiscard]] Result<std::optional<std::vector<Paired>>> paired();
    // The action button; none when the headset lacks it or answers too short.
    [[nodiscard]] Result<std::optional<Button>> button();

    [[nodiscard]] BmapLink& link() { return link_; }

  private:
    // The reply to a get of the function; none when the headset lacks it.
    [[nodiscard]] Result<std::optional<Bytes>> readOptional(Bmap::Function function);

    mutable ReadingNotes readings_;
    const ClassicLink classic_;
    std::shared_ptr<const MonotonicClock> clock_;
    Sleep sleep_;
    BmapLink link_;
    std::optional<int> product_;
};

}  // namespace cobaltine::bose
