#pragma once
// BluetoothSource: the device source of Bluetooth LE devices ("ble"). It watches the HID nodes
// of the transport "Bluetooth Low Energy", turns the nodes of one physical device into one
// candidate, and offers those a driver's Bluetooth profile admits and no HID profile claims.
// Each offered device is joined to the peripheral the system connected for it (by address, then
// by name), connected, and surveyed (battery, PnP ID, the driver's vendor service); it is
// announced joined once that survey is complete, or alone when no peripheral came in time
// (6 s) or the radio cannot help. Opening a candidate builds the BluetoothLink the driver's
// `make` receives.
//
// Everything runs on the central's executor (the source's queue): the HID watch, the central's
// events, every timer and the store's callback. peripheral(), interfaces(), detection() and the
// links' battery functions hop onto it with sync, so calling them on it stops the program.
// Made with std::make_shared: the central and the timers hold it weakly.
//
// On Linux the unit of a candidate is its node's serial number (the device's address), which
// the backend also parses into the node's location, and so the candidate's: a peripheral whose
// address equals a free candidate's location joins it first. No manufacturer name reaches such a
// node, so profiles match by vendor id there.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "device_hid/BluetoothCentral.h"
#include "device_hid/Claims.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/BluetoothAnnouncement.h"
#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/BluetoothSurvey.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/PeripheralIdentity.h"
#include "runtime/Log.h"

namespace cobaltine {

class BluetoothSource final : public DeviceSource,
                              public BluetoothCentral::Delegate,
                              public std::enable_shared_from_this<BluetoothSource> {
  public:
    static constexpr std::string_view sourceID = "ble";
    // How long an admitted device waits for its peripheral before it is announced alone.
    static constexpr Seconds waitingTime{6.0};

    // This program's permission to use Bluetooth, as the settings page shows it.
    enum class Access { granted, denied, undetermined };

    class Connection;

    BluetoothSource(std::vector<BluetoothProfile> profiles, std::optional<Claims> claims,
                    std::shared_ptr<BluetoothCentral> central, std::shared_ptr<HidBackend> backend);
    ~BluetoothSource() override;

    [[nodiscard]] const std::vector<BluetoothProfile>& profiles() const { return profiles_; }

    [[nodiscard]] std::string id() const override { return std::string(sourceID); }
    void start(OnChange onChange) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) override;

    // The candidate of the unit a HID node belongs to: its nodes all give the same one, at the
    // location the node gives (the device's address).
    [[nodiscard]] static DeviceCandidate candidate(const HidNode& node);

    // The central's authorization: allowed always is granted, not determined undetermined,
    // anything else denied. Any thread.
    [[nodiscard]] Access access() const;
    // Starts the central (which makes the system ask the user) unless it runs. Returns at once.
    void requestAccess();

    // The diagnostic survey of a joined peripheral: every characteristic of every service, then
    // the lines of their lists. Not on the source's queue.
    [[nodiscard]] std::vector<std::string> survey(const std::shared_ptr<Connection>& connection);

    // BluetoothCentral::Delegate, on the queue.
    void centralStateChanged() override;
    void connected(const std::string& peripheral) override;
    void failedToConnect(const std::string& peripheral,
                         const std::optional<BluetoothCentral::Failure>& failure) override;
    void disconnected(const std::string& peripheral,
                      const std::optional<BluetoothCentral::Failure>& failure) override;
    void discoveredServices(const std::string& peripheral,
                            const std::optional<BluetoothCentral::Failure>& failure) override;
    void discoveredCharacteristics(const std::string& peripheral, const std::string& service,
                                   const std::optional<BluetoothCentral::Failure>& failure) override;
    void updatedNotificationState(const std::string& peripheral, const std::string& characteristic,
                                  const std::optional<BluetoothCentral::Failure>& failure) override;
    void wroteValue(const std::string& peripheral, std::uint64_t write,
                    const std::optional<BluetoothCentral::Failure>& failure) override;
    void updatedValue(const std::string& peripheral, const std::string& characteristic,
                      const std::optional<Bytes>& value,
                      const std::optional<BluetoothCentral::Failure>& failure) override;

  private:
    // An offered candidate: one of its nodes, the profile that admitted it and its kind.
    struct Known {
        HidNode device;
        const BluetoothProfile* profile = nullptr;
        PeripheralKind kind = PeripheralKind::unknown;
    };
    // A candidate and the nodes that gave it, in node order.
    struct Group {
        DeviceCandidate candidate;
        std::vector<HidNode> members;
    };
    enum class SightingKind { incomplete, foreign, admitted };
    struct Sighting {
        SightingKind kind = SightingKind::foreign;
        const BluetoothProfile* profile = nullptr;
        PeripheralKind declared = PeripheralKind::unknown;
    };

    void nodeChanged(const HidNodeEvent& event);
    void refresh();
    void publish();
    void retryLater();
    void activateCentral();
    [[nodiscard]] BluetoothCentral::State centralState() const;
    [[nodiscard]] std::vector<Group> groups() const;
    [[nodiscard]] Sighting sighting(const Group& group) const;
    // The offered candidates, ascending by id.
    [[nodiscard]] std::vector<std::pair<DeviceCandidate, Known>> known() const;
    [[nodiscard]] std::optional<int> systemBattery(const DeviceCandidate& candidate);
    [[nodiscard]] std::string label(const std::string& peripheral) const;
    [[nodiscard]] std::shared_ptr<Connection> connectionOf(const std::string& peripheral) const;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> open(const DeviceCandidate& candidate);
    // Schedules on the queue `after` from now a job that runs only while the source lives.
    void schedule(Seconds after, std::move_only_function<void(BluetoothSource&)> job);
    // Makes the peripheral's survey deadlines once its services are known.
    void scheduleDeadlines(const std::shared_ptr<Connection>& connection);
    // A survey step's deadline: unless the step has ended by then, the message is logged with
    // the candidate's name, the step marked silent and the candidates published.
    void scheduleStepDeadline(const std::shared_ptr<Connection>& connection,
                              bool (*hasEnded)(Connection&), std::string_view message,
                              void (*markSilent)(BluetoothSurvey&));
    // A PnP ID of another vendor: the peripheral is rejected and let go.
    void reject(const std::shared_ptr<Connection>& connection);
    void withdrawAndReannounce(const DeviceCandidate& candidate);

    [[nodiscard]] static PeripheralIdentity identity(const DeviceCandidate& candidate,
                                                     const BluetoothProfile& profile,
                                                     PeripheralKind kind);
    [[nodiscard]] static std::shared_ptr<Peripheral> make(const BluetoothProfile& profile,
                                                          const BluetoothLink& link);

    static const Log log;

    const std::vector<BluetoothProfile> profiles_;
    const std::optional<Claims> claims_;
    const std::shared_ptr<BluetoothCentral> central_;
    const std::shared_ptr<HidBackend> backend_;
    std::unique_ptr<HidSubscription> subscription_;

    // Confined to the queue.
    OnChange onChange_ = [](std::vector<DeviceCandidate>) {};
    std::map<std::string, HidNode> devices_;  // by node name
    bool isCentralActive_ = false;
    std::map<std::string, std::shared_ptr<Connection>> connections_;  // by peripheral
    std::unordered_map<DeviceCandidate, BluetoothAnnouncement> published_;
    std::unordered_set<DeviceCandidate> waiting_;
    std::unordered_set<DeviceCandidate> waited_;
    std::unordered_map<DeviceCandidate, std::shared_ptr<Peripheral>> alone_;
    std::set<std::string> rejected_;
    std::map<std::string, int> attempts_;  // by node name
    bool isRetrying_ = false;
};

}  // namespace cobaltine
