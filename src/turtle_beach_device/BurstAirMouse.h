#pragma once
// BurstAirMouse: the device object of the Turtle Beach Burst II Air, on its cable (0x5002),
// through its wireless receiver (0x5004, the mouse addressed as target 1) or over Bluetooth LE
// (0x5003). It owns one BurstAirLink to the mouse's memory blocks. Building it sends nothing.
//
// It runs on the worker the store makes for it (".turtlebeach.burstair") and starts no thread of
// its own for its operations; only each notice stream gets a thread of its own, which ends when
// the stream ends. listing, readings, notices, beginPass, endPass, noticeMeans, announces and
// leaveTemporaryMode may be called from any thread: they touch only constant fields and the
// link's locked state.
//
// The per-profile sensor and buttons blocks ("s1", "b1", ... by profile number) are written
// through the unit's journaled store, which keeps each block's original before its first write;
// the small global blocks (lift-off, debounce, idle time, active profile) are written in place
// and verified, with the old bytes put back when the new ones do not arrive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureProfile.h"
#include "peripherals/contract/ListedDevice.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/Sourced.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/NotifyingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/ProvenActions.h"
#include "peripherals/input/SlotLabel.h"
#include "turtle_beach_device/BurstAirLink.h"
#include "turtle_beach_device/protocol/BurstAirProfiles.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

namespace cobaltine::turtlebeach {

class BurstAirMouse final : public Peripheral,
                            public NotedReadings,
                            public PointerDevice,
                            public RateDevice,
                            public PowerDevice,
                            public SensorDevice,
                            public SwitchDevice,
                            public ProfileDevice,
                            public InputMapDevice,
                            public ProbingDevice,
                            public ListedDevice,
                            public RestorableDevice,
                            public JournaledDevice,
                            public NotifyingDevice,
                            public SnapshotDevice,
                            public TemporaryModeDevice {
  public:
    static constexpr int vendorID = 0x10F5;

    // One known product; every fact with where it was learnt.
    struct Model {
        Sourced<std::string> name;
        Sourced<Connection> connection;
        Sourced<std::optional<DPIRange>> range;
        Sourced<ClosedRange> debounce;  // milliseconds
        Sourced<std::vector<SlotLabel>> labels;
        Sourced<int> memory;  // the product id the unit's originals and journal are filed under
    };

    // The known products by product id, built once.
    [[nodiscard]] static const std::map<int, Model>& models();
    // The feature profiles of the cable and receiver, and of Bluetooth LE; built once.
    [[nodiscard]] static const FeatureProfile& profile();
    [[nodiscard]] static const FeatureProfile& lowEnergy();

    // A product missing from the model table gets a link without path: every block read and
    // write fails with `notSupported`.
    BurstAirMouse(std::shared_ptr<FeatureExchange> exchange, int productID, const std::string& name,
                  std::shared_ptr<OriginalStore> originals,
                  BurstAirLink::Pause pause = BurstAirLink::sleeping(),
                  std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const Model* model() const;
    [[nodiscard]] int productID() const { return productID_; }
    [[nodiscard]] const std::string& listedName() const { return listedName_; }
    [[nodiscard]] PeripheralIdentity identity(std::optional<std::string> firmware) const;
    [[nodiscard]] const BurstAirLink& link() const { return *link_; }

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".turtlebeach.burstair"; }

    // NotedReadings, ListedDevice
    [[nodiscard]] ReadingNotes& readings() const override { return *readings_; }
    [[nodiscard]] PeripheralIdentity listing() const override { return identity(std::nullopt); }

    // NotifyingDevice: the change events of the sibling event interface as notices, read on a
    // thread of the stream's own; ends at once without an event channel (Bluetooth LE).
    [[nodiscard]] AsyncStream<ChangeNotice> notices() override;
    [[nodiscard]] Means noticeMeans() override;
    [[nodiscard]] ChangeNotice announces() override;

    // SnapshotDevice
    void beginPass() override { link_->beginPass(); }
    void endPass() override { link_->endPass(); }

    // TemporaryModeDevice: tells the mouse the host has left, when it was told one is present.
    [[nodiscard]] Status leaveTemporaryMode() override { return link_->setPresence(false); }

    // The profile block: active index and count, `invalidResponse` outside 1 to 5 profiles.
    [[nodiscard]] Result<BurstAir::Profiles> profiles();
    // The profile's sensor block, `invalidResponse` unless it is a valid sensor block.
    [[nodiscard]] Result<Bytes> sensor(int profile);

    // PointerDevice
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;

    // RateDevice
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;

    // PowerDevice: the idle time before sleep, 60 to 1800 s in whole minutes.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int seconds) override;
    using PowerDevice::setPower;

    // SensorDevice: angle snapping and motion sync.
    [[nodiscard]] Result<SensorState> sensorState() override;
    [[nodiscard]] Status setSensor(SensorSetting setting, int value) override;

    // SwitchDevice: the debounce time.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;

    // ProfileDevice: the mouse's fixed profiles, numbered from 1.
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    [[nodiscard]] Status activateProfile(int number) override;
    [[nodiscard]] Status createProfile(int) override { return fail(PeripheralError::notSupported); }
    [[nodiscard]] Status deleteProfile(int) override { return fail(PeripheralError::notSupported); }

    // InputMapDevice: set j is profile j's base half, set j + 16 its Easy-Shift half.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;

    // ProbingDevice
    [[nodiscard]] Status rewrite(const Stored& setting) override;

    // RestorableDevice
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;

    // JournaledDevice
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;

    // The actions proven on this mouse, built once.
    [[nodiscard]] static const ProvenActions& proven();

    // The journaled write of profile index `profile`'s sensor block ("s" + number).
    [[nodiscard]] Step step(int profile, Bytes bytes);
    // The journaled write of profile index `profile`'s buttons block ("b" + number); unsound
    // bytes are refused with `invalidValue` and never sent.
    [[nodiscard]] Step buttonStep(int profile, Bytes bytes);
    // Edits the active profile's sensor block and writes it journaled; nothing when the edit
    // changes nothing.
    [[nodiscard]] Status change(const std::function<Status(Bytes&)>& edit);
    // Writes the first `count` bytes of a global block at profile 0 and reads it back; puts the
    // old bytes back when the new ones did not arrive whole.
    [[nodiscard]] Status setBlock(BurstAir::Block block, const Bytes& old, const Bytes& now,
                                  std::size_t count);
    // A profile's buttons block and one of its halves decoded.
    [[nodiscard]] Result<std::pair<Bytes, Swarm2::Buttons>> table(int profile, bool isLayer);
    // Every region's step, sensor then buttons per profile, with empty wanted bytes.
    [[nodiscard]] Result<std::vector<Step>> regions();
    // The step that rolls a journal entry back; none for a region naming no stored profile.
    [[nodiscard]] Result<std::optional<Step>> journalStep(const Journal::Entry& entry);
    // The unit's journaled store: originals filed under the model's memory product, no serial.
    [[nodiscard]] PersistentStore store() const;

    // The notice an event report yields; none for one that yields nothing.
    [[nodiscard]] static std::optional<ChangeNotice> notice(ByteView event);
    // How long a presence write stands before an 0x08 0x00 event asserts it again.
    static constexpr Seconds presenceLifetime{5.0};

  private:
    std::shared_ptr<ReadingNotes> readings_;
    std::shared_ptr<BurstAirLink> link_;
    int productID_;
    std::string listedName_;
    std::shared_ptr<OriginalStore> originals_;
};

}  // namespace cobaltine::turtlebeach
