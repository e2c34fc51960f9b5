#pragma once
// ClassicSource: the device source of paired classic Bluetooth devices ("classic"). It finds the
// paired devices that are connected, reads their service records, lets the catalogues' classic
// profiles claim them and publishes one candidate per recognised device: claimed by a profile,
// or, unclaimed, of the Audio/Video class (a headset shown with identity and report only).
// Opening a claimed candidate builds the driver over an RFCOMMChannel of the chosen service.
//
// Records are read once per connection and the read takes its time: a device is looked at only
// once that read has ended, so a headset is first published with its records (under the id its
// PnP record gives), not first as an unclaimed headset of vendor 0. A read that failed leaves
// the device to be published without records, and is tried again while the device stays
// connected, 5, 30 and 120 s after the first, second and third failure.
//
// Its queue is the platform's executor (".classic"): activation, the wait for the Bluetooth
// permission, every refresh and the store's callback run there, and the platform's events are
// posted there. peripheral() and detection() may be called from any other thread; they read the
// bookkeeping under a lock. peripheral() on the queue itself stops the program, as a channel's
// write there would wait for itself. Made with std::make_shared: queued jobs hold it weakly.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_hid/ClassicPlatform.h"
#include "device_hid/RFCOMMChannel.h"
#include "device_hid/SdpRecord.h"
#include "peripherals/contract/ClassicDevice.h"
#include "peripherals/contract/ClassicProfile.h"
#include "peripherals/contract/DeviceSource.h"
#include "runtime/Log.h"

namespace cobaltine {

class ClassicSource final : public DeviceSource,
                            public std::enable_shared_from_this<ClassicSource> {
  public:
    static constexpr std::string_view sourceID = "classic";
    // After an access request the permission is checked every 2 s for 120 s.
    static constexpr Seconds grantCheck{2.0};
    static constexpr Seconds grantWait{120.0};
    // The waits before reading a device's records again after its first, second and third
    // failed read.
    static constexpr Seconds recordRetries[] = {Seconds{5.0}, Seconds{30.0}, Seconds{120.0}};

    ClassicSource(std::vector<ClassicProfile> profiles, std::shared_ptr<ClassicPlatform> platform);

    [[nodiscard]] const std::vector<ClassicProfile>& profiles() const { return profiles_; }

    [[nodiscard]] std::string id() const override { return std::string(sourceID); }
    void start(OnChange onChange) override;
    [[nodiscard]] AnyResult<std::shared_ptr<Peripheral>> peripheral(
        const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<HIDInterface> interfaces(const DeviceCandidate& candidate) override;
    [[nodiscard]] std::vector<std::string> detection(const DeviceCandidate& candidate) override;

    // Called after the user was asked for Bluetooth access: checks for the grant for a while.
    void accessRequested();

    // What the records say of a paired device. Service names are device text: repaired as
    // UTF-8 and kept to the printable rule of names, so no name breaks a report line.
    [[nodiscard]] static ClassicDevice seen(const ClassicPlatform::Paired& device,
                                            const std::vector<SdpRecord>& records);

    // The candidate of a paired device as its records show it, at its address: the location the
    // node tree gives the unit's HID nodes.
    [[nodiscard]] static DeviceCandidate candidate(const ClassicPlatform::Paired& device,
                                                   const ClassicDevice& seen);

  private:
    struct Claim {
        std::size_t profile = 0;  // index into profiles_
        ClassicService service;
    };
    struct Entry {
        ClassicPlatform::Paired device;
        ClassicDevice seen;
        std::optional<Claim> claim;
    };
    struct Opened {
        std::shared_ptr<RFCOMMChannel> channel;
        std::shared_ptr<Peripheral> peripheral;
    };

    bool activate();
    void becomeActive();
    void awaitGrant(MonotonicClock::TimePoint since);
    void refresh();
    // After the device's `failures`-th failed read, reads it again once the wait has passed.
    void retryRecords(const std::string& address, int failures);

    static const Log log;

    const std::vector<ClassicProfile> profiles_;
    const std::shared_ptr<ClassicPlatform> platform_;

    // Guarded by lock_.
    std::mutex lock_;
    OnChange onChange_ = [](std::vector<DeviceCandidate>) {};
    std::unordered_map<DeviceCandidate, Entry> entries_;
    std::unordered_map<DeviceCandidate, Opened> opened_;

    // On the queue only.
    bool isActive_ = false;
    // By address, for the connected devices whose reads failed: the failures a retry is
    // scheduled for.
    std::unordered_map<std::string, int> retried_;
};

}  // namespace cobaltine
